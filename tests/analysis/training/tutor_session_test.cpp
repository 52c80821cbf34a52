// The tutor and the hint sessions over recording hosts and the recording remarks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/recording_analysis_remarks.h"
#include "analysis/training/engine_tutor.h"
#include "analysis/training/hint_session.h"
#include "support/test_fen.h"

namespace zh {
namespace {

using test::ParseFenForTest;

// Squares are numbered file by file from a1 = 0, so e4 is 4 * 8 + 3 = 35 and d5 is 3 * 8 + 4 = 28,
// the numbers that the expected logs below spell out. The name is read as a lower-case letter and
// a digit, with no check.
int SessionSquare(const char* name) { return (name[0] - 'a') * 8 + (name[1] - '1'); }

// Answers the tutor's questions from public fields that a test sets beforehand, and writes its
// actions to one shared log. Because clock, board and dialog go to the same log, a test can
// compare their order as well as their number.
class RecordingTutorHost final : public TutorHost {
 public:
  int ThinkingHundredths() override { return thinking; }
  bool EngineToMove() override { return engineToMove; }
  void PauseClock() override { log.push_back("pause"); }
  void ResumeClock() override { log.push_back("resume"); }
  void TakeBackClock() override { log.push_back("clock back"); }
  // Without an engine the two outputs stay untouched, so a caller has to go by the return value.
  bool MainLine(Variation& line, EvalValue& value) override {
    if (!hasEngine) return false;
    line = mainLine;
    value = mainValue;
    return true;
  }
  // Ignores the position and counts an empty reply as failure. No test here fills the reply, so
  // the tutor gets false from this query throughout.
  bool ReplyQuery(const Position&, EvaluatedVariation& lines) override {
    lines = reply;
    return reply.LineCount() > 0;
  }
  bool TutorSetting() override { return tutor; }
  bool FriendSetting() override { return friendMode; }
  // Leaves no log entry; a test sees the switch by reading the field.
  void ToggleTutorSetting() override { tutor = !tutor; }
  int UserSide() override { return userSide; }
  Position PositionBeforeUserMove() override { return before; }
  Move UserMove() override { return userMove; }
  void SetTutorMark(int mark) override { log.push_back("mark " + std::to_string(mark)); }
  void SetShowingTutor(bool showing) override { log.push_back(showing ? "showing" : "not showing"); }
  // The comma operator logs first and then yields true, which tells the tutor that a pending step
  // was carried out.
  bool DoPendingStep() override { return log.push_back("pending step"), true; }
  bool LiveCommentatorOn() override { return commentator; }
  void LiveCommentatorRemark() override { log.push_back("commentator"); }
  void ClearTakeBackMark() override { log.push_back("clear take-back mark"); }
  void TakeBackByUser() override { log.push_back("take back"); }
  void ShowSquareMarker(int square, int colour) override {
    log.push_back("square " + std::to_string(square) + " " + std::to_string(colour));
  }
  void ShowArrow(const Move& move, int colour) override {
    log.push_back("arrow " + std::to_string(move.from) + "-" + std::to_string(move.to) + " " + std::to_string(colour));
  }
  void ReapplyPalette() override { log.push_back("palette"); }
  void RedrawBoard() override { log.push_back("redraw"); }
  // The entry is logged before the callback runs, so whatever the buttons do stands after "dialog"
  // in the log. The text is the one the session holds on opening. The result stands for the check
  // box being clicked.
  bool RunTutorDialog(TutorSession& session) override {
    log.push_back("dialog " + session.Text());
    if (onDialog) onDialog(session);
    return toggleBox;
  }

