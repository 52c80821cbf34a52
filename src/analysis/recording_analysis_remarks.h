// Recording forms of the analysis's words, for checking what the analysis asks for
// without the coach's scripts: each remark is written as "[event N: context]", each
// pattern test answers what it was told and is logged.
#pragma once

#include <string>
#include <vector>

#include "analysis/analysis_remarks.h"
#include "analysis/move_commentary.h"
#include "core/rules/position.h"

namespace zh {

class RecordingAnalysisRemarks final : public AnalysisRemarks {
 public:
  void ClearText() override { text_.clear(); }
  void Say(RemarkScript script, int event, const RemarkContext& context) override {
    (void)script;
    text_ = Compose(event, context);
    said.push_back(event);
  }
  std::string GetText() const override { return text_; }
  void SayMateIn(int n) override {
    if (n < 5) {
      Say(RemarkScript::Analysis, 164, {});
      text_ += " in " + std::to_string(n);
    } else {
      Say(RemarkScript::Analysis, 163, {});
    }
  }

  // "[event N]", or "[event N: ...]" with the move, the square and the notation of
  // the context, when given.
  static std::string Compose(int event, const RemarkContext& context) {
    std::string parts;
    auto add = [&parts](const std::string& part) { parts += (parts.empty() ? "" : " ") + part; };
    if (!context.move.IsNull()) add(SquareText(context.move.from) + SquareText(context.move.to));
    if (context.square >= 0 && context.square < 64) add("@" + SquareText(context.square));
    if (!context.notation.empty()) add(context.notation);
    return "[event " + std::to_string(event) + (parts.empty() ? "" : ": " + parts) + "]";
  }

  std::vector<int> said;

 private:
  static std::string SquareText(int square) {
    return {static_cast<char>('a' + square / 8), static_cast<char>('1' + square % 8)};
  }
  std::string text_;
};

// Answers the fields; logs each question as "Name square/side".
class RecordingMoveCommentary final : public MoveCommentary {
 public:
  int DevelopmentMeasure(const Position&, int side) override {
    calls.push_back("Development " + std::to_string(side));
    return development[side & 1];
  }
  int KingShelter(const Position&, CastlingWing wing, int side) override {
    calls.push_back(std::string("Shelter ") + (wing == CastlingWing::kShort ? "short " : "long ") +
                    std::to_string(side));
    return shelter;
  }
  CastlingWing CastlingStillPossible(const Position&, const Move&) override {
    calls.push_back("Castling");
    return castling;
  }
  int EndgameKingRemark(const Position&, const Move&) override {
    calls.push_back("EndgameKing");
    return endgameKingEvent;
  }
  bool IsOutpost(const Position&, int square, int) override {
    calls.push_back("Outpost " + std::to_string(square));
    return outpost;
  }
  uint8_t MinorPieceTest(const Position&, int square, int) override {
    calls.push_back("MinorPiece " + std::to_string(square));
    return minorPiece;
  }
  std::string PawnStructureText(const Position&, const Move&) override {
    calls.push_back("PawnStructure");
    return pawnText;
  }
  int PieceMobility(const Position&, int square) override {
    calls.push_back("Mobility " + std::to_string(square));
    return mobility;
  }

  int development[2] = {0, 0};
  int shelter = 12;
  CastlingWing castling = CastlingWing::kNone;
  int endgameKingEvent = 0;
  bool outpost = false;
  uint8_t minorPiece = 0;
  std::string pawnText;
  int mobility = 0;
  std::vector<std::string> calls;
};

// Installs remarks and commentary for a scope and puts the ones before back.
class ScopedAnalysisWords {
 public:
  ScopedAnalysisWords(AnalysisRemarks* remarks, MoveCommentary* commentary)
      : remarks_(SetAnalysisRemarks(remarks)), commentary_(SetMoveCommentary(commentary)) {}
  ~ScopedAnalysisWords() {
    SetAnalysisRemarks(remarks_);
    SetMoveCommentary(commentary_);
  }
  ScopedAnalysisWords(const ScopedAnalysisWords&) = delete;
  ScopedAnalysisWords& operator=(const ScopedAnalysisWords&) = delete;

 private:
  AnalysisRemarks* remarks_;
  MoveCommentary* commentary_;
};

}  // namespace zh
