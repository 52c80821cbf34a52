// The controller's handling of each engine move: game ends by engine decisions and
// endgame knowledge, time hand-over and pondering, comments on unexpected moves,
// search-depth statistics, the critical position and the material watch.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "shell/message_ids.h"
#include "core/rules/notation.h"
#include "core/services.h"
#include "core/toolbox/file_fault.h"
#include "core/toolbox/user_folder.h"
#include "database/database.h"
#include "database/game/annotation_set.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "database/game/move_tree.h"
#include "database/storage/file_fault_text.h"
#include "engines/chess_engine.h"
#include "engines/engine_manager.h"
#include "engines/engine_pool.h"
#include "engines/engine_wait.h"
#include "engines/game/byte_guard.h"
#include "engines/game/game_manager.h"
#include "engines/tournament/tournament_controller.h"

namespace zh {

namespace {

constexpr uint32_t kStopPauseMs = 200;
constexpr int32_t kSwingFloor = 30;       // a swing must exceed this
constexpr int32_t kSwingScoreBound = 200;  // and one of its scores must lie below this
constexpr int kCriticalGap = 14;           // plies between swings that mark the earlier one
constexpr int kPliesAfterBook = 2;         // plies after the book that count nothing
constexpr uint32_t kCriticalPosValue = 2;
constexpr int kMaxOpeningPlies = 600;

ChessEngine* EngineAt(EngineManager* manager, int index) {
  return manager ? manager->Pool().GetSession(index) : nullptr;
}

}  // namespace

// Gives the wait limit in milliseconds for one move. With Time 12000 and Moves 40 it is 12000 / 40
// * 150 = 45000. The division comes first and drops its remainder, so Time 100 over 40 moves gives
// 2 * 150 = 300. Products are formed in 64 bits, so large times don't overflow.
int64_t DeviceMoveTimeoutMs(const TimePeriod& period) {
  int64_t ms;
  if (period.Moves == TimeControl::kRestOfGame)
    ms = int64_t{period.Time} * 5;
  else if (period.Moves <= 1)
    ms = int64_t{period.Time} * 300;
  else
    ms = int64_t{period.Time} / period.Moves * 150;
  // Both per-move modes lengthen the limit, the deducting one too: a TimePerMove of 50 adds 10000
  // ms.
  if (period.ControlType == TimeControl::kModeAddIncrement || period.ControlType == TimeControl::kModeDeductIncrement)
    ms += int64_t{period.TimePerMove} * 200;
  return ms;
}

// Turns a score from White's side into a result: 400 is a win for White, -400 one for Black,
// exactly 0 a draw. Scores between, such as 399 or -1, decide nothing.
int DeviceTimeoutResult(int32_t whiteScore) {
  if (whiteScore >= 400) return kWhiteWon;
  if (whiteScore <= -400) return kBlackWon;
  if (whiteScore == 0) return kDraw;
  return kNoResult;
}

// Collects what NoteMove needs from the engine that has just moved. hasScore is set only for a
// real score, so a kEvalNone value can't enter the swing comparison as if it were a number.
MoverReport TournamentController::ReportOf(const ChessEngine& engine, int ply) {
  MoverReport report;
  report.fromBook = engine.BookMove;
  report.depth = engine.DepthKept;
  EvalValue score;
  if (engine.GetScore(score) && score.kind != kEvalNone) {
    report.hasScore = true;
    report.score = score.GetComparable();
  }
  report.expected = engine.ExpectedMove;
  report.moveTime = engine.Clock.GetMoveTime(ply);
  return report;
}

void TournamentController::BindEngineLinks(ChessEngine* white, ChessEngine* black) {
  linked_[0] = white;
  // One engine may play both sides. Binding it twice would save the controller's own links as the
  // old ones, and RestoreEngineLinks would then put those back.
  linked_[1] = black != white ? black : nullptr;
  for (int k = 0; k < 2; ++k) {
    ChessEngine* engine = linked_[k];
    if (!engine) continue;
    // The old links must be read before they are replaced. For the same reason, call
    // RestoreEngineLinks before binding the same engines again.
    savedDraw_[k] = engine->DrawOfferLink;
    savedResign_[k] = engine->ResignLink;
    engine->DrawOfferLink = CallbackLink::Bind<TournamentController, &TournamentController::OnEngineOffersDraw>(this);
    engine->ResignLink = CallbackLink::Bind<TournamentController, &TournamentController::OnEngineResigns>(this);
    engine->CancelSearch();
    ++linkBindings;
  }
}

// Undoes BindEngineLinks and also switches pondering off. Clearing linked_ makes a second call do
// nothing.
void TournamentController::RestoreEngineLinks() {
  for (int k = 0; k < 2; ++k) {
    ChessEngine* engine = linked_[k];
    if (!engine) continue;
    engine->DrawOfferLink = savedDraw_[k];
    engine->ResignLink = savedResign_[k];
    engine->Params.PermBrain = 0;
    linked_[k] = nullptr;
  }
}

// Clears what NoteMove gathers over one game. The ply of -1 means no swing yet, and
// MarkCriticalPosition ignores it.
void TournamentController::ResetMoveNotes() {
  expected_ = Move{};
  largestSwing_ = 0;
  swingPly_ = -1;
  havePrevScore_ = false;
  prevScore_ = 0;
  notedTime_ = 0;
  depthSum_[0] = depthSum_[1] = 0;
  depthCount_[0] = depthCount_[1] = 0;
}

int32_t TournamentController::OnEngineResigns(std::intptr_t) {
  // The side to move is taken as the one that resigns, so with Black to move White wins.
  if (game_) result_ = game_->IsBlackToMove() ? kWhiteWon : kBlackWon;
  return 1;
}

// Puts the offer to the engine whose turn it is and sets a draw only if that engine accepts. The
// return value is 0 either way; the outcome shows in result_ alone.
int32_t TournamentController::OnEngineOffersDraw(std::intptr_t) {
  if (!game_) return 0;
  ChessEngine* toMove = EngineAt(manager_, engines_[game_->IsBlackToMove() ? 1 : 0]);
  if (toMove && toMove->AcceptsDraw()) result_ = kDraw;
  return 0;
}

void TournamentController::StopEngines() {
  ChessEngine* white = EngineAt(manager_, engines_[0]);
  ChessEngine* black = EngineAt(manager_, engines_[1]);
  if (white) white->CancelSearch();
  if (black && black != white) black->CancelSearch();
  // A device game has no pair of engines: the engine that plays it is the current one.
  if (ChessEngine* current = manager_ ? manager_->Engine() : nullptr; current && current != white && current != black)
    current->CancelSearch();
  // One pause after all the cancels serves every engine stopped above.
  PauseWithEvents(kStopPauseMs);
}

// Makes `mover` the manager's current engine and starts its search. In a game of two engines it
// first passes on the opponent's move time and may let the opponent ponder.
void TournamentController::StartMover(GameManager& game, ChessEngine* mover, ChessEngine* other, bool twoEngines) {
  const int ply = game.Cursor().Ply();
  manager_->SetEngine(mover);
  manager_->BindLinks(*mover);
  if (twoEngines) {
    // The mover's clock learns the time its opponent took for the last ply.
    if (ply > 0) {
      // notedTime_ comes from the last NoteMove. At ply 7 the last move has index 6, so the time
      // is stored under ply - 1.
      mover->Clock.RecordMoveTime(notedTime_, ply - 1);
      ++timeHandOvers;
    }
    mover->Params.PermBrain = 0;
    // Once a result is set, no pondering starts. PermBrain goes on before StartPonder, while the
    // mover's own flag was cleared above.
    if (ponder && other && result_ == kNoResult) {
      other->Params.PermBrain = 1;
      other->StartPonder();
      ++ponderStarts;
    }
  }
  manager_->StartEngineMove(game.Cursor());
}

// Evaluates the move just played, in the order result, book, expectation, swing. Returns false
// only when endgame knowledge has ended the game; the engines are then stopped and the rest of the
// notes is skipped.
bool TournamentController::NoteMove(GameManager& game, const MoverReport& report, bool twoEngines) {
  GameCursor& cursor = game.Cursor();
  const int p = cursor.Ply();
  if (p <= 0) return true;
  const Position& now = cursor.GetPosition();
  // Endgame knowledge decides the game, except from a set-up position.
  if (!game.Game().body.IsSetUp()) {
    EvalValue value;
    const auto& consult = endgameConsult ? endgameConsult : [](const Position& position, EvalValue& out) {
      return ConsultEndgameEngine(position, out);
    };
    if (consult(now, value)) {
      if (manager_) StopEngines();
      const int32_t v = value.GetComparable();
      // A positive value is a win for White, a negative one for Black, and zero a draw.
      result_ = v > 0 ? kWhiteWon : v < 0 ? kBlackWon : kDraw;
      return false;
    }
  }
  const int m = now.side == 1 ? 0 : 1;  // the side that has moved
  if (twoEngines) notedTime_ = report.moveTime;
  // Book plies are tracked here only while no opening has been taken from a database, since
  // LoadNextOpening raises gameInPair_ and sets bookPly_ itself.
  if (gameInPair_ == 0 && report.fromBook) bookPly_[m] = static_cast<int16_t>(p);
  const GameMove* played = cursor.GetMove(p - 1);
  // Both sides must be more than two plies out of book. With last book plies 11 and 12, ply 14 is
  // still skipped (14 - 12 = 2) and ply 15 is the first to count.
  if (p - bookPly_[0] > kPliesAfterBook && p - bookPly_[1] > kPliesAfterBook && played) {
    const Move move = Move::FromGameMove(*played);
    // expected_ still holds the reply named in the previous report, because it is overwritten only
    // further down. It must therefore be compared before that assignment.
    if (!expected_.IsNull() && expected_.Differs(move)) {
      // The guess is formatted in the position before the move, so a copy of the cursor steps back
      // and the game's own cursor stays where it is.
      GameCursor before(cursor);
      before.GoToPly(p - 1);
      Move guess = expected_;
      guess.CompleteFrom(before.GetPosition().board);
      NotationFormatter formatter(&game.Game().body.start);
      const std::string text =
          formatter.FormatMoveString(before.GetPosition(), GameMove::FromMove(guess), 0x8000).ToUtf8();
      game.AttachToMove(cursor, "(" + text + ")", -1, false);
    }
    if (report.depth > 0) {
      depthSum_[m] += report.depth;
      ++depthCount_[m];
    }
    if (report.depth > 1 && report.hasScore) {
      const int32_t cur = report.score;
      if (havePrevScore_) {
        const int32_t t = std::abs(prevScore_ - cur);
        // Scores 40 and -50 swing by 90 and the smaller size is 40, so this counts if no earlier
        // swing was as large. Scores 650 and 900 differ by 250 but don't count, as both are beyond
        // the bound.
        if (t > largestSwing_ && t > kSwingFloor && std::min(std::abs(prevScore_), std::abs(cur)) < kSwingScoreBound) {
          largestSwing_ = t;
          // Must run before swingPly_ changes, because it marks the earlier swing. With swings at
          // plies 20 and 40 the gap of 20 exceeds 14, and the one at 20 is marked.
          if (p - swingPly_ > kCriticalGap && swingPly_ > 2) MarkCriticalPosition(game);
          swingPly_ = p;
        }
      }
      prevScore_ = cur;
      havePrevScore_ = true;
    }
  }
  expected_ = report.expected;
  // Stands outside the book test above, so the material watch sees book plies too.
  materialWatch_.Update(now.board, p, played && played->IsCapture());
  return true;
}

void TournamentController::MarkCriticalPosition(GameManager& game) {
  if (swingPly_ <= 2) return;
  GameCursor& cursor = game.Cursor();
  // GetMove(p - 1) is the move that led to ply p, so for a swing at ply 20 index 18 is the move
  // that led to ply 19, the position before the swing.
  GameMove* move = const_cast<GameMove*>(cursor.GetMove(swingPly_ - 2));
  if (!move || move->IsEmpty()) return;
  GetAnnotations(*move)->SetCriticalPos(kCriticalPosValue);
}

// Offers a result derived from the material difference. If the dialog answers 0, neither result_
// nor the game changes; otherwise the chosen code becomes the result and a note is attached to the
// current move.
int32_t TournamentController::Adjudicate(std::intptr_t) {
  if (!game_) return 0;
  int32_t code = AdjudicationProposal(materialWatch_.Difference());
  if (game_->RunAdjudicationDialog(code, code) == 0) return 0;
  result_ = code;
  game_->AttachToMove(game_->Cursor(), GetMessageText(msg::M_TOURN_ADJUDICATED), -1, false);
  return 1;
}

// Stops from the inside out: first the engines, then the game, the controller and last the
// tournament.
int32_t TournamentController::OnStopButton(std::intptr_t) {
  StopEngines();
  if (game_) game_->StopTournamentGame(true);
  runningGame_ = 0;
  Stop();
  if (tournament_) tournament_->RequestStop();
  return 0;
}

void TournamentController::LoadNextOpening(Database& openings, GameManager& game) {
  const int count = openings.GetCount();
  if (count <= 0) {
    // Nothing to load: the game keeps the start position, without book plies.
    bookPly_[0] = bookPly_[1] = 0;
    return;
  }
  ++gameInPair_;
  // Starts again with the first opening after the last: with 3 games, number 4 becomes 1.
  if (gameInPair_ > count) gameInPair_ = 1;
  GameHeader header;
  while (gameInPair_ < count && openings.ReadHeader(gameInPair_, header) == 0 && header.record.IsDeleted())
    ++gameInPair_;
  if (game.LoadGame(&openings, gameInPair_, 0, false) != 0) return;
  GameCursor& cursor = game.Cursor();
  const int last = std::min(cursor.LineEnd(), kMaxOpeningPlies);
  cursor.GoToPly(last);
  // A copy is needed, because the game is cleared before this position becomes its new start.
  const Position start = cursor.GetPosition();
  // Two plies make one move: a game starting at move 1 with White to move and cut after 8 plies
  // goes on at move 5.
  const int firstMove = game.Game().body.start.FirstMoveNumber() + last / 2;
  cursor.ClearGame();
  game.Game().body.SetSetUpStart(start, firstMove);
  cursor.ToStartPosition();
  bookPly_[0] = bookPly_[1] = static_cast<int16_t>(last);
}

std::string TournamentController::KeptTournamentFile() {
  const std::string& kept = Settings().tournamentFile;
  return !kept.empty() ? kept : (UserConfigFolder() / "default.trn").string();
}

std::string TournamentController::ChooseTournamentFile(const std::string& path, TournamentFileDialog dialog) {
  const bool save = dialog == TournamentFileDialog::kSave;
  std::filesystem::path proposed(path);
  proposed.replace_extension(".trn");
  FileDialogRequest request;
  request.style = save ? FileDialogRequest::kSave : 0;
  request.title = GetMessageTextPlain(save ? msg::M_GW_NEW_TOURNAMENT : msg::M_GW_OPEN_TOURNAMENT);
  request.fileName = proposed.filename().string();
  request.initialDir = proposed.parent_path().string();
  request.filters = {{"Engine tournaments (*.trn)", "*.trn"}, {"*.*", "*.*"}};
  request.defaultExtension = "trn";
  const FileDialogAnswer answer = RunFileDialog(request);
  if (!answer.ok || answer.path.empty()) return {};
  std::filesystem::path chosen(answer.path);
  // Only a name without an extension gets .trn; one typed by the user is kept.
  if (!chosen.has_extension()) chosen.replace_extension(".trn");
  return chosen.string();
}

bool TournamentController::OpenTournament(TournamentFileDialog dialog) {
  if (tournamentBusy_ || IsRatedGame()) return false;
  const std::string chosen = ChooseTournamentFile(KeptTournamentFile(), dialog);
  return !chosen.empty() && OpenTournament(chosen);
}

// Replaces the current tournament by the one in `path`, runs its dialog and writes it back. The
// path is stored in the settings before opening, so it stays there even if the opener returns
// nothing.
bool TournamentController::OpenTournament(const std::string& path) {
  if (path.empty() || !opener_ || tournamentBusy_ || IsRatedGame()) return false;
  tournament_.reset();
  Settings().tournamentFile = path;
  tournament_ = opener_(path);
  if (!tournament_) return false;
  {
    // While the dialog is open, the flag turns away PlayNextGame and both OpenTournament
    // functions, which would otherwise replace the tournament being edited. It covers the dialog
    // only, not the write.
    ByteGuard busy(tournamentBusy_);
    tournament_->RunDialog();
  }
  // What the dialog changed is kept only in the file: a failed write is said.
  TakeFileFault();
  if (!tournament_->Write()) {
    const std::string heading = GetMessageText(msg::M_SETTINGS_FILE_NOT_WRITTEN);
    ErrorBox(WithWriteFault(heading, path, heading + "\n" + path));
  }
  // True means that the tournament is open, even if the write failed and the box was shown.
  return true;
}

// With no tournament open, this call only opens the kept file; it takes a further call to start a
// game.
void TournamentController::PlayNextGame() {
  if (tournamentBusy_) return;
  if (tournament_) {
    tournament_->StartNextGame();
    return;
  }
  OpenTournament(KeptTournamentFile());
}

}  // namespace zh