  int thinking = 0;
  // The defaults let a check through: a test switches off the one condition it is about.
  bool engineToMove = true, hasEngine = true, tutor = true, friendMode = false, commentator = false;
  bool toggleBox = false;
  int userSide = 0;
  Variation mainLine;
  // A value of zero gives no opening remark, which is why the dialog text is empty in tests that
  // leave it alone.
  EvalValue mainValue{kEvalCentipawns, 0, 0};
  EvaluatedVariation reply;
  Position before;
  Move userMove{};
  // Plays the user's clicks while the dialog is open. Empty by default, and then the dialog closes
  // at once.
  std::function<void(TutorSession&)> onDialog;
  std::vector<std::string> log;
};

// Pins both sides of the time limits, in hundredths of a second. A dialog needs more than 700, but
// 201 is enough in friend mode; at 51 to 700 the tutor just sets mark 1, and at 50 it does
// nothing. The last four cases each close one gate at 900, and nothing may be logged.
TEST(EngineTutorTest, TimingAndGates) {
  struct Case {
    int thinking;
    bool friendMode, requested, tutorSet, engineToMove, enabled;
    std::vector<std::string> log;
  };
  // The mark is reset first, and the clock stands still from before the dialog until after the
  // redraw. The blank at the end of "dialog " is the empty text of a zero value.
  const std::vector<std::string> check = {"mark 0", "pause", "showing", "dialog ", "redraw", "resume", "not showing"};
  const std::vector<Case> cases = {
      {701, false, true, true, true, true, check},
      {700, false, true, true, true, true, {"mark 1"}},
      {201, true, true, true, true, true, check},
      {51, false, true, true, true, true, {"mark 1"}},
      {50, false, true, true, true, true, {}},
      {900, false, false, true, true, true, {}},
      {900, false, true, false, true, true, {}},
      {900, false, true, true, false, true, {}},
      {900, false, true, true, true, false, {}},
  };
  for (const Case& c : cases) {
    RecordingTutorHost host;
    RecordingAnalysisRemarks remarks;
    host.thinking = c.thinking;
    host.friendMode = c.friendMode;
    host.tutor = c.tutorSet;
    host.engineToMove = c.engineToMove;
    EngineTutor tutor(host, remarks);
    tutor.enabled = c.enabled;
    // The request has to come before the evaluation, since the evaluation is what acts on it.
    if (c.requested) tutor.RequestCheck();
    tutor.OnEvaluation();
    EXPECT_EQ(host.log, c.log) << c.thinking;
    // A dialog uses up the request, so a second evaluation would not open another one for the same
    // move. The cases without a dialog leave the flag unchecked.
    if (c.log == check) {
      EXPECT_FALSE(tutor.checkRequested);
    }
  }
}

// The value is seen from White, so a loss for the user is negative on side 0 and positive on side
// 1. Ten centipawns down is let pass, 11 to 199 gives remark 21, and 200 or more gives 22; remark
// 23 follows either. The last case is 200 in White's favour with White as the user, so nothing is
// said.
TEST(EngineTutorTest, OpeningRemarkByValue) {
  struct Case {
    int whiteValue;
    int userSide;
    std::vector<int> events;
  };
  const std::vector<Case> cases = {
      {-10, 0, {}}, {-11, 0, {21, 23}}, {-199, 0, {21, 23}}, {-200, 0, {22, 23}}, {200, 1, {22, 23}}, {200, 0, {}},
  };
  for (const Case& c : cases) {
    RecordingTutorHost host;
    RecordingAnalysisRemarks remarks;
    host.mainLine.Append(Move::FromSquares(SessionSquare("d5"), SessionSquare("e4")));
    host.mainValue = {kEvalCentipawns, static_cast<int16_t>(c.whiteValue), 0};
    host.userSide = c.userSide;
    // The constructor already fetches the main line and speaks, so the remarks are checked with no
    // further call.
    TutorSession session(host, remarks);
    EXPECT_EQ(remarks.said, c.events) << c.whiteValue;
    EXPECT_EQ(session.Text().empty(), c.events.empty());
    if (!c.events.empty()) {
      // A remark is put in quotation marks, while a silent session has no text at all, not an
      // empty pair of quotes.
      EXPECT_EQ(session.Text().front(), '"');
    }
  }
  RecordingTutorHost none;
  // A host that has no main line to give must still yield a usable session, with no text and no
  // remark.
  none.hasEngine = false;
  RecordingAnalysisRemarks remarks;
  TutorSession session(none, remarks);
  EXPECT_TRUE(session.Text().empty());
  EXPECT_TRUE(remarks.said.empty());
}

TEST(EngineTutorTest, CheckBoxSwitchesTheSettingAndEnabled) {
  RecordingTutorHost host;
  RecordingAnalysisRemarks remarks;
  // The clicked box flips the setting from true to false, and the tutor's own flag has to follow,
  // or the two would disagree. The thinking time is 0 here, yet the dialog runs: CheckAfterMove
  // does not apply the time limits.
  host.toggleBox = true;
  EngineTutor tutor(host, remarks);
  tutor.CheckAfterMove();
  EXPECT_FALSE(host.tutor);
  EXPECT_FALSE(tutor.enabled);
  EXPECT_FALSE(tutor.IsOn());
}

TEST(EngineTutorTest, ButtonsGoOnTakeBackAndExplain) {
  RecordingTutorHost host;
  RecordingAnalysisRemarks remarks;
  // White's knight went to e4, where the d5 pawn takes it.
  host.before = ParseFenForTest("4k3/8/8/3p4/8/5N2/8/4K3 w - - 0 1");
  host.userMove = Move::FromSquares(SessionSquare("f3"), SessionSquare("e4"));
  host.mainLine.Append(Move::FromSquares(SessionSquare("d5"), SessionSquare("e4")));
  // From White's view 300 down is past the 200 limit, so the session opens with 22 and 23 before a
  // button is pressed.
  host.mainValue = {kEvalCentipawns, -300, 0};
  host.commentator = true;
  // The four buttons are pressed within one dialog, so their entries must lie between "dialog" and
  // the closing "redraw". Both Explain calls make remark 6, though the square and the arrow are
  // drawn just once.
  host.onDialog = [](TutorSession& session) {
    session.Explain(false);
    session.Explain(true);
    session.GoOn();
    session.TakeBack();
  };
  EngineTutor tutor(host, remarks);
  tutor.CheckAfterMove();
  // The knight that nothing guards is left without defence.
  EXPECT_EQ(remarks.said, (std::vector<int>{22, 23, 6, 6}));
  // Square 35 is e4, where the knight stands, and 28-35 is the capture from d5. "commentator"
  // appears because the live commentator is switched on above. There is no "mark 0" at the start,
  // as that entry belongs to the path through OnEvaluation.
  const std::vector<std::string> expected = {
      "pause", "showing", "dialog \"[event 22: f3e4] [event 23: f3e4]\"", "square 35 2", "arrow 28-35 2", "palette",
      "pending step", "commentator", "palette", "clear take-back mark", "take back", "clock back", "redraw",
      "resume", "not showing"};
  EXPECT_EQ(host.log, expected);
}

class RecordingHintHost final : public HintHost {
 public:
  // Logs what was asked for, including the side to move, but gives the same prepared answer to any
  // position. An empty answer counts as a failed query.
  bool Query(const Position& position, int depth, int lines, EvaluatedVariation& result) override {
    log.push_back("query " + std::to_string(depth) + " " + std::to_string(lines) + (position.side ? " b" : " w"));
    result = answer;
    return answer.LineCount() > 0;
  }
  // Differs from the depth 4 that the castling test expects of Analyse, so a mix-up of the two
  // depths would show in the log.
  int HintDepth() override { return 7; }
  void ShowMessage(int id) override { log.push_back("message " + std::to_string(id)); }
  void ShowSquareMarker(int square, int colour) override {
    log.push_back("square " + std::to_string(square) + " " + std::to_string(colour));
  }
  void ClearMarkers() override { log.push_back("clear"); }
  void SetDisplayUpdates(bool on) override { log.push_back(on ? "updates on" : "updates off"); }
  void RunHintDialog(HintSession& session) override { log.push_back("hint dialog " + session.Text()); }

