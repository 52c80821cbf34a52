/*
 * Goes through a database game by game and turns decided games into mate exercises. MakePosition
 * does the work on the one game held by the game manager, and its cursor is the shared state:
 * Search looks at the position where the cursor stands, so moving the cursor, cutting moves and
 * searching must keep their order. The mating line is played into the game first, since the
 * questions hang on its moves, and Store then appends that same game to the output. A game that
 * fails a step is dropped and the run goes on.
 */
#include "analysis/training/mate_training_generator.h"

#include <algorithm>
#include <memory>
#include <system_error>

#include "analysis/jobs/engine_session.h"
#include "analysis/training/mate_questions.h"
#include "analysis/training/training_question.h"
#include "shell/message_ids.h"
#include "core/rules/board.h"
#include "core/services.h"
#include "core/toolbox/user_folder.h"
#include "database/database.h"
#include "database/database_manager.h"
#include "database/file_database.h"
#include "database/game/annotation_set.h"
#include "database/game/game_body.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "database/game/move_tree.h"
#include "engines/engine_manager.h"
#include "engines/engine_query.h"
#include "engines/game/game_manager.h"

namespace zh {
namespace {

constexpr int kDrawResult = 1;
// What GameManager::LoadGame answers for a loaded game.
constexpr int kLoaded = 0;

// Line i of a search answer: the evaluated lines, or the main line of a one-line answer.
EvaluatedLine LineOf(EvaluatedVariation& result, int i) {
  // An index past the last line gives an empty line without a value, so callers test the move
  // count before taking a move.
  if (result.LineCount() > 0) return i < result.LineCount() ? result.LineAt(i) : EvaluatedLine{Variation(), EvalValue{kEvalNone, 0, 0}};
  if (i > 0) return EvaluatedLine{Variation(), EvalValue{kEvalNone, 0, 0}};
  EvaluatedLine line;
  line.line = result;
  line.value = result.value;
  return line;
}

// The search answer with its lines as evaluated lines, whatever its form.
EvaluatedVariation AsLines(EvaluatedVariation& result) {
  // The answer has at least one line either way, so LineAt(0) can be read, though that line may
  // hold no moves.
  if (result.LineCount() > 0) return result;
  EvaluatedVariation lines;
  lines.AddLine(LineOf(result, 0));
  lines.AssignLine(lines.LineAt(0));
  return lines;
}

GameMove* MoveAt(GameCursor& cursor, int ply) {
  // The cursor hands out its moves read-only; the move is the game's own entry.
  return const_cast<GameMove*>(cursor.GetMove(ply));
}

// Ply counts moves from 0, so the move just played is at Ply() - 1. Ownership passes from the item
// to its holder and on to the move's annotations; when there is no move at `ply`, the item is
// destroyed here.
void Attach(GameCursor& cursor, int ply, std::unique_ptr<MoveInputItem> item) {
  GameMove* move = MoveAt(cursor, ply);
  if (move == nullptr || move->IsEmpty()) return;
  auto holder = std::make_unique<TrainingHolder>();
  holder->SetItem(std::move(item));
  GetAnnotations(*move)->SetTraining(std::move(holder));
}

std::string Names(const TQGame& game) { return game.header.white.FullName() + "-" + game.header.black.FullName(); }

}  // namespace

// For n = 4 the depth runs 7, 6, 5 and so on down to 1 at h = 6. For n = 2 the floor of 6 - h wins
// and gives 6, 5, 4.
int MateTrainingGenerator::LineDepth(int n, int h) {
  // The mate's length is the engine's word: a search is never asked deeper than a level.
  return std::clamp(std::max(kProbeDepth - 1 - h, 2 * n - 1 - h), 1, int{EngineManager::kMaxLevel});
}

MateTrainingGenerator::MateTrainingGenerator(GameManager& game, EngineManager& engines, DatabaseManager& databases)
    : game_(game), engines_(engines), databases_(databases) {
  search_ = [](const GameCursor& cursor, int depth, int lines, EvaluatedVariation& result) {
    EngineProbe probe;
    return probe.ProbeGame(cursor, static_cast<int16_t>(depth), static_cast<int16_t>(lines), result);
  };
}

std::filesystem::path MateTrainingGenerator::OutputPath() { return UserConfigFolder() / "mate0"; }

bool MateTrainingGenerator::Search(int depth, int lines, EvaluatedVariation& result) {
  // Cleared first, so that a failed search cannot leave the lines of the one before.
  result = EvaluatedVariation();
  return search_(game_.Cursor(), depth < 1 ? 1 : depth, lines, result);
}

// Once the process has begun, the stop, a refused number dialog and an empty database all run down
// to Restore and EndProcess. An early return in between would leave the engine session and the
// process open.
int MateTrainingGenerator::Run(Database& source) {
  if (!BeginProcess(GetMessageTextPlain(msg::M_MATE_TRAINING_TITLE))) return 0;
  std::unique_ptr<EngineSession> links;
  if (ChessEngine* engine = engines_.Engine()) {
    links = std::make_unique<EngineSession>(*engine);
    links->Save();
  }
  const int count = source.GetCount();
  int32_t first = 1;
  if (count > 0 && AskNumber(GetMessageTextPlain(msg::M_ASK_START_GAME), first, 1, count)) {
    // Starting at game 41 of 100 gives a bar of 60 steps, with game 41 as step 1.
    OpenFeedback(count - first + 1, false);
    // The bar counts the games gone through. The dialog's Stop is the job's stop
    // request; its own flag may still hold an earlier job's Stop.
    for (int g = first; g <= count; ++g) {
      if (ProcessShouldStop()) break;
      MakePosition(source, g);
      StepFeedback(g - first + 1);
    }
    CloseFeedback();
  }
  if (links) links->Restore();
  EndProcess();
  return 1;
}

bool MateTrainingGenerator::MakePosition(Database& source, int number) {
  if (source.GetItemKind(number) != kGameItem) return false;
  GameHeader header;
  if (source.ReadHeader(number, header) != 0) return false;
  if (header.GetResult() == kDrawResult) {
    DumpText("DRAW: " + std::to_string(number));
    return false;
  }
  if (game_.LoadGame(&source, number, 0, false) != kLoaded) {
    DumpText("LOAD FAILED: " + std::to_string(number));
    return false;
  }
  GameCursor& cursor = game_.Cursor();
  TQGame& game = *cursor.Game();
  game.body.RemoveAnnotations(-1, true);
  cursor.GoToPly(cursor.LineEnd());
  const GameMove* lastMove = cursor.LastMove();
  if (lastMove == nullptr || lastMove->IsEmpty()) return false;
  // Copied by value, because the cuts below delete the move that lastMove points to.
  const Move kept = Move::FromSquares(lastMove->from, lastMove->to,
                                      (lastMove->kind & kPromotion) ? lastMove->promotion : 0);
  cursor.Back(false);
  cursor.DeleteMovesBefore();
  // The game now has no moves and starts at the position before its last one. If that move was
  // checkmate, the search finds a mate in 1 here.
  cursor.DeleteRemainder();

  EvaluatedVariation result;
  if (!Search(kProbeDepth, 1, result)) {
    DumpText("NO ANSWER: " + std::to_string(number));
    return false;
  }
  EvaluatedLine main = LineOf(result, 0);
  // A mismatch is only logged; the game is still tried.
  if (main.value.GetOutlook() != header.GetResult())
    DumpText("UNLIKELY RESULT: " + std::to_string(number) + " " + Names(game));
  if (main.value.kind != kEvalMate) {
    DumpText("NO MATE: " + std::to_string(number) + " " + main.value.ToText());
    return false;
  }
  if (main.value.GetComparableFor(cursor.GetPosition().IsBlackToMove()) < 0) {
    // The side to move is the one mated: the mate starts after the game's last move.
    cursor.AddMove(kept.from, kept.to, kept.promotion, 2);
    // Cutting again makes the position after the kept move the new start, so that ply 0 is the
    // first move of the mating side.
    cursor.DeleteMovesBefore();
    DumpText("SIDE TO MOVE GETS MATED");
    if (!Search(kProbeDepth, 1, result)) return false;
    main = LineOf(result, 0);
    if (main.value.kind != kEvalMate || main.value.GetComparableFor(cursor.GetPosition().IsBlackToMove()) < 0) {
      DumpText("NO MATE: " + std::to_string(number) + " " + main.value.ToText());
      return false;
    }
  }
  const Position start = cursor.GetPosition();
  const bool blackToMove = start.IsBlackToMove();
  const int n = MateMovesFor(main.value, blackToMove);
  if (n <= 0 || main.line.Count() == 0) return false;
  Move solution = main.line.At(0);
  solution.Complete(start.board);
  // A copy, because `start` is needed unchanged further down to look up the solution's piece.
  Position afterSolution = start;
  afterSolution.MakeMoveSquares(solution.from, solution.to, (solution.kind & kPromotion) ? solution.promotion : 0);
  const bool givesCheck = afterSolution.IsInCheck();
  DumpText("MATE in " + std::to_string(n) + " " + solution.ToLongText() + " " + std::to_string(givesCheck ? 1 : 0));

  // The mating line, all its 2n - 1 plies: the last search's line 0 brings the mate.
  // Each search reaches at least to the mate: 6 - h plies leave the mating move of a
  // mate in 4 beyond the horizon of every attacking move.
  for (int h = 0; h < 2 * n - 1; ++h) {
    // Leaving the loop early is no verdict yet: the checkmate test after it rejects any line that
    // was not played to its end.
    if (!Search(LineDepth(n, h), kLineLines, result)) break;
    EvaluatedVariation lines = AsLines(result);
    const EvaluatedLine& best = lines.LineAt(0);
    if (best.line.Count() == 0) break;
    const Move& m = best.line.Moves()[0];
    if (cursor.AddMove(m.from, m.to, (m.kind & kPromotion) ? m.promotion : 0, 2) != 0) break;
    // Odd plies are the defender's: a mate in 3 has plies 0 to 4, with continuation questions on 1
    // and 3, and a mate in 1 has none.
    if (h & 1) {
      Move played = m;
      Attach(cursor, cursor.Ply() - 1, BuildContinueQuestion(played, lines));
    }
  }
  const Position end = cursor.GetPosition();
  const GameMove* mating = cursor.LastMove();
  if (!end.IsCheckmate() || mating == nullptr || mating->IsEmpty()) {
    DumpText("NO MATE ON THE BOARD: " + std::to_string(number));
    return false;
  }
  const int matingSquare = mating->to;
  // Read from the final board, so a pawn that mates by promoting counts as the piece it became.
  const int matingPiece = end.board[matingSquare];

  // Back to the start, since the next search must see the position the question is asked about.
  // The moves stay in the game, and the question is attached to the first of them.
  cursor.GoToPly(0);
  if (!Search(kProbeDepth, kStartLines, result)) return false;
  EvaluatedVariation startLines = AsLines(result);
  // The kind comes from the board before the move, so a promoting solution is hinted at as a pawn
  // move. No question comes back when a second move mates as fast.
  auto question = BuildMateQuestion(n, givesCheck, start.board[solution.from] & 7, startLines, blackToMove);
  if (!question) {
    DumpText("CANCEL");
    return false;
  }
  AddMatingSquareHint(*question, matingSquare);
  Attach(cursor, 0, std::move(question));
  return Store(MateAnnotator(n, givesCheck, matingPiece, matingSquare));
}

bool MateTrainingGenerator::Store(const std::string& annotator) {
  const std::filesystem::path path = OutputPath();
  std::error_code ec;
  // The error code is not read: if the folder cannot be made, the failed open below reports it.
  std::filesystem::create_directories(path.parent_path(), ec);
  TQFileDatabase* output = databases_.Open(path.string(), DatabaseManager::kHeaderSet);
  if (output == nullptr) {
    // Not there yet: the header set is made once, then opened as always.
    if (auto factory = DatabaseManager::DefaultFactory(DatabaseManager::kHeaderSet)) factory(path.string(), true);
    output = databases_.Open(path.string(), DatabaseManager::kHeaderSet);
  }
  if (output == nullptr) {
    DumpText("CANNOT OPEN " + path.string());
    return false;
  }
  TQGame& game = *game_.Cursor().Game();
  game.header.annotator.SetName(annotator);
  game.header.SetEco(0);
  // The result is kept so that the database is released whether or not the append worked. Run does
  // not reset the stored count, so it adds up over several runs.
  const bool appended = output->AppendGame(game) == 0;
  databases_.Release(output);
  if (appended) ++stored_;
  return appended;
}

}  // namespace zh
