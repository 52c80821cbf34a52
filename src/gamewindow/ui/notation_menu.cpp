// The context menu's commands of the notation window: edits of the game through the
// game manager and the game window, the material display and the font.
#include "shell/app_params.h"
#include "app/ui/annotation_dialog.h"
#include "database/game/game_cursor.h"
#include "engines/game/game_manager.h"
#include "gamewindow/notation_entries.h"
#include "gamewindow/ui/game_window.h"
#include "gamewindow/ui/notation_window.h"

namespace zh {

namespace {

constexpr int kAnnotationBefore = 130;
constexpr int kAnnotationAfter = 2;

}  // namespace

// With a game manager linked, its UpdateAll does the refreshing; without one the window refreshes
// itself. Reformat has to come first there, because UpdateMaterial looks up the current move in
// the finished layout.
void NotationWindow::GameChanged() {
  if (links_.game) {
    links_.game->UpdateAll();
  } else {
    Reformat(true);
    UpdateMaterial();
  }
}

// Deleting and promoting a variation go through the game manager and do nothing without one. The
// edits made straight on the cursor must end in GameChanged, since the rows show them only after
// the next Reformat. Unknown item numbers are ignored.
void NotationWindow::RunMenuItem(int item) {
  using namespace nota_menu;
  GameCursor& cursor = *links_.cursor;
  switch (item) {
    case kSearchPosition:
      if (links_.searchPosition) links_.searchPosition();
      return;
    case kDeleteVariation:
      if (links_.game) links_.game->DeleteVariation();
      return;
    case kPromoteVariation:
      if (links_.game) links_.game->PromoteVariation();
      return;
    case kCutRest:
      cursor.DeleteRemainder();
      return GameChanged();
    case kCutBefore:
      cursor.DeleteMovesBefore();
      return GameChanged();
    case kRemoveCommentary:
      RemoveCommentary(cursor);
      return GameChanged();
    case kRemoveTimes:
      RemoveTimesAndEvaluations(cursor);
      return GameChanged();
    case kEditTextBefore:
    case kEditTextAfter:
      // The text is edited in a dialog, so the refresh is handed over as a callback instead of
      // being run here.
      RunAnnotationDialog(links_.window ? static_cast<QWidget*>(links_.window) : this, cursor,
                          item == kEditTextBefore ? kAnnotationBefore : kAnnotationAfter, 0, *links_.app,
                          [this] { GameChanged(); });
      return;
    case kMoveColour:
      if (links_.window) links_.window->ChooseMoveColour();
      return;
    case kDiagramMark:
      if (links_.window) links_.window->ToggleDiagramMark();
      return;
    case kMaterial:
      ToggleMaterialDisplay();
      // The setting records whether a display now exists, not the opposite of its old value:
      // without linked pieces the toggle creates none and the setting stays off.
      links_.app->matDispl = material_ != nullptr;
      UpdateMaterial();
      return;
    case kFont:
      ChooseFont();
      return;
    default:
      return;
  }
}

}  // namespace zh
