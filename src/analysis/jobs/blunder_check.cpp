#include "analysis/jobs/blunder_check.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "analysis/training/training_walks.h"
#include "analysis/analysis_params.h"
#include "shell/message_ids.h"
#include "shell/shell_hooks.h"
#include "core/rules/game_move.h"
#include "core/rules/movelist.h"
#include "database/game/annotation_set.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "database/game/move_tree.h"
#include "engines/chess_engine.h"
#include "engines/engine_entry.h"
#include "engines/engine_instance.h"
#include "engines/engine_manager.h"
#include "engines/engine_table.h"
#include "engines/engine_unload.h"
#include "engines/engine_wait.h"
#include "engines/game/game_manager.h"

namespace zh {

namespace {

// Events run between the steps of a check; they let queued reports drain.
void DrainEvents(int passes) {
  for (int i = 0; i < passes; ++i) RunPendingEvents();
}

int Comparable(const EvalValue& value) { return value.GetComparable(); }

std::string MoveText(const Move& move) { return move.text.empty() ? move.ToLongText() : move.text; }

bool HasLegalMove(const Position& position) {
  MoveList legal;
  return legal.GenerateLegal(position) > 0;
}

// The engine is given the game's moves up to the cursor: it cannot search a position
// reached through a null move, nor one without a legal move.
bool Searchable(const GameCursor& cursor) {
  for (int ply = 0; ply < cursor.Ply(); ++ply)
    if (const GameMove* move = cursor.GetMove(ply); move == nullptr || move->IsNull()) return false;
  return HasLegalMove(cursor.GetPosition());
}

// " (123456N)", or in thousands from 2^32 nodes on.
std::string NodeText(int64_t nodes) {
  if (nodes < (int64_t{1} << 32)) return " (" + std::to_string(nodes) + "N)";
  return " (" + std::to_string(nodes / 1000) + "kN)";
}

}  // namespace

BlunderCheck::BlunderCheck(GameManager& game, EngineManager& engines, const BlunderCheckParams& params,
                           AnalysisHost& host)
    : game_(game), engines_(engines), params_(params), host_(host) {}

BlunderCheck::~BlunderCheck() = default;

void BlunderCheck::Stop() {
  stopRequested_ = true;
  host_.SetWorkAreaTitle(GetMessageText(msg::M_ANALYSIS_STOPPED));
}

// The move to a position that ends the game is judged by its value as by a searched
// one.
bool BlunderCheck::EndsTheGame(const GameCursor& cursor, Judgement& out) {
  for (int ply = 0; ply < cursor.Ply(); ++ply)
    if (const GameMove* move = cursor.GetMove(ply); move == nullptr || move->IsNull()) return false;
  const Position& position = cursor.GetPosition();
  if (HasLegalMove(position)) return false;
  out.valid = true;
  out.line.value = position.IsInCheck() ? EvalValue{kEvalMate, static_cast<int16_t>(position.IsBlackToMove() ? 1 : -1), 0}
                                        : EvalValue{kEvalCentipawns, 0, 0};
  out.depth = kEndedGameDepth;
  return true;
}

bool BlunderCheck::Search(Judgement& out) {
  out = Judgement{};
  if (EndsTheGame(game_.Cursor(), out)) return !Stopped();
  if (!Searchable(game_.Cursor())) return !Stopped();
  session_->SetGame(game_.Cursor());
  const bool byDepth = params_.doPly;
  session_->SetLevel(byDepth ? params_.plyDepth : params_.time, byDepth, 1);
  SessionResult result = session_->SearchAndWait([this] { return JobShouldStop(stopRequested_, *this); });
  if (!result.HasLine()) {
    // A search that ended without a line passes the position over; a stop, an engine
    // that is gone or one that does not answer ends the walk.
    if (result.end != SearchEnd::kDone) stopRequested_ = true;
    return !Stopped();
  }
  out.valid = true;
  out.line = result.line;
  out.nodes = result.nodes;
  out.depth = result.depth;
  return true;
}

bool BlunderCheck::SearchTwoLines(EvaluatedVariation& lines) {
  session_->SetGame(game_.Cursor());
  const bool byDepth = params_.doPly;
  session_->SetLevel(byDepth ? 2 * params_.plyDepth : 2 * params_.time, byDepth, 2);
  SessionResult result = session_->SearchAndWait([this] { return JobShouldStop(stopRequested_, *this); });
  if (result.end != SearchEnd::kDone) {
    stopRequested_ = true;
    return false;
  }
  lines.ClearLines();
  for (const EvaluatedVariation& line : result.lines) lines.AddLine(EvaluatedLine{line, line.value});
  return lines.LineCount() > 0;
}

bool BlunderCheck::Run(bool& found, const EngineSpec& participant) {
  found = false;
  ChessEngine* engine = engines_.Engine();
  if (engine == nullptr) return true;
  participant_ = &participant;
  EngineSession session(*engine);
  session_ = &session;
  session.Save();
  engineName_.clear();
  engine->GetEngineName(engineName_, false);
  DrainEvents(4);
  // An engine loaded a moment ago may not have told its name yet: the list's record
  // names it.
  if (engineName_.empty()) engineName_ = participant.name;

  // A word that an earlier job left under the board is not this run's (the
  // comparative analysis's loading word is its own and stays).
  if (!comparative_) host_.ClearMessageLine();
  StopTarget* previousTarget = host_.SetStopTarget(this);
  engines_.PauseByUser();
  const bool timeBased = Coach().SetTimeBasedChoice(false);
  game_.analysisRunning = 1;
  GameCursor& cursor = game_.Cursor();
  cursor.Rewind();
  TQGame& game = game_.Game();
  if (params_.eraseAnnos && !comparative_) {
    game.header.annotator.SetName(engineName_);
    game.body.RemoveAnnotations(-1, true);
  }
  const int firstSide = cursor.GetStartRecord().start.position.IsBlackToMove() ? 1 : 0;
  mask_ = BuildPlyMask(params_.side, firstSide, game.header.GetResult());

  largestDrop_ = 0;
  foundAny_ = false;
  unjudged_ = 0;
  CheckLine(0, nullptr);
  if (largestDrop_ > kMedalFall) game.body.ChangeMedals(kMistakeMedal, true);

  Coach().SetTimeBasedChoice(timeBased);
  engines_.ResumeByUser();
  engines_.PauseClock();
  DrainEvents(4);
  session.Restore();
  host_.SetStopTarget(previousTarget);
  engines_.StopEngine();
  host_.ShowIdleLine();
  game_.analysisRunning = 0;
  game_.trainingShown = params_.training ? 1 : 0;
  host_.RefreshViews();
  // The stop's word stays under the board after the job (the comparative analysis
  // says its own at its end).
  if (stopRequested_ && !comparative_)
    host_.ShowStatusLine(GetMessageText(msg::M_ANALYSIS_STOPPED));
  else if (unjudged_ > 0 && !comparative_)
    host_.ShowStatusLine(std::to_string(unjudged_) + " " + GetMessageText(msg::M_BLUNDER_NOT_JUDGED));

  searchCount_ += session.SearchCount();
  engineTime_ += session.EngineTime();
  sessionTime_ += session.SessionTime();
  session_ = nullptr;
  participant_ = nullptr;
  found = foundAny_;
  return stopRequested_;
}

void BlunderCheck::CheckLine(int depth, const Judgement* inherited) {
  GameCursor& cursor = game_.Cursor();
  const int startPly = cursor.Ply();
  while (cursor.Advance()) {
  }
  RunPendingEvents();
  host_.RefreshViews();
  RunPendingEvents();

  const bool checkHere = depth > 0 || params_.mainline;
  Judgement later;
  if (checkHere && !Search(later)) return;

  BookManager* book = session_->Engine().Book;
  bool bookNoted = false;
  while (cursor.Ply() > startPly && !Stopped()) {
    cursor.Back(false);
    const int ply = cursor.Ply();
    GameMove& move = *const_cast<GameMove*>(cursor.GetMove(ply));
    if (ply <= kLastBookPly && book != nullptr && book->HasMoves(cursor.GetPosition())) {
      if (depth == 0 && !bookNoted) {
        AddCommentMark(move, GetMessageText(msg::M_ANALYSIS_BOOK_POSITION));
        bookNoted = true;
      }
      later.valid = false;  // nothing after a book position to compare with
      continue;
    }
    host_.RefreshViews();
    RunPendingEvents();

    // A move is checked when the mask takes it; its position is searched also when it
    // is the position after a checked move.
    const auto masked = [&](int p) { return p >= 0 && p < kMaskPlies && mask_[static_cast<size_t>(p)] != 0; };
    const bool checked = checkHere && masked(ply);
    const bool searched = checkHere && (checked || (ply > startPly && masked(ply - 1)));
    Judgement now;
    if (searched) {
      if (ply == startPly && depth > 0 && inherited != nullptr && inherited->valid)
        now = *inherited;  // the position the line branches from was searched already
      else if (!Search(now))
        break;
    }

    if (params_.variations && !Stopped() && move.variations != nullptr) {
      const int count = cursor.VariationCount(ply);
      for (int i = 0; i < count && !Stopped(); ++i) {
        if (cursor.BeginLine(i) != 0) continue;
        CheckLine(depth + 1, now.valid ? &now : nullptr);
        cursor.EndLine();
        DrainEvents(10);
        host_.RefreshViews();
      }
    }
    if (Stopped()) break;

    if (checked && now.valid && later.valid) Judge(ply, startPly, depth, now, later);
    // A checked move without both values, or whose search stayed too shallow to
    // judge by, is said at the end of the check.
    if (checked && (!now.valid || !later.valid || (now.depth <= 1 && params_.thresh != 0))) ++unjudged_;
    if (!now.valid || now.depth >= 2) later = now;
  }
}

void BlunderCheck::Judge(int ply, int startPly, int depth, const Judgement& now, const Judgement& later) {
  GameCursor& cursor = game_.Cursor();
  GameMove& move = *const_cast<GameMove*>(cursor.GetMove(ply));
  // Scores are white's; the fall is the mover's.
  const bool white = !cursor.GetPosition().IsBlackToMove();
  const int nowScore = Comparable(now.line.value);
  const int fall = (nowScore - Comparable(later.line.value)) * (white ? 1 : -1);
  const Move played = Move::FromGameMove(move);
  const bool otherMove = now.line.Count() == 0 || now.line.Moves()[0].Differs(played);
  const bool marked = params_.thresh == 0 || (fall > params_.thresh && fall * 10 > 3 * std::abs(nowScore) &&
                                              otherMove && now.depth > 1);
  if (!marked) return;
  foundAny_ = true;
  if (depth == 0) largestDrop_ = static_cast<int16_t>(std::clamp(std::max<int>(largestDrop_, fall), 0, 32767));

  if (params_.eraseAnnos && !comparative_) {
    if (fall > kQuestionFall)
      cursor.SetMoveSymbol(ply, fall >= kDoubleQuestionFall && std::abs(nowScore) <= kDecidedBefore ? 4 : 2);
    cursor.SetPositionSymbol(ply, later.line.value.GetSymbolCode());
  }
  const bool lastOfLine = ply + 1 >= cursor.LineEnd();
  const bool laterIsMate = later.line.value.kind == kEvalMate;
  if (params_.training && fall > kQuestionFall && (std::abs(nowScore) < kTrainingOpen || laterIsMate) &&
      !lastOfLine) {
    WriteTrainingQuestion();
    return;  // nothing else for this move
  }
  if (params_.text || ply == startPly)
    WriteComment(move, ply == startPly, now, later);
  else
    WriteVariation(ply, now, later);
}

bool BlunderCheck::WriteTrainingQuestion() {
  GameCursor& cursor = game_.Cursor();
  cursor.Forward();
  EvaluatedVariation lines;
  const bool answered = SearchTwoLines(lines);
  cursor.Back(false);
  if (!answered || lines.CountNearBest(kTrainingNear, kTrainingNear) != 1) return false;
  const Variation& best = lines.LineAt(0).line;
  if (best.Count() == 0) return false;
  return AttachMoveQuestion(cursor, MoveCode(best.Moves()[0]), 1, kMoveQuestionTime, kMoveQuestionTries);
}

void BlunderCheck::WriteComment(GameMove& move, bool firstOfLine, const Judgement& now, const Judgement& later) {
  std::string text = later.line.value.ToText() + "  ";
  const Variation& line = now.line;
  // The check's words on the engine's line that begins with the same move stand after
  // this move already (a run after a stop): they are not written a second time.
  if (!comparative_ && line.Count() > 0 &&
      CommentAfter(move).find("  " + MoveText(line.Moves()[0]) + " ") != std::string::npos)
    return;
  if (params_.writeFullVar && (!firstOfLine || params_.text)) {
    for (int i = 0; i < line.Count(); ++i) text += MoveText(line.Moves()[i]) + " ";
  } else if (line.Count() > 0) {
    text += MoveText(line.Moves()[0]) + " ";
  }
  text += " " + now.line.value.ToText();
  // A check run again after a stop passes the moves the first one wrote on: the same
  // words are not written twice. In the comparative analysis each engine writes its
  // own, as these words do not name the engine.
  if (comparative_)
    AddComment(move, text, true, 0);
  else
    AddCommentMark(move, text);
}

std::string BlunderCheck::VariationLabel(const Judgement& now, const Judgement& later) const {
  std::string text = comparative_ ? std::string() : later.line.value.ToText() + " ";
  text += engineName_ + ":";
  if (comparative_ && params_.writeNodes) text += NodeText(now.nodes);
  return text;
}

int BlunderCheck::EngineLineAt(int ply, const Move& first, int& same) const {
  same = -1;
  const GameMove* holder = game_.Cursor().GetVariationsAt(ply);
  if (holder == nullptr || holder->variations == nullptr) return -1;
  const std::string label = engineName_ + ":";
  int any = -1;
  for (int v = 0; v < holder->variations->Count(); ++v) {
    const MoveLine& written = *holder->variations->GetLine(v);
    if (written.Count() == 0) continue;
    const GameMove& m = *written.GetMove(0);
    if (m.annotations == nullptr || m.annotations->GetTextBefore(kAllLanguages).find(label) == std::string::npos)
      continue;
    if (any < 0) any = v;
    if (same < 0 && m.from == first.from && m.to == first.to && (first.promotion < 2 || m.promotion == first.promotion))
      same = v;
  }
  return any;
}

void BlunderCheck::WriteVariation(int ply, const Judgement& now, const Judgement& later) {
  GameCursor& cursor = game_.Cursor();
  const Variation& engineLine = now.line;
  // A line that this engine began with the same move at this move before (a run after
  // a stop, or the same games again) is not written a second time, whatever its tail:
  // a search by time seldom ends the same way twice.
  if (engineLine.Count() > 0) {
    int same = -1;
    const int written = EngineLineAt(ply, engineLine.Moves()[0], same);
    if (same >= 0) return;
    // In the comparative analysis each engine has one line at a move: a run again
    // whose search begins otherwise puts its line in the place of the earlier one.
    if (comparative_ && written >= 0 && cursor.Ply() == ply) {
      if (cursor.BeginLine(written) != 0) return;
      cursor.DeleteVariation(false);
    }
  }
  if (cursor.BeginNewLine() != 0) {
    ErrorBox(GetMessageText(msg::M_BLUNDER_BEGIN_LINE));
    return;
  }
  const Variation& line = now.line;
  const int count = params_.writeFullVar ? line.Count() : std::min(line.Count(), 1);
  for (int i = 0; i < count; ++i) {
    const Move& m = line.Moves()[i];
    if (cursor.AddMove(m.from, m.to, m.promotion, 2) != 0) break;
  }
  if (cursor.LineEnd() > ply) {
    GameMove& first = *const_cast<GameMove*>(cursor.GetMove(ply));
    AddComment(first, VariationLabel(now, later), false, 0);
    AnnotationSet* annotations = GetAnnotations(first);
    annotations->SetColour(participant_ != nullptr ? participant_->color : 0);
    EvalValue value = now.line.value;
    value.extra = now.depth;  // the depth the value was searched to goes with it
    annotations->SetEngineEval(value);
    if (!comparative_) cursor.SetPositionSymbol(ply, now.line.value.GetSymbolCode());
  }
  cursor.EndLine();
}

bool BlunderCheck::RunComparative(bool& found) {
  found = false;
  comparative_ = true;
  stopRequested_ = false;
  host_.ClearMessageLine();
  TQGame& game = game_.Game();
  if (params_.eraseAnnos) {
    game_.Cursor().Rewind();
    game.body.RemoveAnnotations(-1, true);
  }
  EngineTable& table = engines_.Table();
  ChessEngine* engine = engines_.Engine();
  const size_t count = std::min<size_t>(params_.nEngines, params_.engines.size());
  int analysed = 0;
  for (size_t i = 0; i < count && !Stopped() && engine != nullptr; ++i) {
    const EngineSpec& participant = params_.engines[i];
    UnloadAllEngines(table, &engines_.Pool());
    const std::filesystem::path module(participant.path);
    const std::string path =
        module.is_absolute() ? participant.path : (std::filesystem::path(engines_.EnginesFolder()) / module).string();
    host_.ShowStatusLine(GetMessageText(msg::M_COMPARATIVE_LOAD) + participant.name);

    const int32_t defaultHash = table.DefaultHashKb();
    table.SetDefaultHashKb(participant.hash);
    int32_t error = 0;
    const int index = table.LoadEngine(engines_.Window(), path, error);
    table.SetDefaultHashKb(defaultHash);
    if (index < 0) {
      EngineTable::ReportLoadStatus(error);
      continue;
    }
    EngineInstance* instance = table.GetInstance(index);
    if (instance == nullptr) continue;
    WaitForEnginesReady(table, instance->Id());
    if (table.HasHostGone(instance->Id())) continue;
    engine->AttachEngine(instance);
    participant.SendParams(*instance);

    bool foundHere = false;
    Run(foundHere, participant);
    ++analysed;
    found = found || foundHere;
  }
  // The last word says what was done: the run writes into the game in memory and
  // replaces no stored game.
  host_.ShowStatusLine(GetMessageText(stopRequested_ ? msg::M_COMPARATIVE_STOPPED : msg::M_COMPARATIVE_DONE) + " " +
                       std::to_string(analysed));
  game_.engineSetupChanged = 1;
  comparative_ = false;
  return stopRequested_;
}

bool RunBlunderCheckJob(GameManager& game, EngineManager& engines, const BlunderCheckParams& params,
                        AnalysisHost& host) {
  if (!BeginProcess(GetMessageTextPlain(msg::M_BLUNDER_CHECK_TITLE))) return false;
  BlunderCheck check(game, engines, params, host);
  bool found = false;
  check.Run(found, EngineSpec());
  EndProcess();
  return true;
}

bool RunComparativeJob(GameManager& game, EngineManager& engines, const BlunderCheckParams& params,
                       AnalysisHost& host) {
  if (!BeginProcess(GetMessageTextPlain(msg::M_COMPARATIVE_TITLE))) return false;
  BlunderCheck check(game, engines, params, host);
  bool found = false;
  check.RunComparative(found);
  EndProcess();
  return true;
}

}  // namespace zh
