// A new game after a game of real play, from the program's start-up: a game with
// variations loaded from a PGN file of real games, then Ctrl+N and a set-up position.
// Afterwards the notation, its title lines and the message line speak of the new game
// only, and painting the notation ends.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QHelpEvent>
#include <QImage>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "shell/message_ids.h"
#include "widgets/bmp_button.h"
#include "widgets/touch_box.h"
#include "core/temp_dir.h"
#include "database/game/annotation_set.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "database/game/move_tree.h"
#include "database/notation_layout.h"
#include "database/pgn/pgn_database.h"
#include "engines/search_params.h"
#include "gamewindow/clock_model.h"
#include "gamewindow/notation_entries.h"
#include "gamewindow/tool_buttons.h"
#include "gamewindow/ui/titled_touch_box.h"
#include "gamewindow/ui/notation_window.h"
#include "gamewindow_ui/program_play_support.h"
#include "support/test_fen.h"
#include "support/test_paths.h"

namespace zh::test {
namespace {

// Every text the notation's layout shows, in order.
std::string LaidOutText(const NotationWindow& notation) {
  std::string text;
  const FullNota& layout = notation.Layout();
  for (const auto& line : layout.Lines())
    for (const NotaEntry& entry : line) text += layout.EntryText(entry);
  return text;
}

std::string TitleText(const TQGame& game) {
  std::string text;
  for (const TitleLine& line : NotationTitleLines(game)) {
    for (const auto& piece : line) text += piece.text;
    text += '|';
  }
  return text;
}

// The real games, copied so that the database may keep its files beside them.
struct RealGames {
  TempDir folder;
  std::unique_ptr<PgnDatabase> database;
  RealGames() {
    std::filesystem::copy_file(std::string(test_paths::Get(test_paths::kSourceDir)) + "/tests/data/pychess_games.pgn",
                               folder / "games.pgn");
    database = std::make_unique<PgnDatabase>((folder / "games").string(), false, false);
  }
  // The first game with an opening code and variations in its main line.
  int GameWithVariations() {
    for (int n = 1; n <= database->GetCount(); ++n) {
      TQGame game;
      if (database->ReadGame(n, game, true) != 0 || game.header.GetEco() == 0) continue;
      const MoveLine& line = game.body.mainLine;
      for (int i = 0; i < line.Count(); ++i)
        if (line.GetMove(i)->variations) return n;
    }
    return 0;
  }
};

TEST(ProgramNewGame, NewGameAndSetUpPositionLeaveNothingOfTheGameBefore) {
  RealGames games;
  const int number = games.GameWithVariations();
  ASSERT_GT(number, 0);
  ProgramPlay p;
  p.Run([&] {
    p.Playing().enginePlays = false;
    p.SyncSettings();
    NotationWindow* notation = p.window->Notation();
    ASSERT_NE(notation, nullptr);
    ASSERT_EQ(p.game->LoadGame(games.database.get(), number, 0, false), 0);
    const std::string oldEco = p.game->Game().header.GetEcoText();
    const std::string oldWhite = p.game->Game().header.white.FullName();
    ASSERT_FALSE(oldEco.empty());
    EXPECT_NE(TitleText(p.game->Game()).find(oldEco), std::string::npos);
    const std::string loaded = LaidOutText(*notation);
    EXPECT_FALSE(loaded.empty());
    // Into the game's first variation, as a click on its move would go.
    GameCursor& cursor = p.game->Cursor();
    while (cursor.VariationCount(cursor.Ply()) <= 0 && cursor.Advance()) {
    }
    ASSERT_EQ(cursor.BeginLine(0), 0);
    ASSERT_TRUE(cursor.Advance());
    p.game->UpdateViews(true);
    (void)notation->grab();

    p.Key(Qt::Key_N, Qt::ControlModifier);
    (void)notation->grab();
    EXPECT_EQ(p.game->Game().body.mainLine.Count(), 0);
    EXPECT_EQ(LaidOutText(*notation), "") << "no moves, numbers or brackets of the old game";
    EXPECT_EQ(p.game->Game().header.GetEco(), 0);
    const std::string title = TitleText(p.game->Game());
    EXPECT_EQ(title.find(oldEco), std::string::npos) << title;
    EXPECT_EQ(title.find(oldWhite), std::string::npos) << title;
    EXPECT_EQ(title.find(GetMessageText(msg::M_GAME_USER_PLAYER)), 0u) << title;

    // Two moves, a remark of the coach on the message line, then a set-up position.
    p.Playing().enginePlays = false;  // a new game switches engine play on
    p.SyncSettings();
    p.Drag("e2", "e4");
    p.Drag("e7", "e5");
    const std::string played = LaidOutText(*notation);
    EXPECT_NE(played.find("1.e4"), std::string::npos) << played;
    p.game->ShowMessageLine("\"My last move attacked your bishop.\"");
    // "s" sets up a position: the dialog confirmed as it stands.
    QTimer::singleShot(0, [] {
      if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->accept();
    });
    p.Key(Qt::Key_S);
    EXPECT_EQ(p.game->Game().header.white.FullName(), GetMessageText(msg::M_GAME_NEW_POSITION));
    (void)notation->grab();
    EXPECT_EQ(LaidOutText(*notation), "");
    const std::string line = p.window->MessageLine();
    EXPECT_EQ(line.find("bishop"), std::string::npos) << line;
    EXPECT_EQ(p.game->Game().header.GetEco(), 0);
  });
}

// A remark long enough to go on over the next line is cut at a blank: its first piece
// stands one blank after the move it speaks of, on screen as in the layout, and not
// glued to it ("1.e4the ...").
TEST(ProgramNotation, ARemarkAfterAMoveStandsOneBlankAfterIt) {
  ProgramPlay p;
  p.Run([&] {
    p.Playing().enginePlays = false;
    p.SyncSettings();
    p.Drag("e2", "e4");
    p.Drag("e7", "e5");
    std::string remark = "the new passed pawn";
    while (remark.size() < 400) remark += " decides the game because the king cannot stop it";
    GetAnnotations(*p.game->Game().body.mainLine.GetMove(0))->SetTextAfter(remark, 0, 7);
    p.game->UpdateViews(true);
    NotationWindow* notation = p.window->Notation();
    ASSERT_NE(notation, nullptr);
    const QImage image = notation->Rows()->grab().toImage().convertToFormat(QImage::Format_RGB32);

    const std::vector<NotationWindow::PaintedText>& painted = notation->Painted();
    const auto move = std::find_if(painted.begin(), painted.end(),
                                   [](const auto& t) { return t.text.find("1.e4") != std::string::npos; });
    ASSERT_NE(move, painted.end());
    ASSERT_NE(move + 1, painted.end());
    const NotationWindow::PaintedText& piece = *(move + 1);
    ASSERT_EQ(piece.text.rfind("the new", 0), 0u) << piece.text;
    ASSERT_EQ(piece.top, move->top);
    // The columns with ink in the row: the move's last one, then the remark's first.
    auto inked = [&](int x) {
      for (int y = std::max(0, move->top); y < std::min(image.height(), move->top + notation->RowHeight()); ++y)
        if (qGray(image.pixel(x, y)) < 128) return true;
      return false;
    };
    int moveEnd = -1, remarkStart = -1;
    for (int x = std::max(0, move->x); x < std::min(image.width(), move->x + move->width); ++x)
      if (inked(x)) moveEnd = x;
    for (int x = std::max(moveEnd + 1, piece.x); x < std::min(image.width(), piece.x + piece.width); ++x)
      if (inked(x)) {
        remarkStart = x;
        break;
      }
    ASSERT_GE(moveEnd, 0);
    ASSERT_GT(remarkStart, moveEnd);
    const int blank = notation->TextWidth(2, " ");
    EXPECT_GE(remarkStart - moveEnd - 1, blank) << "no blank between \"" << move->text << "\" and \"" << piece.text << "\"";
    // Every piece of the remark ends inside the rows area.
    for (const auto& t : painted) {
      if (t.text.find("king") == std::string::npos) continue;
      EXPECT_LE(t.x + t.width, image.width()) << t.text;
    }
  });
}

// The user resigns while the engine thinks on its clock: the game is decided and
// neither clock shows as running, the winner's no more than the loser's.
TEST(ProgramGameEnd, AResignationLeavesNoClockMarkedAsRunning) {
  ProgramPlay p;
  p.Run([&] {
    const SearchParams deep{40, 99, kLevelFixedDepth, 1, kNoSlot, 0, 0, 1};
    p.engine->SetSearchParams(deep);
    p.engine->GameParams = deep;
    p.Drag("e2", "e4");
    ASSERT_TRUE(p.Wait([] { return CurrentChessClock() && CurrentChessClock()->RunningSide() == ChessClock::kBlack; }));
    ASSERT_TRUE(p.game->IsEngineToMove());
    p.Key(Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(p.game->Game().header.GetResult(), kBlackWon);
    EXPECT_EQ(CurrentChessClock()->RunningSide(), ChessClock::kNoSide);
  });
}

// Pictures alone do not say what a button does: each button of the touch boxes has a
// tip of its own, shown where the pointer rests, and so has every picture button.
TEST(ProgramGameWindow, EveryPictureButtonNamesWhatItDoes) {
  ProgramPlay p;
  p.Run([&] {
    auto check = [](TouchBox& box, std::set<QString>& tips) {
      for (int i = 0; i < box.Count(); ++i) {
        const Location& cell = box.Cell(i);
        if (cell.Id() <= 0) continue;
        const QString tip = box.CellTip(cell.Id());
        EXPECT_FALSE(tip.isEmpty() || tip.contains("NOTEXT")) << cell.Id();
        tips.insert(tip);
        const QPoint at(cell.x + 2, cell.y + 2);
        EXPECT_EQ(box.TipAt(at), tip) << cell.Id();
        if (!box.isVisible()) continue;  // the titled box shows during jobs
        QHelpEvent help(QEvent::ToolTip, at, box.mapToGlobal(at));
        QApplication::sendEvent(&box, &help);
        EXPECT_EQ(QToolTip::text(), tip) << cell.Id();
      }
    };
    std::set<QString> tips;
    check(p.window->MainTouchBox(), tips);
    EXPECT_EQ(tips.size(), MainTouchCells(p.window->ScreenClass()).size() - 4) << "one tip a button, the gaps none";
    check(p.window->Titled(), tips);
    const QList<BMPButton*> buttons = p.window->findChildren<BMPButton*>();
    EXPECT_FALSE(buttons.isEmpty());
    for (const BMPButton* button : buttons) EXPECT_FALSE(button->toolTip().isEmpty()) << button->parent()->metaObject()->className();
  });
}

}  // namespace
}  // namespace zh::test
