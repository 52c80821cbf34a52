// The game window's set-up (35) and medal (29) commands: each runs its dialog on the
// window's game; OK changes the game, Cancel leaves it.
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>

#include "core/rules/fen.h"
#include "database/game/annotation_set.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "database/game/move_tree.h"
#include "gamewindow/command_registry.h"
#include "gamewindow/ui/attr_dialog.h"
#include "gamewindow/ui/position_setup_dialog.h"
#include "gamewindow_ui/game_window_fixture.h"

namespace zh::test {
namespace {

// A null widget fails here but ends only this helper; the handler that called it carries on.
void Click(QWidget* widget) {
  ASSERT_NE(widget, nullptr);
  QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

struct BoardDialogCommandsTest : GameWindowFixture {
  CommandRegistry registry;  // stays empty: the window answers both commands

  BoardDialogCommandsTest() {
    links.registry = &registry;
    SetThePieceSets(&Cache());
  }
  ~BoardDialogCommandsTest() override {
    // The window has to go while the global piece sets are still set; the pointer is cleared after
    // it.
    window.reset();
    SetThePieceSets(nullptr);
  }

  // Each move is four characters, file and rank twice: "e2e4" becomes MakeSquare(4, 1) and
  // MakeSquare(4, 3). AddMove must return 0, or the remaining moves are not played.
  void Play(std::initializer_list<const char*> moves) {
    for (const char* m : moves)
      ASSERT_EQ(game.Cursor().AddMove(MakeSquare(m[0] - 'a', m[1] - '1'), MakeSquare(m[2] - 'a', m[3] - '1'), 0, 0), 0)
          << m;
  }
};

TEST_F(BoardDialogCommandsTest, SetUpStartsAGameFromTheDialogsPositionOnOkOnly) {
  GameWindow& w = Make({1280, 1024});
  Play({"e2e4", "c7c5", "g1f3"});
  // The dialog opens on the game's current position, Black to move at move 2.
  std::string opened;
  // The handler is set before the command is sent, because it has to act on the dialog while
  // OnMenuCommand is still running it.
  OnNextModal([&](QWidget& modal) {
    auto* d = dynamic_cast<PosInputDialog*>(&modal);
    ASSERT_NE(d, nullptr);
    opened = d->Model().CopyFen();
    EXPECT_EQ(d->Model().MoveNumber(), 2);
    // Emptying the dialog's board before Cancel makes the check on the game meaningful: an edit
    // that reached it would show.
    d->Model().SetEmptyBoard();
    Click(d->Control(ControlKind::PushButton, PosInputDialog::kCancel));
  });
  w.OnMenuCommand(35);
  EXPECT_EQ(opened, "rnbqkbnr/pp1ppppp/8/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 0 1");
  EXPECT_EQ(game.Cursor().LineEnd(), 3);  // Cancel left the game

  // This position differs from the current one in board, side to move, castling rights, en passant
  // square and move number, so a field lost on the way shows in the comparison.
  const std::string fen = "r3k2r/pp6/8/3pP3/8/8/6PP/R3K2R w Kq d6 0 23";
  OnNextModal([&](QWidget& modal) {
    auto* d = dynamic_cast<PosInputDialog*>(&modal);
    ASSERT_NE(d, nullptr);
    QGuiApplication::clipboard()->setText(QString::fromStdString(fen));
    Click(d->Control(ControlKind::PushButton, PosInputDialog::kPasteFen));
    Click(d->Control(ControlKind::OkButton, PosInputDialog::kOk));
  });
  w.OnMenuCommand(35);
  EXPECT_EQ(FormatFen(game.Game().body.start), fen);
  EXPECT_TRUE(game.Game().body.IsSetUp());
  EXPECT_EQ(game.Cursor().LineEnd(), 0);
  EXPECT_EQ(game.ResultCode(), kNoResult);
}

TEST_F(BoardDialogCommandsTest, MedalCommandEditsTheMedalsOfTheMoveBeforeTheCursor) {
  GameWindow& w = Make({1280, 1024});
  Play({"e2e4", "e7e5"});
  // GetMove counts from 0, so after two moves 1 is e7e5, the move before the cursor. It returns a
  // const move, hence the cast.
  AnnotationSet* set = GetAnnotations(*const_cast<GameMove*>(game.Cursor().GetMove(1)));
  ASSERT_NE(set, nullptr);
  set->SetMedal(0x0040);
  uint16_t shown = 0;
  OnNextModal([&](QWidget& modal) {
    auto* d = dynamic_cast<ModalDialogGAMEATTR*>(&modal);
    ASSERT_NE(d, nullptr);
    shown = d->Value();
    // Box 8 adds 0x0080 to the 0x0040 already shown, so OK stores 0x00C0.
    Click(d->Box(8));
    Click(d->Control(ControlKind::OkButton, 1));
  });
  w.OnMenuCommand(29);
  EXPECT_EQ(shown, 0x0040);
  EXPECT_EQ(set->GetMedal(), 0x00C0);

  OnNextModal([&](QWidget& modal) {
    auto* d = dynamic_cast<ModalDialogGAMEATTR*>(&modal);
    ASSERT_NE(d, nullptr);
    // Clear acts on the dialog's value; the Cancel after it must keep that from reaching the move.
    Click(d->Control(ControlKind::PushButton, ModalDialogGAMEATTR::kClearButton));
    Click(d->Control(ControlKind::CancelButton, 1));
  });
  w.OnMenuCommand(29);
  EXPECT_EQ(set->GetMedal(), 0x00C0);
}

}  // namespace
}  // namespace zh::test
