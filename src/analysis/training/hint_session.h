// The logic of the hint dialog: the opening remark about the hint move, the hint in
// words, the threats, and the squares its buttons mark. Windows only show the text
// and the marks.
#pragma once

#include <string>

#include "analysis/analysis_remarks.h"
#include "analysis/training/tutor_choices.h"
#include "core/rules/variation.h"

namespace zh {

class HintSession;

class HintHost {
 public:
  virtual ~HintHost() = default;
  // A search of `position`; false when it found nothing.
  virtual bool Query(const Position& position, int depth, int lines, EvaluatedVariation& result) = 0;
  // The "HintDepth" setting.
  virtual int HintDepth() = 0;
  // Shows the text of a message while a search runs.
  virtual void ShowMessage(int id) = 0;
  virtual void ShowSquareMarker(int square, int colour) = 0;
  virtual void ClearMarkers() = 0;
  // The game window's display updates.
  virtual void SetDisplayUpdates(bool on) = 0;
  // Shows the hint dialog over `session` until it is closed.
  virtual void RunHintDialog(HintSession& session) = 0;
};

class HintSession {
 public:
  static constexpr int kDescribeDepth = 4;

  // `lines` are the finished hint query's lines for `position`; `opponentLast` is the
  // opponent's last move (null when none).
  HintSession(HintHost& host, AnalysisRemarks& remarks, const Position& position, const EvaluatedVariation& lines,
              const Move& opponentLast);

  bool clearHint() const { return clearHint_; }
  const Move& HintMove() const { return hint_; }
  // The hint query's lines, the hint move first.
  const EvaluatedVariation& Lines() const { return lines_; }
  const std::string& Text() const { return text_; }

  // The opening remark.
  void Analyse();
  // The hint in words for `move`; answers the chosen description (its square marked
  // in colour 1 by the caller's choice).
  MoveDescription DescribeMove(const Move& move);
  // Button 1: the hint in words with the hint move's squares in colour 1.
  void HintInWords();
  // Button 2: what the other side threatens.
  void Threats();
  // Buttons 6, 3, 4 and 5.
  void MarkAttacked();
  void MarkUndefended();
  void MarkDefended();
  void MarkHintGroup();

 private:
  void Say(int event, const RemarkContext& context, bool append);
  void Mark(SquareSet squares, int colour);

  HintHost& host_;
  AnalysisRemarks& remarks_;
  Position position_;
  Move opponentLast_;
  EvaluatedVariation lines_;
  Move hint_{};
  int hintValue_ = 0;
  bool clearHint_ = true;
  std::string text_;
};

}  // namespace zh
