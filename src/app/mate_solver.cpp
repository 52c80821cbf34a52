#include "app/mate_solver.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "shell/message_ids.h"
#include "shell/shell_hooks.h"
#include "core/rules/movelist.h"
#include "core/rules/position.h"
#include "core/rules/variation.h"
#include "core/toolbox/code_pages.h"
#include "database/game/annotation_set.h"
#include "database/game/game_cursor.h"
#include "database/game/move_tree.h"
#include "engines/chess_engine.h"
#include "engines/engine_instance.h"
#include "engines/engine_lending.h"
#include "engines/engine_manager.h"
#include "engines/engine_wait.h"

namespace zh {

namespace {

// AddMove's mode that follows an existing variation or opens a new one.
constexpr int kEnterOrBranch = 1;
// The language slot of the texts the run attaches.
constexpr int kRunLanguage = 7;
// "…" as the stored code page's 0x85 reads in memory.
constexpr const char* kEllipsis = "\xE2\x80\xA6";

// The level of a run: depth 3, the mate depth, the problem kind, the mate engine's
// slot, no book, permanent brain, validation.
SearchParams RunLevel(int type, int depth) {
  SearchParams p;
  p.SearchDepth = 3;
  p.MateDepth = static_cast<int16_t>(std::max(depth, 1));
  p.SearchType = type;
  p.EngineType = kMateSlot;
  p.PositionSlot = kNoSlot;
  p.BookOn = 0;
  p.PermBrain = 1;
  p.Validation = 1;
  return p;
}

bool IsMateLine(const EvaluatedVariation& line) {
  return line.Count() > 0 && line.value.kind == kEvalMate && line.value.value != 0;
}

}  // namespace

bool SameMateMove(const Move& a, const Move& b) {
  // The kind byte follows from the squares in one position, so squares and the
  // promotion piece decide.
  return a.Equals(b);
}

MateSolver::MateSolver(ChessEngine* engine, std::function<void()> refresh)
    : engine_(engine), refresh_(std::move(refresh)) {
  if (engine_ == nullptr && EngineManager::Current() != nullptr) engine_ = EngineManager::Current()->Engine();
}

MateSolver::~MateSolver() = default;

int32_t MateSolver::OnStop(std::intptr_t) {
  stop_ = true;
  if (engine_ != nullptr) engine_->StopSearch();
  return 0;
}

int32_t MateSolver::OnResult(std::intptr_t) {
  resultArrived_ = true;
  return 0;
}

void MateSolver::Refresh() {
  if (refresh_) refresh_();
}

void MateSolver::Run(GameCursor& cursor, int type, int depth) {
  if (!BeginProcess(GetMessageText(msg::M_MATE_SEARCH))) return;
  stop_ = false;
  cursor_ = &cursor;
  ChessEngine* engine = engine_;
  const bool hasMateEngine = engine != nullptr && engine->Slots[kMateSlot] != nullptr;
  // The side to move is checked before anything changes: a refused run leaves the
  // game as it was.
  const bool blackToMove = cursor.GetPosition().IsBlackToMove();
  if (hasMateEngine && type == kWhiteProblem && blackToMove) {
    ErrorBox(GetMessageText(msg::M_WHITE_TO_MOVE_ONLY));
  } else if (hasMateEngine && type == kBlackProblem && !blackToMove) {
    ErrorBox(GetMessageText(msg::M_BLACK_TO_MOVE_ONLY));
  } else if (hasMateEngine) {
    GameWindowHost& host = GameHost();
    const CallbackLink oldStop = host.SearchStopLink();
    host.SetSearchStopLink(CallbackLink::Bind<MateSolver, &MateSolver::OnStop>(this));
    // The job's stop ends the whole run, not only the search under way: a stopped
    // search still reports its end, and the defences would search on.
    if (setJobStopLink_) setJobStopLink_(CallbackLink::Bind<MateSolver, &MateSolver::OnStop>(this));
    formatter_ = std::make_unique<NotationFormatter>();
    formatter_->SetStart(cursor.GetStartRecord());

    const SearchParams savedParams = engine->Params;
    engine->CancelSearch();
    // The run's searches are its own: the game's views that follow its moves (and the
    // notation's timer, which may fire in the middle of a search on a busy machine)
    // neither cancel nor restart them.
    ++gJobsHoldingEngine;
    engine->SetSearchParams(RunLevel(type, depth));
    const CallbackLink oldResult = engine->MoveReadyLink;
    const CallbackLink oldResign = engine->ResignLink;
    const CallbackLink oldDrawOffer = engine->DrawOfferLink;
    engine->MoveReadyLink = CallbackLink::Bind<MateSolver, &MateSolver::OnResult>(this);
    engine->ResignLink.Clear();
    engine->DrawOfferLink.Clear();
    cursor.DeleteRemainder();
    Refresh();
    bestLength_ = 0;
    startPly_ = cursor.Ply();

    switch (type) {
      case kDirectMate:
        SolveAttack(depth, 1, {});
        break;
      case kWhiteProblem:
        SolveWhiteProblem(depth + 1, 2, {});
        break;
      case kBlackProblem:
        InsertEngineLines();
        break;
      default:
        break;
    }

    cursor.GoToPly(startPly_);
    Refresh();
    --gJobsHoldingEngine;
    engine->CancelSearch();
    engine->MoveReadyLink = oldResult;
    engine->ResignLink = oldResign;
    engine->DrawOfferLink = oldDrawOffer;
    engine->Params = savedParams;
    host.SetSearchStopLink(oldStop);
    if (setJobStopLink_) setJobStopLink_(CallbackLink());
    formatter_.reset();
  }
  cursor_ = nullptr;
  EndProcess();
}

void MateSolver::WaitForResult() {
  EngineInstance* active = engine_->GetActiveInstance();
  const int32_t watched = active != nullptr ? active->Id() : 0;
  // A search cancelled from elsewhere ends without clearing Searching and brings no
  // result: the cancel ends the wait as a stop does.
  const auto idle = [&] { return (!engine_->Searching && !engine_->Verifying) || engine_->Cancelled; };
  // Bounded by the engine: its end, or its host's, ends the wait.
  const WaitEnd end =
      WaitUntil([&] { return resultArrived_ || stop_ || idle(); }, std::numeric_limits<uint64_t>::max(), watched);
  if (!resultArrived_ && (end != WaitEnd::kMet || idle())) {
    stop_ = true;
    engine_->StopSearch();
  }
}

bool MateSolver::SearchLines(std::vector<EvaluatedVariation>& lines) {
  lines.clear();
  if (stop_) return false;
  resultArrived_ = false;
  engine_->SetGame(*cursor_);
  if (!engine_->StartSearch()) {
    stop_ = true;
    return false;
  }
  WaitForResult();
  if (!resultArrived_) return false;
  engine_->GetEvaluatedLines(lines);
  std::erase_if(lines, [](const EvaluatedVariation& line) { return !IsMateLine(line); });
  return true;
}

void MateSolver::EnterMove(const Move& move) {
  cursor_->AddMove(move.from, move.to, move.promotion, kEnterOrBranch);
}

void MateSolver::InsertEngineLines() {
  std::vector<EvaluatedVariation> lines;
  if (SearchLines(lines)) {
    for (const EvaluatedVariation& line : lines) {
      for (int i = 0; i < line.Count(); ++i) EnterMove(line.Moves()[i]);
      cursor_->GoToPly(startPly_);
    }
  }
  Refresh();
}

bool MateSolver::SolveAttack(int maxLength, int level, const MoveSet& excluded) {
  (void)maxLength;
  std::vector<EvaluatedVariation> lines;
  if (!SearchLines(lines) || lines.empty()) return false;
  const int s = lines[0].value.value;
  const int length = 2 * std::abs(s) - 1;
  if (level == 1) {
    bestLength_ = static_cast<int16_t>(length);
  } else if (length + level < bestLength_) {
    return true;
  }
  for (const Move& move : excluded)
    if (SameMateMove(lines[0].Moves()[0], move)) return true;

  bool flag = false;
  for (const EvaluatedVariation& line : lines) {
    if (flag || stop_) break;
    const int ply = cursor_->Ply();
    EnterMove(line.Moves()[0]);
    if (cursor_->Ply() == ply) continue;
    if (length > 1) {
      Refresh();
      flag = SolveDefences(length, level + 1);
    } else {
      flag = level < bestLength_;
    }
    cursor_->Back(true);
  }
  Refresh();
  return flag;
}

bool MateSolver::SolveWhiteProblem(int length, int level, const MoveSet& excluded) {
  (void)length;
  std::vector<EvaluatedVariation> lines;
  if (!SearchLines(lines) || lines.empty()) return false;
  const int s = lines[0].value.value;
  const int e = -2 * s;
  if (level <= 2) {
    bestLength_ = static_cast<int16_t>(e);
  } else if ((e - 2) + level < bestLength_) {
    return true;
  }
  for (const Move& move : excluded)
    if (SameMateMove(lines[0].Moves()[0], move)) return true;
  const auto b = static_cast<int16_t>(-2 * s - 2);

  bool flag = false;
  for (const EvaluatedVariation& line : lines) {
    if (flag || stop_) break;
    const int ply = cursor_->Ply();
    EnterMove(line.Moves()[0]);
    if (cursor_->Ply() == ply) continue;
    if (b < 0) {
      flag = level < bestLength_;
    } else {
      Refresh();
      flag = SolveWhiteDefences(b, level + 1);
    }
    cursor_->Back(true);
  }
  Refresh();
  return flag;
}

bool MateSolver::SolveDefences(int length, int level) { return DefenceStep(length, level, false); }

bool MateSolver::SolveWhiteDefences(int length, int level) { return DefenceStep(length, level, true); }

bool MateSolver::DefenceStep(int length, int level, bool whiteProblem) {
  if (!whiteProblem) EvaluateForDefences(length);
  MoveList defences;
  defences.GenerateLegal(Position::FromCursor(*cursor_));
  bool result = true;
  MoveSet answered;
  for (const MoveCode& code : defences) {
    if (stop_) break;
    const int ply = cursor_->Ply();
    const int depthBefore = cursor_->Lines().Count();
    if (cursor_->AddMove(code.from, code.to, code.promotion, kEnterOrBranch) != 0) continue;
    Refresh();
    bool pruned;
    if (whiteProblem && level < bestLength_ && cursor_->GetPosition().IsCheckmate()) {
      pruned = true;
    } else {
      pruned = whiteProblem ? SolveWhiteProblem(length, level + 1, answered)
                            : SolveAttack(length, level + 1, answered);
    }
    if (pruned) {
      if (cursor_->Lines().Count() == depthBefore) {
        cursor_->Back(true);
        cursor_->DeleteRemainder();
      } else {
        cursor_->DeleteVariation(false);
      }
    } else {
      result = false;
      if (cursor_->Ply() != ply) {
        const GameMove* reply = cursor_->GetMove(cursor_->Ply());
        if (reply != nullptr && !reply->IsEmpty()) answered.push_back(Move::FromGameMove(*reply));
      }
      cursor_->Back(true);
    }
  }
  Refresh();
  return result;
}

void MateSolver::EvaluateForDefences(int length) {
  const Position position = Position::FromCursor(*cursor_);
  if (position.IsInCheck() || stop_) return;
  engine_->Params.MateDepth = static_cast<int16_t>(length - 2);
  engine_->SetPosition(position);
  resultArrived_ = false;
  if (!engine_->StartSearch()) return;
  WaitForResult();
  engine_->Params.MateDepth = bestLength_;
  if (!resultArrived_) return;
  Variation line;
  EvalValue score;
  if (!engine_->GetMainLine(line) || line.Count() == 0 || !engine_->GetScore(score)) return;
  GameMove* led = const_cast<GameMove*>(cursor_->GetMove(cursor_->Ply() - 1));
  if (led == nullptr || led->IsEmpty()) return;
  const Move answer = line.Moves()[0];
  // The move in letters: the notes of a run are read in any font.
  std::string move = formatter_->FormatMoveString(position, GameMove::FromMove(answer), cursor_->Ply()).Bytes();
  FoldAccents(move);
  const std::string text = std::string(kEllipsis) + move + " (" + score.ToText() + ")";
  GetAnnotations(*led)->SetTextAfter(text, 0, kRunLanguage);
}

}  // namespace zh
