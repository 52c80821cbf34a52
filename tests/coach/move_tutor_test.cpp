// The move tutor over a recording host and display: its entries, the leading
// candidates at the wanted depth, the answer to a capture with a stronger piece, its
// guards against re-entry, the engine's line while idle, selecting and playing a
// candidate, the hint, and the close that waits for the engine.
#include <gtest/gtest.h>

#include "coach/coach_games.h"
#include "coach/move_tutor.h"
#include "coach/recording_tutor_host.h"
#include "core/rules/notation.h"
#include "database/game/game_item.h"
#include "engines/game/game_manager.h"
#include "support/fake_timers.h"
#include "support/recording_services.h"

namespace zh::test {
namespace {

// The line of coordinate moves from the position, each with its notation from `ply`,
// valued `score` centipawns (white's view).
EvaluatedLine MakeLine(const Position& start, int ply, const std::vector<std::string>& moves, int score) {
  EvaluatedLine line{Variation(), EvalValue{kEvalCentipawns, static_cast<int16_t>(score), 0}};
  Position position = start;
  NotationFormatter formatter;
  for (const std::string& uci : moves) {
    MoveCode code{};
    if (!FindUciMove(position, uci, code)) {
      ADD_FAILURE() << uci << " in " << FenForTest(position);
      break;
    }
    Move move = Move::FromCode(code);
    move.CompleteFrom(position.board);
    move.text = formatter.FormatMoveString(position, GameMove::FromMove(move), ply++).ToUtf8();
    line.line.Append(move);
    position.MakeMove(move);
  }
  return line;
}

constexpr char kStart[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

struct Scored {
  std::vector<std::string> moves;
  int score;
};

NotationSettings EnglishLetters() {
  NotationSettings settings;
  settings.SetEnglishLetters();
  return settings;
}

struct MoveTutorTest : ::testing::Test {
  ScopedNotationSettings letters{EnglishLetters()};
  RecordingServices services;
  FakeTimers timers{services.ticks};
  std::unique_ptr<TQGame> game;
  std::unique_ptr<GameCursor> cursor;
  std::unique_ptr<RecordingTutorHost> host;
  RecordingTutorDisplay display;
  std::unique_ptr<MoveTutor> tutor;

  MoveTutorTest() {
    services.ticks = 10000;
    services.texts[141] = "~White";
    services.texts[142] = "~Black";
    services.texts[165] = "Book move";
    services.texts[166] = "depth";
    services.texts[584] = "evaluating";
  }
  ~MoveTutorTest() override { tutor.reset(); }

  // The game of the moves from the FEN, standing after them, and a tutor over it.
  void Play(const std::string& fen, const std::vector<std::string>& moves) {
    CoachGame source{ParseFenForTest(fen), {}};
    Position position = source.start;
    for (const std::string& uci : moves) {
      MoveCode code{};
      ASSERT_TRUE(FindUciMove(position, uci, code)) << uci;
      source.moves.push_back(code);
      position.MakeMove(Move::FromCode(code));
    }
    tutor.reset();
    game = MakeGame(source);
    cursor = std::make_unique<GameCursor>(game.get());
    cursor->GoToPly(static_cast<int>(moves.size()));
    host = std::make_unique<RecordingTutorHost>(*cursor);
    tutor = std::make_unique<MoveTutor>(*host, display);
  }
  void SetLines(const std::vector<Scored>& lines) {
    host->lines = EvaluatedVariation();
    for (const Scored& s : lines) host->lines.AddLine(MakeLine(cursor->GetPosition(), cursor->Ply(), s.moves, s.score));
  }
  // The query and the start of the evaluation of every move.
  void Evaluate() {
    tutor->EvaluateLastMove();
    timers.Advance(MoveTutor::kStartDelayMs);
  }
  void Finish() { host->FinishEvaluation(); }
};

// ---- the entries

TEST_F(MoveTutorTest, EntriesAreTheNotationPaddedByTheSideToMoveAndTheCommentary) {
  struct Case {
    std::vector<std::string> played;
    std::vector<Scored> lines;
    size_t column;
  };
  const Case cases[] = {
      {{"e2e4", "e7e5"}, {{{"g1f3", "b8c6"}, 40}, {{"f1c4"}, 30}, {{"d2d4", "e5d4"}, 20}, {{"a2a3"}, -10}}, 7},
      {{"e2e4", "e7e5", "g1f3"}, {{{"b8c6"}, 30}, {{"d7d6"}, 45}, {{"f7f6"}, 120}}, 10},
  };
  for (const Case& c : cases) {
    Play(kStart, c.played);
    SetLines(c.lines);
    Evaluate();
    Finish();
    ASSERT_EQ(display.entries.size(), c.lines.size());
    // The same sentence as a commentary of its own gives for the candidate.
    NoBook book;
    MoveCommentator reference(*cursor, book, nullptr);
    const EvalValue best = host->lines.LineAt(0).value;
    for (size_t i = 0; i < c.lines.size(); ++i) {
      const EvaluatedLine& line = host->lines.LineAt(static_cast<int>(i));
      EvaluatedVariation candidate;
      static_cast<Variation&>(candidate) = line.line;
      candidate.value = line.value;
      MarkList marks;
      const std::string text = line.line.Moves()[0].text;
      ASSERT_LT(text.size(), c.column);
      EXPECT_EQ(display.entries[i],
                text + std::string(c.column - text.size(), ' ') + " " + reference.DescribeMove(candidate, best, marks));
    }
    EXPECT_EQ(display.line, host->lines.LineAt(0).value.ToText() + " depth=3");
    EXPECT_EQ(host->Count("RestoreMoveCallback"), 1);
    EXPECT_TRUE(host->listeners.empty());
  }
}

TEST_F(MoveTutorTest, TheMoveTextIsTheLastMoveAndTheLineTextTheSideToMove) {
  Play(kStart, {});
  tutor->ShowLastMove();
  EXPECT_EQ(display.move, "--");
  Play(kStart, {"e2e4", "e7e5"});
  tutor->EvaluateLastMove();
  EXPECT_EQ(display.move, "1...e5");
  EXPECT_EQ(display.line, "White, evaluating...");
  tutor->ClearDisplay();
  EXPECT_EQ(display.move, "--");
  EXPECT_EQ(display.line, "");
}

TEST_F(MoveTutorTest, AtTheWantedDepthOnlyTheLeadingCandidatesAreListed) {
  Play(kStart, {"e2e4"});
  // Within 40 of the best and 30 of the one before: the first three (black's view).
  SetLines({{{"e7e5"}, -50}, {{"c7c5"}, -30}, {{"e7e6"}, -15}, {{"d7d5"}, 20}, {{"g8f6"}, 100}});
  Evaluate();
  host->depth = 2;
  host->Report();
  EXPECT_EQ(display.entries.size(), 3u);
  EXPECT_EQ(tutor->MaxDepth(), 2);
  // Reports come at most every 200 ms.
  host->depth = 3;
  host->Report();
  EXPECT_EQ(display.entries.size(), 3u);
  services.ticks += MoveTutor::kFillIntervalMs;
  host->Report();
  EXPECT_EQ(display.entries.size(), 5u);
  EXPECT_EQ(host->Count("ResumeClock"), 3);
  // Below the wanted depth nothing is listed.
  display.entries.clear();
  host->depth = 1;
  services.ticks += MoveTutor::kFillIntervalMs;
  host->Report();
  EXPECT_TRUE(display.entries.empty());
}

TEST_F(MoveTutorTest, ACaptureWithAMuchStrongerPieceShowsTheRefutationOrRedraws) {
  // The queen takes a pawn that a pawn defends; a pawn taking it is no warning.
  const std::string fen = "4k3/8/4p3/3p4/2P5/8/8/3QK3 w - - 0 1";
  struct Case {
    std::string played;
    int best;
    bool warns;
    const char* shown;
  };
  const Case cases[] = {
      {"d1d5", -790, true, "ShowArrow e6d5 3"},
      {"d1d5", -600, true, "RedrawBoard"},
      {"c4d5", -790, false, nullptr},
  };
  for (const Case& c : cases) {
    Play(fen, {c.played});
    host->query = EvaluatedVariation();
    const EvaluatedLine answer = MakeLine(cursor->GetPosition(), 1, {"e6d5"}, -800);
    static_cast<Variation&>(host->query) = answer.line;
    host->query.value = answer.value;
    SetLines({{{"e6d5"}, c.best}, {{"e8f8"}, 0}});
    Evaluate();
    EXPECT_EQ(tutor->WarnsOnCapture(), c.warns) << c.played;
    Finish();
    const bool redrawn = host->Count("RedrawBoard") > 0;
    const bool arrow = host->Count("ShowArrow e6d5 3") > 0;
    if (!c.shown) {
      EXPECT_FALSE(redrawn || arrow);
    } else {
      EXPECT_EQ(host->Count(c.shown), 1) << c.best;
      EXPECT_NE(redrawn, arrow);
    }
  }
}

// ---- re-entry

TEST_F(MoveTutorTest, ASecondEvaluationDuringARunStartsItOverOnce) {
  Play(kStart, {"e2e4"});
  SetLines({{{"e7e5"}, 0}});
  host->inQuery = [&] {
    if (host->queries == 1) tutor->EvaluateLastMove(), tutor->EvaluateLastMove();
  };
  Evaluate();
  EXPECT_EQ(host->queries, 2);
  EXPECT_EQ(host->Count("StartEvaluation"), 1);
  // A stop during the query ends the run without an evaluation.
  Play(kStart, {"e2e4"});
  host->inQuery = [&] { tutor->StopAnalysis(); };
  Evaluate();
  EXPECT_EQ(host->queries, 1);
  EXPECT_EQ(host->Count("StartEvaluation"), 0);
  EXPECT_FALSE(tutor->IsRunning());
}

TEST_F(MoveTutorTest, AFillNeverRunsInsideItselfAndASelectionWaitsForIt) {
  Play(kStart, {"e2e4"});
  SetLines({{{"e7e5"}, 0}, {{"c7c5"}, 10}, {{"e7e6"}, 20}});
  Evaluate();
  int nested = 0;
  display.onAdd = [&] {
    // Events between entries: a second fill and a selection.
    ++nested;
    if (nested == 1) {
      tutor->FillList();
      display.selected = 0;
      tutor->OnSelect();
    }
  };
  Finish();
  display.onAdd = nullptr;
  EXPECT_FALSE(tutor->IsFilling());
  // The fill asked for meanwhile came after the first one, which stopped at once.
  EXPECT_EQ(display.entries.size(), 3u);
  EXPECT_EQ(nested, 4);
  EXPECT_EQ(host->Count("ShowMarks"), 0);
  timers.Advance(MoveTutor::kSelectDelayMs);
  EXPECT_EQ(host->Count("ShowMarks"), 1);
}

TEST_F(MoveTutorTest, WhileIdleAnEngineReportShowsBookOrTheMainLine) {
  Play(kStart, {"e2e4"});
  host->hasMain = true;
  const EvaluatedLine main = MakeLine(cursor->GetPosition(), 1, {"e7e5", "g1f3"}, 25);
  static_cast<Variation&>(host->main) = main.line;
  host->main.value = main.value;
  host->inBook = true;
  tutor->OnInfo(0);
  EXPECT_EQ(display.line, "Book move");
  host->inBook = false;
  tutor->OnInfo(0);
  EXPECT_EQ(display.line, "1...e5 2.Nf3  (" + main.value.ToText() + ")");
  // While an evaluation runs a report is a depth report.
  display.line.clear();
  Evaluate();
  host->depth = 1;
  tutor->OnInfo(0);
  EXPECT_EQ(display.line.find("1...e5"), std::string::npos);
}

// ---- selecting, playing, the hint

TEST_F(MoveTutorTest, SelectingShowsTheLineAndArrowDoubleClickingPlaysOnlyACurrentRow) {
  Play(kStart, {"e2e4"});
  SetLines({{{"e7e5", "g1f3"}, -10}, {{"c7c5"}, 0}});
  Evaluate();
  Finish();
  tutor->OnDoubleClick();  // nothing selected
  EXPECT_EQ(host->Count("PlayMove e7e5"), 0);
  display.selected = 0;
  tutor->OnSelect();
  EXPECT_EQ(display.line, "1...e5 2.Nf3  (" + host->lines.LineAt(0).value.ToText() + ")");
  // The commentary's marks and the candidate's arrow.
  ASSERT_GE(host->shownMarks.Count(), 1);
  const Mark arrow = host->shownMarks.GetMark(host->shownMarks.Count() - 1);
  EXPECT_EQ(arrow.from, 4 * 8 + 6);
  EXPECT_EQ(arrow.to, 4 * 8 + 4);
  tutor->OnDoubleClick();
  EXPECT_EQ(host->Count("PlayMove e7e5"), 1);
  EXPECT_GE(host->Count("StopEvaluation"), 1);
  // A list left from the position before the game moved on plays nothing.
  cursor->AddMove(3 * 8 + 6, 3 * 8 + 4, 0, 0);
  tutor->OnDoubleClick();
  EXPECT_EQ(host->Count("PlayMove e7e5"), 1);
}

TEST_F(MoveTutorTest, TheHintIsTheMainLinesFirstMoveWhenItHasAnEvaluation) {
  Play(kStart, {"e2e4"});
  host->hasMain = true;
  const EvaluatedLine main = MakeLine(cursor->GetPosition(), 1, {"c7c5"}, 5);
  static_cast<Variation&>(host->main) = main.line;
  host->main.value = EvalValue{kEvalNone, 0, 0};
  tutor->PlayBestMove();
  EXPECT_EQ(host->Count("ShowArrow c7c5 3"), 0);
  host->main.value = main.value;
  tutor->PlayBestMove();
  EXPECT_EQ(host->Count("ShowArrow c7c5 3"), 1);
}

// The game manager's threat command asks the tutor list for its hint; its timer leaves
// the tutor's search alone.
class HintRecorder final : public MoveTutorView {
 public:
  int hints = 0;
  void PlayBestMove() override { ++hints; }
};

class CancelRecorder final : public GameEngineControl {
 public:
  int cancels = 0;
  bool HasEngine() const override { return true; }
  void CancelSearch() override { ++cancels; }
};

TEST_F(MoveTutorTest, TheGameManagersThreatCommandAndTimerLeaveTheEngineToTheTutor) {
  CancelRecorder engine;
  GameManager::Links links;
  links.engine = &engine;
  GameManager manager(links);
  HintRecorder view;
  manager.SetMoveTutorWindow(&view);
  manager.settings.moveListTutor = true;
  manager.settings.enginePlays = 0;
  manager.ShowThreat();
  EXPECT_EQ(view.hints, 1);
  const int cancels = engine.cancels;
  manager.RestartAnalysis();
  EXPECT_EQ(engine.cancels, cancels);
  manager.settings.moveListTutor = false;
  manager.RestartAnalysis();
  EXPECT_EQ(engine.cancels, cancels + 1);
  manager.SetMoveTutorWindow(nullptr);
}

// ---- closing

TEST_F(MoveTutorTest, ClosingWhileTheEngineEvaluatesRetriesEvery100MsUntilItStopped) {
  Play(kStart, {"e2e4"});
  SetLines({{{"e7e5"}, 0}});
  Evaluate();
  ASSERT_TRUE(host->evaluating);
  ASSERT_FALSE(host->listeners.empty());
  int closed = 0;
  tutor->StopAndClose([&] { ++closed; });
  EXPECT_TRUE(host->listeners.empty());
  EXPECT_EQ(host->Count("RestoreMoveCallback"), 1);
  const int stops = host->Count("StopEvaluation");
  timers.Advance(MoveTutor::kCloseRetryMs - 1);
  EXPECT_EQ(closed, 0);
  timers.Advance(1);
  EXPECT_EQ(host->Count("StopEvaluation"), stops + 1);
  timers.Advance(3 * MoveTutor::kCloseRetryMs);
  EXPECT_EQ(closed, 0);
  EXPECT_EQ(host->Count("StopEvaluation"), stops + 4);
  host->evaluating = false;
  timers.Advance(MoveTutor::kCloseRetryMs);
  EXPECT_EQ(closed, 1);
  // Nothing of the tutor runs any more.
  tutor->ScheduleEvaluation();
  timers.Advance(1000);
  EXPECT_EQ(host->queries, 1);
  EXPECT_EQ(closed, 1);
  // The window goes: the listener stays removed and the callback is given back.
  tutor.reset();
  EXPECT_TRUE(host->listeners.empty());
  EXPECT_EQ(host->Count("RestoreMoveCallback"), 2);
}

TEST_F(MoveTutorTest, RestartAnalysisTellsWhetherTheTutorWasActive) {
  Play(kStart, {"e2e4"});
  EXPECT_FALSE(tutor->RestartAnalysis());
  Evaluate();
  EXPECT_TRUE(tutor->RestartAnalysis());
  EXPECT_EQ(host->Count("CancelSearch"), 2);
}

}  // namespace
}  // namespace zh::test
