/*
 * Stands between the game and the training dialogs: it installs itself as the program's dialog
 * slot and also serves as the host the move-input dialog calls back. The game side asks for the
 * test, opens the dialog, passes in moves and closes it; the dialog's requests go on to the game
 * manager and window. Those are looked up afresh at each call, and the code copes with their
 * absence. At most one move-input dialog is held at a time, and `dialog_` is null when there is
 * none.
 */
#include "analysis/ui/training_dialogs.h"

#include <QScreen>

#include "analysis/training/training_question.h"
#include "analysis/training/training_walks.h"
#include "shell/app_params.h"
#include "shell/ui/app_shell.h"
#include "board/board_marks.h"
#include "core/rules/notation.h"
#include "database/game/annotation_set.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "database/headerset/tqg_database.h"
#include "database/shown_database.h"
#include "engines/game/game_manager.h"
#include "gamewindow/ui/game_window.h"

namespace zh {
namespace {

constexpr int kSoundMedia = 16;

GameManager* Games() {
  AppShell* app = AppShell::Instance();
  return app != nullptr ? app->Games() : nullptr;
}

AppParams* ProgramSettings() {
  AppShell* app = AppShell::Instance();
  return app != nullptr ? app->App() : nullptr;
}

// The question at the game's current ply.
MoveInputItem* CurrentQuestion(GameManager& games) {
  const GameCursor& cursor = games.Cursor();
  // The question hangs on the move about to be played: at ply 4 that is GetMove(4). At the end of
  // the line there is no such move and so no question.
  if (cursor.Ply() >= cursor.LineEnd()) return nullptr;
  const GameMove* next = cursor.GetMove(cursor.Ply());
  if (next == nullptr || next->annotations == nullptr) return nullptr;
  // The cast gives null both for no training annotation and for one of another type.
  auto* holder = dynamic_cast<TrainingHolder*>(next->annotations->GetTraining());
  return holder != nullptr ? holder->CurrentMoveInput() : nullptr;
}

// The header-set database whose media folders hold the questions' sounds: the one
// the database window shows, else the one the game was read from.
const TqgDatabase* MediaSource(GameManager& games) {
  AppShell* app = AppShell::Instance();
  ShownDatabase* shown = app != nullptr ? app->Shown() : nullptr;
  // A shown database of another type falls through to the game's source. That may give null too,
  // and then PlaySound stays silent.
  if (shown != nullptr)
    if (auto* database = dynamic_cast<const TqgDatabase*>(shown->GetDatabase())) return database;
  return dynamic_cast<const TqgDatabase*>(games.SourceDatabase());
}

}  // namespace

ProgramTrainingDialogs::ProgramTrainingDialogs() { SetTrainingDialogSlot(this); }

ProgramTrainingDialogs::~ProgramTrainingDialogs() {
  // Cleared only while this object is the installed one, so a slot that someone else has since
  // taken is left alone.
  if (InstalledTrainingDialogSlot() == this) SetTrainingDialogSlot(nullptr);
}

bool ProgramTrainingDialogs::AskForTest(const TQGame& game) {
  AppParams* settings = ProgramSettings();
  // Without settings the query starts on taking the test. Cancel leaves `likes` as it was, so
  // writing it back below changes nothing then.
  bool likes = settings == nullptr || settings->likesTraining;
  const bool take = RunTrainingQuery(GameWindow::Current(), game.body, CountTrainingQuestions(game.body), likes);
  if (settings != nullptr) settings->likesTraining = likes;
  return take;
}

void ProgramTrainingDialogs::Open(bool blackToMove) {
  GameManager* games = Games();
  GameWindow* window = GameWindow::Current();
  MoveInputItem* item = games != nullptr ? CurrentQuestion(*games) : nullptr;
  // A second Open while a dialog is up leaves that dialog in place.
  if (item == nullptr || dialog_ != nullptr || window == nullptr) return;
  const GameBody& body = games->Game().body;
  const int panelWidth = window->GetRightAreaSize().width();
  const QScreen* screen = window->screen();
  const int screenHeight = screen != nullptr ? screen->availableGeometry().height() : 0;
  dialog_ = new ModelessDialogTRAIN_MI(window, *this, *item, blackToMove, TotalTrainingPoints(body),
                                       TotalTrainingScore(body), panelWidth, screenHeight);
  // The dialog's size was fixed in its constructor, so the place beside the panel can be worked
  // out before it is shown.
  dialog_->move(window->PlaceBesidePanel(dialog_->size()));
  dialog_->show();
}

// The dialog may be closing from its own button: it goes once the event is done.
void ProgramTrainingDialogs::Close() {
  if (dialog_ == nullptr) return;
  dialog_->hide();
  dialog_->deleteLater();
  // Cleared at once, although the object lives until the event loop deletes it: later moves don't
  // reach the old dialog, and Open can make a new one.
  dialog_ = nullptr;
}

bool ProgramTrainingDialogs::CheckAnswer(const Move& move) {
  if (dialog_ == nullptr) return false;
  // The answer is turned round for the caller: the best move disables Retry and returns false,
  // another move enables it and returns true. Without a dialog the result is false as well.
  const bool best = dialog_->OnUserMove(MoveCode(move));
  dialog_->EnableRetry(!best);
  return !best;
}

void ProgramTrainingDialogs::ShowMarks(const BoardMarks& marks) {
  if (GameManager* games = Games()) games->SetSquareColors(marks);
}

void ProgramTrainingDialogs::RedrawBoard() {
  if (GameManager* games = Games()) games->RedrawBoard();
}

void ProgramTrainingDialogs::RefreshWindow() {
  if (GameWindow* window = GameWindow::Current()) window->update();
}

std::string ProgramTrainingDialogs::MoveText(const MoveCode& code) {
  GameManager* games = Games();
  if (games == nullptr) return {};
  const Position before = games->Cursor().GetPosition();
  Move move = Move::FromCode(code);
  // The move has to be completed from the board before it is played, while the formatter is given
  // the position after it. Both are local copies, so the game itself doesn't move.
  move.Complete(before.board);
  const GameMove played = GameMove::FromMove(move);
  Position after = before;
  after.DoGameMove(played);
  NotationFormatter formatter(&games->Game().body.start);
  return formatter.FormatMove(after, played).ToUtf8();
}

void ProgramTrainingDialogs::PlaySound(const std::string& name) {
  GameManager* games = Games();
  if (name.empty() || games == nullptr) return;
  const TqgDatabase* media = MediaSource(*games);
  if (media == nullptr) return;
  const std::string path = media->MediaFilePath(name, kSoundMedia);
  if (path.empty()) return;
  // A player set in `playWave_` takes the place of the game manager's own.
  if (playWave_) {
    playWave_(path);
  } else {
    games->PlayWave(path);
  }
}

void ProgramTrainingDialogs::AcceptNewMove() {
  if (GameManager* games = Games()) games->StopTrainingWait();
}

void ProgramTrainingDialogs::CloseDialog() {
  // The request goes through the game manager, as this runs inside the dialog's own Close.
  if (GameManager* games = Games()) games->CloseMoveInputDialog();
}

int ProgramTrainingDialogs::Language() {
  const AppParams* settings = ProgramSettings();
  return settings != nullptr ? settings->langChoice[0] : 0;
}

int ProgramTrainingDialogs::SecondLanguage() {
  const AppParams* settings = ProgramSettings();
  // The defaults without settings are 0 and 1, so the second choice still differs from the first.
  return settings != nullptr ? settings->langChoice[1] : 1;
}

}  // namespace zh
