/*
 * Runs the quiz in which the engine may play a weaker move for the user to refute, and builds the
 * question that offers three answers to a weak move of the user's. PrepareSearch opens a decision;
 * Step, called after a search, reads its result and posts the next one until the move is chosen.
 * Progress is kept in the engine's TacticsQuiz between those calls. The question works
 * differently: its probes fill their lines before they return, and a user move stops them through
 * stopRequested. Both keep the evaluation watch deaf while they search.
 */
#include "analysis/quiz/tactics_steps.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "analysis/training/training_walks.h"
#include "core/services.h"
#include "shell/message_ids.h"
#include "shell/playing_params.h"
#include "core/rules/scored_movelist.h"
#include "database/game/game_cursor.h"
#include "enginemodule/interface/records.h"
#include "engines/chess_engine.h"
#include "engines/engine_manager.h"
#include "engines/engine_query.h"
#include "engines/engine_views.h"
#include "engines/eval_watch.h"
#include "engines/game/game_manager.h"
#include "engines/search_params.h"

namespace zh {
namespace {

constexpr int16_t kDepthMode = 2;

std::string Num(int value) { return std::to_string(value); }

// The legal moves of `position` with their exchange keys as the quiz reads them: the
// position's keys are lower the better a move is for its side, the quiz's are negative
// for a move that loses material by exchange, so each key is negated.
void ScoreMoves(const Position& position, ScoredMoveList& list) {
  ScoredMoveList keyed;
  position.ScoreLegalMoves(keyed);
  list.Clear();
  for (int i = 0; i < keyed.Count(); ++i) list.Append(keyed.MoveAt(i), static_cast<int16_t>(-keyed.KeyAt(i)));
}

// The exchange key of `move` in `position`; 0 when it is not a legal move there.
int16_t ExchangeKey(const Position& position, const Move& move) {
  ScoredMoveList list;
  ScoreMoves(position, list);
  const int i = list.Find(move);
  return i >= 0 ? list.KeyAt(i) : int16_t{0};
}

const Move& FirstMove(const Variation& line) {
  static const Move none;
  return line.Count() > 0 ? line.Moves()[0] : none;
}

// The engine's lines of its last search, kept as the lines of one evaluated variation.
void FillLines(ChessEngine& engine, EvaluatedVariation& lines) {
  // Clearing first means that a failed fetch leaves no lines, which the callers notice through
  // LineCount.
  lines.ClearLines();
  std::vector<EvaluatedVariation> found;
  if (!engine.GetEvaluatedLines(found)) return;
  for (const EvaluatedVariation& line : found) lines.AddLine(EvaluatedLine{line, line.value});
}

// The search display shows nothing of the searches made while this lives.
class FrozenSearchDisplay {
 public:
  FrozenSearchDisplay() { GameWindowDisplay().FreezeSearchDisplay(true); }
  ~FrozenSearchDisplay() { GameWindowDisplay().FreezeSearchDisplay(false); }
  FrozenSearchDisplay(const FrozenSearchDisplay&) = delete;
  FrozenSearchDisplay& operator=(const FrozenSearchDisplay&) = delete;
};

// The evaluation watch hears nothing of the searches made while this lives: their
// scores belong to other positions or to other moves than the game's. Afterwards it
// hears again, unless a decision of the quiz began meanwhile (the user moved during
// the searches), whose end turns it back on.
class DeafWatch {
 public:
  explicit DeafWatch(const TacticsQuiz& quiz) : quiz_(quiz), watch_(EvalWatch::Current()) {
    if (watch_ == nullptr) return;
    wasDisabled_ = watch_->IsDisabled();
    watch_->SetDisabled(true);
  }
  // The watch current now must be the one that was silenced; one installed meanwhile is left
  // alone, and the old pointer is not used.
  ~DeafWatch() {
    if (watch_ != nullptr && EvalWatch::Current() == watch_) watch_->SetDisabled(wasDisabled_ || quiz_.active != 0);
  }
  DeafWatch(const DeafWatch&) = delete;
  DeafWatch& operator=(const DeafWatch&) = delete;

