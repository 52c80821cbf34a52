// The words of the analysis: the remarks it writes into a game come from the talking
// coach's scripts. The analysis sees the coach only through this interface; the coach
// installs its implementation at start-up, and until then the null form says nothing.
#pragma once

#include <cstdint>
#include <string>

#include "core/rules/move.h"

namespace zh {

// The chat scripts a remark can come from.
enum class RemarkScript : uint8_t { Coach, General, Game, Analysis };

// What a remark may name: the fields its macros expand.
struct RemarkContext {
  int piece = 0;      // piece code as on the board (1 king .. 6 pawn, +8 black), 0 none
  int square = 255;   // file * 8 + rank, 255 none
  int side = 0;       // 0 white, 1 black
  Move threat{};      // the threat's long text
  Move move{};        // the move's long text
  int file = 0;       // 0 (a) .. 7 (h)
  std::string notation;
};

class AnalysisRemarks {
 public:
  virtual ~AnalysisRemarks() = default;
  // The composed text becomes empty.
  virtual void ClearText() = 0;
  // Composes the remark of `event` of `script` with `context`; it replaces the text.
  virtual void Say(RemarkScript script, int event, const RemarkContext& context) = 0;
  // The last composed text.
  virtual std::string GetText() const = 0;
  // The mate remark of the analysis script: event 164, " in " and n when n < 5, else
  // event 163.
  virtual void SayMateIn(int n) = 0;
};

// Says nothing.
class NullAnalysisRemarks final : public AnalysisRemarks {
 public:
  void ClearText() override {}
  void Say(RemarkScript, int, const RemarkContext&) override {}
  std::string GetText() const override { return {}; }
  void SayMateIn(int) override {}
};

// The installed remarks, or the null form when none is installed.
AnalysisRemarks& InstalledAnalysisRemarks();

// Speaks through the remarks installed at the time of each call: a holder made before
// the coach installs its remarks, or kept while the coach rebuilds them for another
// language, never speaks through a silent or a deleted set.
class InstalledRemarksForwarder final : public AnalysisRemarks {
 public:
  void ClearText() override { InstalledAnalysisRemarks().ClearText(); }
  void Say(RemarkScript script, int event, const RemarkContext& context) override {
    InstalledAnalysisRemarks().Say(script, event, context);
  }
  std::string GetText() const override { return InstalledAnalysisRemarks().GetText(); }
  void SayMateIn(int n) override { InstalledAnalysisRemarks().SayMateIn(n); }
};
// Installs `remarks` (nullptr brings the null form back); answers the one before, or
// nullptr when the null form was installed. The caller keeps ownership.
AnalysisRemarks* SetAnalysisRemarks(AnalysisRemarks* remarks);

}  // namespace zh