  EvaluatedVariation answer;
  std::vector<std::string> log;
};

// Builds a line of a single move. The value is narrowed to 16 bits, so test values must stay
// within -32768 to 32767.
EvaluatedLine HintLine(const char* from, const char* to, int value) {
  EvaluatedLine line;
  line.line.Append(Move::FromSquares(SessionSquare(from), SessionSquare(to)));
  line.value = {kEvalCentipawns, static_cast<int16_t>(value), 0};
  return line;
}

// The best line is worth 100. A second line at 20 is 80 behind and leaves the hint unclear; at 19
// it is 81 behind and the hint is clear, as it is with no second line. A threat of 200 gives
// remark 24 and 201 gives 25, while a king in check gives 46 whatever the value.
TEST(HintSessionTest, ClearHintAndThreatButton) {
  const Position quiet = ParseFenForTest("4k3/8/8/8/8/5N2/8/4K3 w - - 0 1");
  const Position check = ParseFenForTest("4k3/8/8/8/8/5N2/8/r3K3 w - - 0 1");
  struct Case {
    const Position* position;
    int second;  // value of a second line; 0 none
    int threat;
    bool clear;
    int event;
  };
  const std::vector<Case> cases = {
      {&quiet, 20, 0, false, 24},   {&quiet, 19, 200, true, 24},  {&quiet, 0, 201, true, 25},
      {&quiet, 50, 1, false, 24},  {&check, 0, 0, true, 46},
  };
  for (const Case& c : cases) {
    RecordingHintHost host;
    RecordingAnalysisRemarks remarks;
    EvaluatedVariation lines;
    lines.AddLine(HintLine("f3", "e5", 100));
    if (c.second) lines.AddLine(HintLine("f3", "d4", c.second));
    host.answer.AddLine(HintLine("e8", "d7", c.threat));
    HintSession session(host, remarks, *c.position, lines, {});
    EXPECT_EQ(session.clearHint(), c.clear) << c.second;
    session.Threats();
    // Looks at the newest remark alone, so anything said earlier by the session does not matter.
    // HintInWords then has to pick 20 for a clear hint and 19 otherwise.
    EXPECT_EQ(remarks.said.back(), c.event) << c.threat;
    session.HintInWords();
    EXPECT_EQ(remarks.said.back(), c.clear ? 20 : 19);
  }
}

// Castling is given as the king's move e1-g1, and the marked square is 32, the king's e1, not g1
// (48). The log also shows that Analyse asks once, for one line at depth 4 with White to move.
TEST(HintSessionTest, CastlingHintMarksTheKing) {
  RecordingHintHost host;
  RecordingAnalysisRemarks remarks;
  const Position p = ParseFenForTest("4k3/8/8/8/8/8/8/4K2R w K - 0 1");
  EvaluatedVariation lines;
  lines.AddLine(HintLine("e1", "g1", 30));
  host.answer.AddLine(HintLine("e1", "g1", 30));
  HintSession session(host, remarks, p, lines, {});
  session.Analyse();
  EXPECT_EQ(remarks.said, (std::vector<int>{13, 30}));
  EXPECT_EQ(host.log, (std::vector<std::string>{"query 4 1 w", "square 32 1"}));
}

TEST(HintSessionTest, AnalyseNamesTheThreatenedPieceOrDescribesTheMove) {
  // The bishop that just came to d1 attacks the knight on f3.
  const Position p = ParseFenForTest("4k3/8/8/8/8/5N2/8/3bK3 w - - 0 1");
  const Move last = Move::FromSquares(SessionSquare("a4"), SessionSquare("d1"));
  struct Case {
    const char* from;
    const char* to;
    // Set against the fixed 300 of the hint line below: 0 leaves a gap of 300, and 250 a gap of
    // 50. That gap alone turns the last remark for f3-e5 from 31 to 18.
    int queryValue;
    std::vector<int> said;
  };
  const std::vector<Case> cases = {
      {"e1", "d1", 0, {13, 14, 27}},     // takes the bishop, the values far apart
      {"f3", "e5", 0, {13, 14, 31}},     // a safe square, the values far apart
      {"f3", "e5", 250, {13, 14, 18}},   // close values, one line: the move in words
  };
  for (const Case& c : cases) {
    RecordingHintHost host;
    RecordingAnalysisRemarks remarks;
    EvaluatedVariation lines;
    lines.AddLine(HintLine(c.from, c.to, 300));
    host.answer.AddLine(HintLine(c.from, c.to, c.queryValue));
    HintSession session(host, remarks, p, lines, last);
    session.Analyse();
    EXPECT_EQ(remarks.said, c.said) << c.from << c.to << " " << c.queryValue;
  }
}

// After 1.e4 e5 2.Nf3 Nc6 nothing of White's stands attacked: two close lines give no
// clear hint, and the coach describes the move instead of naming an attacked piece.
TEST(HintSessionTest, NoRemarkOfAnAttackWhereNothingIsAttacked) {
  const Position p = ParseFenForTest("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
  const Move last = Move::FromSquares(SessionSquare("b8"), SessionSquare("c6"));
  RecordingHintHost host;
  RecordingAnalysisRemarks remarks;
  EvaluatedVariation lines;
  lines.AddLine(HintLine("f1", "b5", 40));
  lines.AddLine(HintLine("f1", "c4", 35));
  host.answer.AddLine(HintLine("f1", "b5", 40));
  HintSession session(host, remarks, p, lines, last);
  // The lines are 5 apart, far inside the 80 that still counts as unclear. The rest of the test
  // makes sense only for an unclear hint, hence the assertion that stops it.
  ASSERT_FALSE(session.clearHint());
  session.Analyse();
  ASSERT_EQ(remarks.said.size(), 2u);
  EXPECT_EQ(remarks.said[0], 13);
  // Any of the four remarks that describe a move will do, so the test does not depend on which one
  // is picked.
  EXPECT_TRUE(remarks.said[1] >= 15 && remarks.said[1] <= 18) << remarks.said[1];
}

// Two hosts share the work: the tutor's host stops the clock and redraws, the hint host holds back
// display updates around the dialog. Just the ends of the hint log are pinned, so queries in
// between are free to change.
TEST(HintSessionTest, ShowHintPausesTheClockAroundTheDialog) {
  RecordingTutorHost tutorHost;
  RecordingHintHost host;
  RecordingAnalysisRemarks remarks;
  EngineTutor tutor(tutorHost, remarks);
  const Position p = ParseFenForTest("4k3/8/8/8/8/8/8/4K2R w K - 0 1");
  EvaluatedVariation lines;
  lines.AddLine(HintLine("e1", "g1", 30));
  tutor.ShowHint(host, p, lines, {});
  EXPECT_EQ(tutorHost.log, (std::vector<std::string>{"pause", "redraw", "resume"}));
  EXPECT_EQ(host.log.front(), "updates off");
  EXPECT_EQ(host.log.back(), "updates on");
  EXPECT_EQ(host.log[host.log.size() - 2], "hint dialog [event 30: e1g1]");
}

// The knight on e4 is attacked by the d5 pawn and guarded by nothing. It is therefore marked as
// attacked (colour 3) and as undefended (colour 2), while the defended button finds no piece and
// merely clears. Each button wipes the previous marks first, which makes four clears for four
// buttons.
TEST(HintSessionTest, MarkButtons) {
  RecordingHintHost host;
  RecordingAnalysisRemarks remarks;
  const Position p = ParseFenForTest("4k3/8/8/3p4/4N3/8/8/4K3 w - - 0 1");
  EvaluatedVariation lines;
  lines.AddLine(HintLine("e4", "c5", 0));
  HintSession session(host, remarks, p, lines, {});
  session.MarkAttacked();
  session.MarkUndefended();
  session.MarkDefended();
  session.MarkHintGroup();
  const std::string e4 = std::to_string(SessionSquare("e4"));
  EXPECT_EQ(host.log, (std::vector<std::string>{"clear", "square " + e4 + " 3", "clear", "square " + e4 + " 2", "clear",
                                                "clear", "square " + e4 + " 1"}));
}

}  // namespace
}  // namespace zh