 private:
  const TacticsQuiz& quiz_;
  EvalWatch* watch_;
  bool wasDisabled_ = false;
};

ChessEngine* CurrentEngine() {
  EngineManager* manager = EngineManager::Current();
  return manager != nullptr ? manager->Engine() : nullptr;
}

}  // namespace

// Search depth for a level: 0, 1 and 2 give 5, 6 and 7, or 4, 5 and 6 when the engine's name
// contains kOtherBrand. Other levels keep the current depth.
int16_t QuizDepth(int level, std::string_view engineName, int16_t current) {
  if (level < 0 || level > 2) return current;
  const bool otherBrand = engineName.find(kOtherBrand) != std::string_view::npos;
  return static_cast<int16_t>(level + (otherBrand ? 4 : 5));
}

TacticsSteps::TacticsSteps(GameManager* game, PlayingParams* params, MultipleChoiceView* view)
    : game_(game), params_(params), view_(view != nullptr ? view : &nullView_) {}

void TacticsSteps::Say(const std::string& line) {
  if (game_ == nullptr) return;
  game_->ShowMessageLine(line);
  noted_ = true;
}

void TacticsSteps::ClearNotes() {
  if (!noted_) return;
  noted_ = false;
  view_->ClearMessageLine();
}

void TacticsSteps::Note(const std::string& line) { view_->Note(line); }

// ---- the decision

void TacticsSteps::PrepareSearch(TacticsQuiz& quiz, ChessEngine& engine, eng::PositionBlock& block) {
  if (params_ != nullptr) {
    quiz.on = params_->sparringSignal ? 1 : 0;
    quiz.level = params_->sparringLevel;
  }
  // The quiz's own searches say nothing about the user's last move.
  if (EvalWatch* watch = EvalWatch::Current()) watch->SetDisabled(true);
  block.mode = kDepthMode;
  // The first search looks broadly and shallowly for candidates: one ply and eight lines at level
  // 0, for instance. CollectCandidates sets the depth for searching them one by one. A level
  // outside 0 to 2 keeps the block's values.
  switch (quiz.level) {
    case 0: block.depth = 1, block.lines_wanted = 8; break;
    case 1: block.depth = 1, block.lines_wanted = 6; break;
    case 2: block.depth = 3, block.lines_wanted = 6; break;
    default: break;
  }
  quiz.position = game_ != nullptr ? game_->Cursor().GetPosition() : engine.EnginePosition;
  quiz.candidateIndex = 0;
  quiz.active = 1;
  quiz.candidatesDone = 0;
  quiz.tactic = 0;
}

bool TacticsSteps::Step(TacticsQuiz& quiz, ChessEngine& engine) {
  if (quiz.active == 0) return true;
  if (quiz.candidatesDone != 0) {
    EvaluateRefutation(quiz);
    quiz.active = 0;
    return true;
  }
  if (quiz.candidateIndex == 0 && !CollectCandidates(quiz, engine)) {
    EndWithOwnMove(quiz);
    return true;
  }
  if (quiz.candidateIndex <= quiz.candidateCount) {
    const bool posted = TestCandidate(quiz, quiz.candidateIndex);
    quiz.candidateIndex += 1;
    if (!posted) {
      // No engine took the next search: the best move so far is played.
      quiz.moveToPlay = quiz.bestMove.IsNull() ? FirstMove(quiz.lines->LineAt(0).line) : quiz.bestMove;
      // The move above is copied out of the lines before DiscardLines destroys them.
      quiz.active = 0;
      DiscardLines(quiz);
      return true;
    }
  }
  if (quiz.candidateIndex < quiz.candidateCount + 1) return false;
  const bool result = Decide(quiz);
  quiz.candidatesDone = 1;
  return result;
}

// Turns the lines of the first search into the candidates, and rewrites the engine's block for
// searching them one at a time. False means that the search left no lines, and the engine plays
// its own move.
bool TacticsSteps::CollectCandidates(TacticsQuiz& quiz, ChessEngine& engine) {
  quiz.lines = std::make_unique<EvaluatedVariation>();
  quiz.engine = &engine;
  EvaluatedVariation& lines = *quiz.lines;
  FillLines(engine, lines);
  if (lines.LineCount() == 0) return false;
  quiz.moveToPlay = FirstMove(lines.LineAt(0).line);
  quiz.bestValue = lines.LineAt(0).value;
  const bool black = quiz.position.IsBlackToMove();
  Say(Num(quiz.bestValue.GetComparable()) + " " + Num(black ? 1 : 0) + " " + Num(quiz.bestValue.GetComparableFor(black)));
  const bool losing = ExchangeKey(quiz.position, quiz.moveToPlay) < 0;
  quiz.nearBestCount = static_cast<int16_t>(
      lines.CountNearBest(losing ? kLosingMargin : kMargin, losing ? kLosingGap : kGap));
  // If few lines are near-best, further ones fill the list up to kMinCandidates, as far as lines
  // exist. TestCandidate lets such a filler become the best move, but not the worst unless it is
  // the first.
  quiz.candidateCount =
      static_cast<int16_t>(std::min<int>(lines.LineCount(), std::max<int>(quiz.nearBestCount, kMinCandidates)));
  Say(" ");
  Say("NLINES = " + Num(quiz.candidateCount));
  quiz.block = &engine.Block();
  quiz.instance = engine.GetActiveInstance();
  eng::PositionBlock& block = *quiz.block;
  block.lines_wanted = 1;
  block.one = 1;
  block.depth = QuizDepth(quiz.level, engine.GetPlayerEngineName(), block.depth);
  block.ponder = 1;
  return true;
}

// Call i does two jobs: it reads the finished search of candidate i - 1 and posts the one for
// candidate i. So call 0 only posts, and call candidateCount only reads. Reading has to come
// first, since the score and main line are those of the engine's latest search. False means that a
// search could not be posted.
bool TacticsSteps::TestCandidate(TacticsQuiz& quiz, int i) {
  EvaluatedVariation& lines = *quiz.lines;
  Position p = quiz.position;
  if (i < quiz.candidateCount) p.MakeMove(FirstMove(lines.LineAt(i).line));
  if (i >= 1) {
    ChessEngine& engine = *quiz.engine;
    const Move candidate = FirstMove(lines.LineAt(i - 1).line);
    EvalValue v{kEvalNone, 0, 0};
    if (!engine.GetScore(v) || v.kind == kEvalNone) {
      v = lines.LineAt(i - 1).value;
      // Without a score from its own search, the candidate keeps the value of its line in the
      // first search, with the sign turned to suit the position one move later.
      v.value = static_cast<int16_t>(-v.value);
    }
    Variation reply;
    engine.GetMainLine(reply);
    const bool white = !quiz.position.IsBlackToMove();
    // A higher m is better for the quiz's side: the highest becomes bestMove, the lowest near-best
    // one worstMove.
    const int m = v.GetComparableFor(white);
    Say("SideVal = " + Num(m) + " " + Num(white ? 1 : 0) + " " + Num(v.GetComparable()));
    Say(candidate.ToLongText() + " " + Num(m) + " " + Num(quiz.bestValue.GetComparableFor(!white)) + " " +
        Num(quiz.worstValue.GetComparableFor(!white)) + " bestmv=" + FirstMove(reply).ToLongText());
    const int worst = quiz.worstValue.GetComparableFor(white);
    // The first candidate sets both extremes unconditionally, which replaces the shallow value
    // stored by CollectCandidates and whatever an earlier decision left.
    if ((m < worst && i - 1 < quiz.nearBestCount) || i == 1) {
      quiz.worstValue = v;
      quiz.worstMove = candidate;
      quiz.moveToPlay = candidate;
      Say("Current worst " + Num(m - worst));
    }
    const int best = quiz.bestValue.GetComparableFor(white);
    if (m > best || i == 1) {
      quiz.bestValue = v;
      quiz.bestMove = candidate;
      Say("Current best " + Num(m - best));
    }
  }
  if (i < quiz.candidateCount) return StartQuizSearch(quiz, p);
  return true;
}

bool TacticsSteps::Decide(TacticsQuiz& quiz) {
  const bool white = !quiz.position.IsBlackToMove();
  const int b = quiz.bestValue.GetComparableFor(white);
  const int c = quiz.worstValue.GetComparableFor(white);
  const int diff = b - c;
  Say("nEvalDiff=" + Num(diff) + " nBestEval = " + Num(b) + " btm=" + Num(white ? 1 : 0));
  const int floor = quiz.level == 0 ? kTooBadLevel0 : kTooBad;
  // The worst move is considered only when it falls behind the best by more than kTacticDiff and
  // the best value lies strictly between the limits. If the search cannot be posted, control drops
  // to the best move below.
  if (diff > kTacticDiff && b > floor && b < kTooGood) {
    Position p = quiz.position;
    p.MakeMove(quiz.worstMove);
    eng::PositionBlock& block = *quiz.block;
    // Two lines are wanted because EvaluateRefutation compares the best reply with the second
    // best.
    block.lines_wanted = 2;
    block.one = 1;
    const int16_t depth = QuizDepth(quiz.level, quiz.engine->GetPlayerEngineName(), block.depth);
    block.depth = depth + 1 < kMaxRefutationDepth ? static_cast<int16_t>(depth + 1) : depth;
    if (StartQuizSearch(quiz, p)) {
      Say(quiz.worstMove.ToLongText() + " is WORST move");
      return false;
    }
  }
  quiz.moveToPlay = quiz.bestMove;
  quiz.active = 0;
  DiscardLines(quiz);
  if (b <= floor || b >= kTooGood) Say("Position too bad/good, allow no tactics");
  return true;
}

void TacticsSteps::EvaluateRefutation(TacticsQuiz& quiz) {
  EvaluatedVariation& lines = *quiz.lines;
  FillLines(*quiz.engine, lines);
  // A clear gap between the two best replies means that one reply stands out as the punishment of
  // the weak move. With fewer than two replies or a small gap the quiz plays its best move
  // instead.
  if (lines.LineCount() >= 2 &&
      std::abs(lines.LineAt(1).value.GetComparable() - lines.LineAt(0).value.GetComparable()) > kForcedGap) {
    quiz.moveToPlay = quiz.worstMove;
    Say(quiz.worstMove.ToLongText() + " .. allows tactics");
    quiz.refutation = FirstMove(lines.LineAt(0).line);
    Position after = quiz.position;
    after.MakeMove(quiz.worstMove);
    const int16_t key = ExchangeKey(after, quiz.refutation);
    // A negative key means that the refutation gives up material by exchange; then tactic stays 0
    // and the best move replaces the weak one.
    quiz.tactic = key >= 0 ? 1 : 0;
    Say("AttVal refutation= " + Num(key) + " tact=" + Num(quiz.tactic));
    if (quiz.tactic == 0) quiz.moveToPlay = quiz.bestMove;
  } else {
    quiz.moveToPlay = quiz.bestMove;
    Say(quiz.worstMove.ToLongText() + " .. refuted easily/reply forced");
  }
  DiscardLines(quiz);
}

// Each way a decision ends passes through here, so the watch that PrepareSearch silenced hears
// again. Moves still needed must be copied out of the lines beforehand.
void TacticsSteps::DiscardLines(TacticsQuiz& quiz) {
  quiz.lines.reset();
  if (EvalWatch* watch = EvalWatch::Current()) watch->SetDisabled(false);
}

bool TacticsSteps::StartQuizSearch(TacticsQuiz& quiz, const Position& position) {
  return quiz.engine != nullptr && quiz.engine->PostQuizSearch(position, quiz.instance);
}

void TacticsSteps::EndWithOwnMove(TacticsQuiz& quiz) {
  quiz.moveToPlay = Move{};
  quiz.active = 0;
  DiscardLines(quiz);
}

void TacticsSteps::EndDecision(TacticsQuiz& quiz) {
  quiz.candidatesDone = 0;
  EndWithOwnMove(quiz);
}

bool TacticsSteps::GetMoveToPlay(const TacticsQuiz& quiz, Move& move) {
  // A decision still under way has not chosen: the engine plays its own move.
  if (quiz.active != 0 || quiz.moveToPlay.IsNull()) return false;
  move = quiz.moveToPlay;
  return true;
}

bool TacticsSteps::GetRefutation(const TacticsQuiz& quiz, Move& move) {
  if (quiz.refutation.IsNull()) return false;
  move = quiz.refutation;
  return true;
}

// ---- the user's reply

bool TacticsSteps::AfterUserMove(GameCursor& cursor, int from, int to) {
  ChessEngine* engine = CurrentEngine();
  if (engine == nullptr) return false;
  TacticsQuiz& quiz = engine->Quiz;
  StopMultipleChoice(quiz);
  Move refutation;
  // PrepareSearch clears tactic but not refutation, so tactic decides whether the stored move
  // still counts or is left from an earlier decision.
  if (quiz.tactic == 0 || !GetRefutation(quiz, refutation)) return false;
  if (refutation.from == from && refutation.to == to) {
    if (game_ != nullptr) game_->SetMoveSymbol(cursor, kGoodSymbol, -1);
    return false;
  }
  if (game_ != nullptr) {
    game_->AttachToMove(cursor, GetMessageText(msg::M_GAME_QUIZ_MISSED), -1, false);
    game_->SetMoveSymbol(cursor, kMistakeSymbol, -1);
  }
  return AttachMoveQuestion(cursor, MoveCode(refutation), -1, kMoveQuestionTime, kMoveQuestionTries);
}

// ---- the multiple-choice question

void TacticsSteps::StopMultipleChoice(TacticsQuiz& quiz) {
  // The flag is set before Stop, so that a builder whose probe returns early finds it and leaves
  // its loop.
  quiz.stopRequested = 1;
  EngineProbe* probe = EngineProbe::Current();
  if (probe != nullptr && probe->IsSearching()) probe->Stop();
}

void TacticsSteps::AskMultipleChoice() {
  if (game_ == nullptr || game_->IsEngineToMove()) return;
  Note("MCQ...");
  ChessEngine* engine = CurrentEngine();
  if (engine != nullptr && engine->Params.SearchType == kLevelQuiz) {
    Move weak, answer, other1, other2;
    if (BuildMultipleChoice(engine->Quiz, weak, answer, other1, other2))
      view_->ShowQuestion(weak, answer, other1, other2);
  }
  Note("...MCQ");
}

bool TacticsSteps::BuildMultipleChoice(TacticsQuiz& quiz, Move& weak, Move& answer, Move& other1, Move& other2) {
  // The probes search the positions after the user's weak moves (and the user's
  // position one ply deep, for the question): their lines would read as the board
  // position's evaluation, so they stay off the search display, and their scores out
  // of the evaluation watch and its profile.
  FrozenSearchDisplay frozen;
  DeafWatch deaf(quiz);
  Note("Start multiple choice");
  quiz.choiceRunning = 1;
  quiz.stopRequested = 0;
  bool result = false;
  EvaluatedVariation lines;
  EngineProbe* probe = EngineProbe::Current();
  const Position d = game_ != nullptr ? game_->Cursor().GetPosition() : quiz.position;
  // The probes number their lines as the game does.
  auto number = [this](const Position& p) { return game_ != nullptr ? GameMoveNumberOf(game_->Cursor(), p) : 1; };
  if (probe != nullptr) probe->ProbePosition(d, 1, 6, lines, number(d));
  // The user may move while a probe runs, and AfterUserMove then sets stopRequested, so the flag
  // is tested again between the steps.
  if (lines.LineCount() > 0 && quiz.stopRequested == 0) {
    ScoredMoveList scored, chosen;
    ScoreMoves(d, scored);
    scored.Sort();
    const EvalValue shallow = lines.LineAt(0).value;
    Note("1PlyEval= " + Num(shallow.GetComparable()));
    const bool black = d.IsBlackToMove();
    if (quiz.stopRequested == 0 && SelectWeakMoves(lines, scored, chosen, black) > 0) {
      for (int i = 0; i < chosen.Count() && quiz.stopRequested == 0; ++i) {
        const Move& x = chosen.MoveAt(i);
        Note("Is it weak: " + x.ToLongText() + " ?");
        Position w = d;
        w.MakeMove(x);
        probe->ProbePosition(w, 5, 1, lines, number(w));
        const EvalValue deep = lines.LineCount() > 0 ? lines.LineAt(0).value : EvalValue{kEvalNone, 0, 0};
        Note("Deeper eval= " + Num(deep.GetComparable()));
        const Move r = lines.LineCount() > 0 ? FirstMove(lines.LineAt(0).line) : Move{};
        if (quiz.stopRequested != 0) break;
        // Both values are read for the opponent, so trap is what the deeper search adds for that
        // side: -30 at one ply and 150 at five give 180.
        const int trap = deep.GetComparableFor(!black) - shallow.GetComparableFor(!black);
        Note("TrapDiff=" + Num(trap));
        if (trap <= kTacticDiff) continue;
        // A one-ply search of the same position supplies the two other answers, replies that look
        // good at a glance. Fewer than two lines make no question for this move.
        if (!probe->ProbePosition(w, 1, 2, lines, number(w)) || lines.LineCount() < 2) continue;
        weak = x;
        answer = r;
        other1 = FirstMove(lines.LineAt(0).line);
        other2 = FirstMove(lines.LineAt(1).line);
        result = !answer.Equals(other1) && !answer.Equals(other2);
        answer.CompleteFrom(w.board);
        other1.CompleteFrom(w.board);
        other2.CompleteFrom(w.board);
      }
    }
  }
  Note("End multiple choice: " + Num(lines.LineCount()));
  quiz.choiceRunning = 0;
  return result;
}

// ---- installation

namespace {

std::unique_ptr<TacticsSteps>& InstalledSteps() {
  static std::unique_ptr<TacticsSteps> installed;
  return installed;
}

// Kept apart from the steps, so that a view set before an installation reaches the TacticsSteps
// created by it.
MultipleChoiceView*& InstalledView() {
  static MultipleChoiceView* view = nullptr;
  return view;
}

}  // namespace

void InstallTacticsQuiz(GameManager* game, PlayingParams* params) {
  std::unique_ptr<TacticsSteps>& installed = InstalledSteps();
  // The pointer handed to SetQuizSteps is withdrawn before reset destroys the object behind it. A
  // null game therefore leaves the quiz uninstalled.
  SetQuizSteps(nullptr);
  installed.reset();
  if (game == nullptr) return;
  installed = std::make_unique<TacticsSteps>(game, params, InstalledView());
  SetQuizSteps(installed.get());
}

void SetTacticsQuizView(MultipleChoiceView* view) {
  InstalledView() = view;
  if (InstalledSteps()) InstalledSteps()->SetView(view);
}

}  // namespace zh
