// The small game edits of the game window that the notation window's menu borrows.
#include <QColorDialog>

#include "database/game/annotation_set.h"
#include "database/game/game_body.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "database/game/move_tree.h"
#include "engines/game/game_manager.h"
#include "gamewindow/ui/attr_dialog.h"
#include "gamewindow/ui/game_window.h"

namespace zh {

namespace {

// The diagram mark in a text after a move, and the older mark it replaces.
constexpr char kDiagramChar = static_cast<char>(0x9E);
constexpr char kOldDiagramChar = 4;

// The move before the cursor, the first move at the start; null without moves.
GameMove* MoveBeforeCursor(GameCursor& cursor) {
  if (cursor.LineEnd() == 0) return nullptr;
  return const_cast<GameMove*>(cursor.GetMove(cursor.Ply() > 0 ? cursor.Ply() - 1 : 0));
}

// The annotation set of the move before the cursor, or of the start position.
AnnotationSet* AnnotationsBeforeCursor(GameCursor& cursor) {
  if (cursor.Ply() == 0) return cursor.Game() ? cursor.Game()->body.GetGameAnnotations() : nullptr;
  GameMove* move = MoveBeforeCursor(cursor);
  return move ? GetAnnotations(*move) : nullptr;
}

}  // namespace

void GameWindow::RemoveAnnotations(int kind) {
  GameCursor* cursor = Cursor();
  if (!cursor || !cursor->Game()) return;
  cursor->Rewind();
  cursor->Game()->body.RemoveAnnotations(kind, false);
  if (kind == -1) cursor->Game()->header.annotator.SetName("");
  if (links_.game) links_.game->UpdateAll();
}

void GameWindow::CutLine(int kind) {
  GameCursor* cursor = Cursor();
  if (!cursor) return;
  if (kind == 1) cursor->DeleteMovesBefore();
  if (kind == 2) cursor->DeleteRemainder();
  if (links_.game) links_.game->UpdateAll();
}

void GameWindow::ToggleDiagramMark() {
  GameCursor* cursor = Cursor();
  AnnotationSet* set = cursor ? AnnotationsBeforeCursor(*cursor) : nullptr;
  if (!set) return;
  std::string text = set->GetTextAfter(0);
  if (text.find(kDiagramChar) == std::string::npos &&
      text.find(kOldDiagramChar) == std::string::npos) {
    text += ' ';
    text += kDiagramChar;
  } else {
    std::erase(text, kDiagramChar);
    std::erase(text, kOldDiagramChar);
  }
  set->SetTextAfter(text, 0, 0);
  if (links_.game) links_.game->UpdateAll();
}

void GameWindow::ChooseMoveColour() {
  GameCursor* cursor = Cursor();
  GameMove* move = cursor ? MoveBeforeCursor(*cursor) : nullptr;
  if (!move) return;
  const QColor colour = QColorDialog::getColor(Qt::red, this);
  if (colour.isValid()) GetAnnotations(*move)->SetColour(colour.rgb() & 0xFFFFFF);
  if (links_.game) links_.game->UpdateAll();
}

void GameWindow::EditMedal() {
  GameCursor* cursor = Cursor();
  AnnotationSet* set = cursor ? AnnotationsBeforeCursor(*cursor) : nullptr;
  if (!set) return;
  uint16_t medals = static_cast<uint16_t>(set->GetMedal());
  if (RunGameAttrDialog(medals, this)) set->SetMedal(medals);
  if (links_.game) links_.game->UpdateAll();
}

}  // namespace zh
