// The save dialog's values without its window: the fields that the dialog shows for
// a game header (players, tournament, annotator, date parts, opening code, ratings,
// round and sub-round, result or evaluation), filled from the header and written back
// into it, and the lookup's minimum name lengths from the target database's header
// libraries.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "database/game/game_header.h"
#include "database/game/header_items.h"

namespace zh {

class Database;

// The target database's header libraries: present or not, and their entry counts.
struct HeaderLibraryCounts {
  bool available = false;
  int32_t players = 0;
  int32_t tournaments = 0;
  int32_t annotators = 0;

  // A header set with its libraries gives their counts; anything else has none.
  static HeaderLibraryCounts Of(Database* database);
};

// A check box with its numeric field.
struct CheckedNumber {
  bool checked = false;
  int value = 0;
  bool operator==(const CheckedNumber&) const = default;
};

struct SaveDialogFields {
  // UTF-8 texts of the six edits.
  std::string whiteLast, whiteFirst, blackLast, blackFirst, tournament, annotator;
  CheckedNumber year, month, day;
  bool ecoChecked = false;
  std::string ecoText;
  CheckedNumber whiteElo, blackElo, round, subRound;
  // The result radios: 0 none, 1 White won, 2 draw, 3 Black won.
  int resultRadio = 0;
  // The evaluation list's selected row (-1 none) and the chosen evaluation code
  // (-1 none).
  int evaluationRow = -1;
  int evaluation = -1;
};

class SaveDialogModel {
 public:
  // The evaluation list: "   " (no evaluation), then the codes 0..13, as display bytes.
  static constexpr int kEvaluationRows = 15;
  static const std::array<std::string_view, kEvaluationRows> kEvaluationTexts;
  // The lookup libraries.
  enum Library { kPlayers = 0, kTournaments = 1, kAnnotators = 2 };
  // The field ranges that the header record holds.
  static constexpr int kMaxYear = 9999;
  static constexpr int kMaxRating = 9999;
  static constexpr int kMaxRound = 255;

  // The dialog for `header` and the target's libraries: the date at `today`
  // (yyyymmdd) with its boxes cleared, the annotator's start text, nothing checked.
  SaveDialogModel(const GameHeader& header, std::string_view annotator, const HeaderLibraryCounts& libraries,
                  uint32_t today);

  SaveDialogFields fields;

  // Letters a name needs before its library is looked up: 3 above 50,000 entries, 2
  // above 10,000, 1 above 1,000, 0 for 1 to 1,000, -1 for an empty library.
  static int MinimumNameLength(int32_t entries);
  int MinimumLength(Library library) const { return minimumLength_[library]; }
  bool HasLibraries() const { return libraries_.available; }
  // A lookup is offered once the name is long enough (never without libraries).
  bool LookupEnabled(Library library, std::string_view name) const;

  // Everything from a header, or only its opening code.
  void Fill(const GameHeader& header);
  void FillEco(const GameHeader& header);
  // The fields of the reset button: the header given at the start again.
  void Reset() { Fill(original_); }
  void WriteHeader(GameHeader& header) const;
  // The typed names (players, tournament, annotator) with letters that the stored
  // names' 8-bit code page cannot hold: WriteHeader stores them with "?" instead.
  std::vector<std::string> NamesLosingLetters() const;

  // A result radio selects the "   " row; a row clears the radios and chooses its code.
  void ChooseResult(int radio);
  void ChooseEvaluationRow(int row);
  // The tournament edit changed.
  void SetTournamentText(std::string_view text);
  bool TournamentEdited() const { return tournamentEdited_; }

  // The packed date of three parts, each masked to its bits.
  static uint32_t PackDate(int year, int month, int day);
  // Today as yyyymmdd, from the clock service.
  static uint32_t Today();

 private:
  GameHeader original_;
  HeaderLibraryCounts libraries_;
  std::array<int, 3> minimumLength_{-1, -1, -1};
  TQTournament tournamentCopy_;
  bool tournamentEdited_ = false;
};

}  // namespace zh
