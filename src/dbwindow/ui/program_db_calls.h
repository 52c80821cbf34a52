// The database window's calls into the analysis, tournament and print subsystems in
// the running program.
#pragma once

#include "dbwindow/ui/db_window.h"

namespace zh {

// Forward declarations are enough here, because these types appear only as references or as the
// return type of a member that is merely declared. Code that defines or calls SeriesHooks needs
// the full AnalysisSeriesHooks.
struct AnalysisSeriesHooks;
class EloRatingList;
class SortedLONGArr;
class AppShell;

class ProgramDbWindowCalls final : public DbWindowCalls {
 public:
  explicit ProgramDbWindowCalls(AppShell& app);
  ~ProgramDbWindowCalls() override;

  int32_t AnalyseGames(Database& database, const std::vector<int32_t>& games) override;
  int32_t BlunderCheckGames(Database& database, const std::vector<int32_t>& games) override;
  void MakeMateTraining(Database& database) override;
  void PrintGames(Database& database, const std::vector<int32_t>& games) override;
  // Both standing and picked are non-const references, so the implementation can change the
  // caller's variables as well as read them.
  void ShowCrosstable(Database& database, const std::vector<int32_t>& games, bool tournament, int32_t& standing,
                      int32_t& picked) override;
  void ShowRatingList() override;
  void CalculateElo(Database& database, int mode, const std::vector<int32_t>& games) override;
  bool FindRating(const TQPlayer& player, int& elo) override;
  bool EditHeader(GameHeader& header, Database& database) override;
  bool EditMedals(uint16_t& medals) override;
  void ShowOverview(Database& database, int32_t number) override;
  DatabaseListWindow* MakeKeyList(QWidget* parent, Database& database, int32_t kind, int32_t entry,
                                  DbListHost* host) override;

 private:
  AnalysisSeriesHooks SeriesHooks();
  // The list's established ratings into the headers of the games.
  static void WriteRatings(const EloRatingList& list, Database& database, const SortedLONGArr& games);

  // Held by reference and not owned: the shell must outlive this object, and the reference also
  // rules out assigning one object to another.
  AppShell& app_;
};

}  // namespace zh
