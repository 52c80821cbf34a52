// The notation window off screen: its move entries against pgn-extract's SAN, the
// current-move mark in a grab, clicks and cursor keys by QTest, fold marks, the
// context menu's items and what they do to the game, the font and the material
// display in the settings.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/app_params.h"
#include "app/ui/notation_icons.h"
#include "app/ui/small_widgets.h"
#include "widgets/frames.h"
#include "board_ui/board_ui_support.h"
#include "core/rules/notation.h"
#include "database/game/annotation_set.h"
#include "database/game/embedded_game.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "database/game/move_tree.h"
#include "database/game_test_util.h"
#include "gamewindow/notation_entries.h"
#include "gamewindow/ui/notation_window.h"
#include "gamewindow_ui/notation_mark_support.h"
#include "support/fake_timers.h"
#include "support/pgn_corpus.h"
#include "support/recording_services.h"

namespace zh::test {
namespace {

constexpr char kEcoFile[] = "/usr/share/pgn-extract/eco.pgn";

NotationSettings EnglishNotation() {
  NotationSettings settings;
  settings.SetEnglishLetters();
  return settings;
}

struct NotationWindowTest : ::testing::Test {
  RecordingServices services;
  FakeTimers timers{services.ticks};
  ShellEnvironment environment;
  std::unique_ptr<AppParams> app;
  ScopedNotationSettings letters{EnglishNotation()};
  TQGame game;
  TQGame second;  // a game with the standard start after an edit moved the first one's
  GameCursor cursor{&game};
  std::unique_ptr<NotationWindow> window;
  bool jobRunning = false;
  int clicks = 0;
  int searches = 0;
  std::function<void()> searchLink = [this] { ++searches; };

  NotationWindowTest() {
    LoadBundle();
    app = std::make_unique<AppParams>(environment);
    app->fontNota = FontSpec{"DejaVu Sans", 0, 16};
  }
  ~NotationWindowTest() override { window.reset(); }

  NotationWindow& Make(QSize size) {
    window.reset();
    NotationLinks links;
    links.cursor = &cursor;
    links.app = app.get();
    links.pieces = &Cache();
    links.processRunning = [this] { return jobRunning; };
    links.searchPosition = searchLink;
    window = std::make_unique<NotationWindow>(nullptr, links);
    window->moveClick = CallbackLink(this, [](void* self, std::intptr_t) -> int32_t {
      auto* test = static_cast<NotationWindowTest*>(self);
      ++test->clicks;
      test->window->Reformat(false);
      return 0;
    });
    window->resize(size);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->Reformat(true);
    window->UpdateMaterial();
    return *window;
  }
  // The move entries in row order, as SAN.
  std::vector<std::string> MoveEntries() const {
    std::vector<std::string> moves;
    for (const auto& row : window->Layout().Lines())
      for (const NotaEntry& e : row) {
        if (e.ply < 0) break;
        if (IsMoveEntry(e)) moves.push_back(BareSan(window->Layout().EntryText(e)));
      }
    return moves;
  }
  QPoint EntryPoint(const std::string& san, int n = 0) const { return NotationEntryPoint(*window, san, n); }
  QPoint FlaggedPoint(uint32_t flags) const {
    const auto& lines = window->Layout().Lines();
    for (int r = 0; r < static_cast<int>(lines.size()); ++r)
      for (size_t i = 0; i < lines[r].size() && lines[r][i].ply >= 0; ++i)
        if (lines[r][i].flags & flags) {
          const int left = i == 0 ? 0 : lines[r][i - 1].x;
          return {(left + lines[r][i].x) / 2,
                  static_cast<int>(r - window->TopRow()) * window->RowHeight() + window->RowHeight() / 2};
        }
    ADD_FAILURE() << "no entry with flags " << flags;
    return {};
  }
  QAction* Item(QMenu& menu, int item) const {
    for (QAction* a : menu.actions())
      if (a->data().toInt() == item && !a->isSeparator()) return a;
    ADD_FAILURE() << "no item " << item;
    return nullptr;
  }
};

// ---- the moves against pgn-extract

void CheckFile(NotationWindowTest& t, const std::string& file, size_t games) {
  t.Make(QSize(300, 400));
  CompareMovesWithPgnExtract(ZH_PGN_EXTRACT, file, games, [&t](const std::string& moves) {
    t.cursor.ClearGame();
    Enter(t.cursor, moves);
    t.window->Reformat(true);
    return t.MoveEntries();
  });
}

TEST_F(NotationWindowTest, MoveEntriesOfEcoLinesAreTheSanOfPgnExtract) { CheckFile(*this, kEcoFile, 2014); }

TEST_F(NotationWindowTest, MoveEntriesOfNestedVariationsAreTheSanOfPgnExtract) {
  CheckFile(*this, std::string(ZH_SOURCE_DIR) + "/tests/database/data/nested_variations.pgn", 4);
  CheckFile(*this, std::string(ZH_SOURCE_DIR) + "/tests/gamewindow_ui/data/nested_lines.pgn", 2);
}

// ---- the current-move mark

TEST_F(NotationWindowTest, GrabShowsTheMarkOnTheLastMovePlayed) {
  Enter(cursor, "e2e4 c7c5 g1f3 ( b1c3 b8c6 ) d7d6 d2d4 c5d4 f3d4 g8f6");
  cursor.Rewind();
  cursor.Forward(), cursor.Forward();
  cursor.BeginLine(0);
  cursor.Forward();
  NotationWindow& w = Make(QSize(320, 300));
  const QImage image = Grab(w, "notation_mark");
  // The mean grey of the entry's cell: light for an entry, dark when inverted.
  auto brightness = [&](QPoint centre) {
    const QRect cell = w.GetCellRect(w.TopRow() + centre.y() / w.RowHeight(), centre.x());
    const QPoint at = w.Rows()->mapTo(&w, QPoint(cell.left(), centre.y() - w.RowHeight() / 2));
    const int scale = image.width() / w.width();  // 2 under QT_SCALE_FACTOR=2
    int64_t sum = 0, n = 0;
    for (int y = 1; y < w.RowHeight() - 1; ++y)
      for (int x = 1; x < cell.width() - 1; ++x)
        sum += qGray(image.pixel((at.x() + x) * scale, (at.y() + y) * scale)), ++n;
    return n ? static_cast<int>(sum / n) : -1;
  };
  // The variation's Nc3, not the main line's Nf3 of the same ply, is marked (dark).
  EXPECT_LT(brightness(EntryPoint("Nc3")), 96);
  EXPECT_GT(brightness(EntryPoint("Nf3")), 160);
  EXPECT_GT(brightness(EntryPoint("Nc6")), 160);
}

// At the game's start, as after a game is loaded or the replay went back to it, no
// move is marked: the board shows none played. So too at the start of a variation of
// the first move.
TEST_F(NotationWindowTest, AtTheStartNoMoveIsMarkedInTheGameOrInAVariationOfTheFirstMove) {
  Enter(cursor, "e2e4 ( d2d4 d7d5 ) e7e5 g1f3");
  // As after a game is loaded: the game stands at its start.
  cursor.Rewind();
  NotationWindow& w = Make(QSize(320, 300));
  struct Step {
    const char* name;
    std::function<void()> move;
    const char* marked;
    const char* plain;
  };
  const Step steps[] = {
      {"notation_start", [] {}, nullptr, "e4"},
      {"notation_first_move", [&] { cursor.Forward(); }, "e4", "e5"},
      {"notation_variation_start", [&] {
         cursor.Rewind();
         cursor.BeginLine(0);
       }, nullptr, "d4"},
  };
  for (const Step& step : steps) {
    step.move();
    w.Reformat(false);
    w.UpdateMaterial();
    const QImage image = Grab(w, step.name);
    if (step.marked) {
      EXPECT_GT(NotationDarkShare(w, image, EntryPoint(step.marked)), 50) << step.name;
    }
    EXPECT_LT(NotationDarkShare(w, image, EntryPoint(step.plain)), 50) << step.name;
  }
  // Back at the start from a move: the mark leaves it.
  cursor.Rewind();
  w.Reformat(false);
  w.UpdateMaterial();
  const QImage image = Grab(w, "notation_back_to_start");
  for (const char* plain : {"e4", "d4", "e5"}) EXPECT_LT(NotationDarkShare(w, image, EntryPoint(plain)), 50) << plain;
}

// ---- clicks, fold marks and keys

TEST_F(NotationWindowTest, ClicksMoveTheGameOnceAndFoldMarksFoldVisibly) {
  Enter(cursor, "e2e4 e7e5 g1f3 ( b1c3 b8c6 ) b8c6 f1b5");
  NotationWindow& w = Make(QSize(320, 300));
  clicks = 0;
  QTest::mouseClick(w.Rows(), Qt::LeftButton, {}, EntryPoint("Nc6", 1));
  EXPECT_EQ(cursor.Ply(), 4);
  EXPECT_EQ(cursor.Lines().Count(), 0);
  EXPECT_EQ(clicks, 1);
  QTest::mouseClick(w.Rows(), Qt::LeftButton, {}, EntryPoint("Nc6", 1));
  EXPECT_EQ(clicks, 1) << "the same place clicked twice moves the game once";
  QTest::mouseClick(w.Rows(), Qt::LeftButton, {}, EntryPoint("Nc3"));
  EXPECT_EQ(cursor.Lines().Count(), 1);
  EXPECT_EQ(clicks, 2);
  // A click on the move with variations goes to it and folds nothing.
  QTest::mouseClick(w.Rows(), Qt::LeftButton, {}, EntryPoint("Nf3"));
  EXPECT_EQ(cursor.Ply(), 3);
  EXPECT_EQ(cursor.GetVariationsAt(2)->variations->flags & 1, 0);
  // The fold mark folds and the notation leaves the variation out; again, and it is back.
  QTest::mouseClick(w.Rows(), Qt::LeftButton, {}, FlaggedPoint(kNotaIconMask));
  EXPECT_EQ(cursor.Ply(), 2);
  EXPECT_EQ(cursor.GetVariationsAt(2)->variations->flags & 1, 1);
  EXPECT_EQ(MoveEntries(), (std::vector<std::string>{"e4", "e5", "Nf3", "Nc6", "Bb5"}));
  QTest::mouseClick(w.Rows(), Qt::LeftButton, {}, EntryPoint("Bb5"));
  QTest::mouseClick(w.Rows(), Qt::LeftButton, {}, FlaggedPoint(kNotaIconMask));
  EXPECT_EQ(MoveEntries().size(), 7u);
  // Clicks disabled: the game stays.
  w.SetClicksEnabled(false);
  QTest::mouseClick(w.Rows(), Qt::LeftButton, {}, EntryPoint("e4"));
  EXPECT_EQ(cursor.Ply(), 2);
}

// Pixels of exactly this colour in the window's rows.
int CountColour(QWidget* rows, QColor colour) {
  const QImage image = rows->grab().toImage().convertToFormat(QImage::Format_RGB32);
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == colour.rgb();
  return n;
}

// Icon k is a tile of a colour of its own.
QColor IconColour(int icon) { return QColor::fromHsv(icon * 40, 255, 200); }

TEST_F(NotationWindowTest, FoldMarksAndAnnotationsShowTheInstalledIcons) {
  SetNotationIcons([](int icon) {
    QImage tile(16, 16, QImage::Format_RGB32);
    tile.fill(IconColour(icon));
    return tile;
  });
  const QColor folded = IconColour(0), open = IconColour(1);
  Enter(cursor, "e2e4 e7e5 g1f3 ( b1c3 b8c6 ) b8c6 f1b5");
  NotationWindow& w = Make(QSize(480, 300));
  EXPECT_GT(CountColour(w.Rows(), open), 16);
  EXPECT_EQ(CountColour(w.Rows(), folded), 0);
  QTest::mouseClick(w.Rows(), Qt::LeftButton, {}, FlaggedPoint(kNotaIconMask));
  EXPECT_EQ(CountColour(w.Rows(), open), 0);
  EXPECT_GT(CountColour(w.Rows(), folded), 16);
  // Sound 2, video 3, picture 4, arrows 7 beside an annotated move.
  AnnotationSet* set = GetAnnotations(*const_cast<GameMove*>(cursor.GetMove(0)));
  set->SetAudio("a.wav");
  set->SetVideo("v.avi");
  set->SetPicture("p.png");
  set->SetArrows("e2e4");
  w.Reformat(true);
  for (int icon : {2, 3, 4, 7}) EXPECT_GT(CountColour(w.Rows(), IconColour(icon)), 16) << icon;
  for (int icon : {5, 6, 8}) EXPECT_EQ(CountColour(w.Rows(), IconColour(icon)), 0) << icon;
  // An embedded game 5 and a pawn structure 6 beside the reply. Container objects (8)
  // are never made, so no move shows their icon.
  AnnotationSet* reply = GetAnnotations(*const_cast<GameMove*>(cursor.GetMove(1)));
  reply->SetGame(std::make_unique<EmbeddedGame>(std::make_unique<TQGame>()));
  reply->Append(kPawnStructureAnnotation, 1);
  w.Reformat(true);
  for (int icon : {2, 3, 4, 5, 6, 7}) EXPECT_GT(CountColour(w.Rows(), IconColour(icon)), 16) << icon;
  EXPECT_EQ(CountColour(w.Rows(), IconColour(8)), 0);
  SetNotationIcons(nullptr);
}

TEST_F(NotationWindowTest, CursorKeysWalkTheMovesAcrossRowsAndCentreTheRow) {
  Enter(cursor,
        "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7 f1e1 b7b5 a4b3 d7d6 c2c3 e8g8 h2h3 c6b8 d2d4 b8d7 "
        "b1d2 c8b7 b3c2 f8e8 d2f1 e7f8 f1g3 g7g6");
  cursor.GoToPly(3);
  AddComment(*const_cast<GameMove*>(cursor.GetMove(2)), "the main move since long ago", true, 0);
  cursor.Rewind();
  cursor.Forward();
  NotationWindow& w = Make(QSize(200, 140));
  ASSERT_GT(w.GetRowCount(), w.VisibleRows() + 2);
  bool scrolled = false;
  for (int ply = 2; ply <= 28; ++ply) {
    const int64_t top = w.TopRow();
    QTest::keyClick(w.Rows(), Qt::Key_Right);
    ASSERT_EQ(cursor.Ply(), ply);
    if (w.TopRow() != top) {
      scrolled = true;
      EXPECT_EQ(w.TopRow(), std::max<int64_t>(0, std::min<int64_t>(w.CursorRow() - w.VisibleRows() / 2,
                                                                    w.GetRowCount() - w.VisibleRows() + 1)));
    }
    const auto& row = w.Layout().Lines()[w.CursorRow()];
    if (IsMoveEntry(row[0]) && w.Rules().CursorX() == 0) {
      EXPECT_EQ(w.Rules().FirstColumn(), 0);
    }
  }
  EXPECT_TRUE(scrolled);
  QTest::keyClick(w.Rows(), Qt::Key_Right);
  EXPECT_EQ(cursor.Ply(), 28) << "no move beyond the last";
  for (int ply = 27; ply >= 1; --ply) {
    QTest::keyClick(w.Rows(), Qt::Key_Left);
    ASSERT_EQ(cursor.Ply(), ply);
  }
  // The game manager hands the keys on as well.
  EXPECT_TRUE(w.HandleKey(1027));
  EXPECT_EQ(cursor.Ply(), 2);
  EXPECT_FALSE(w.HandleKey(1024));
}

// ---- menu, width, font and material

TEST_F(NotationWindowTest, MenuItemsFollowTheLineAndChangeTheGame) {
  NotationWindow& w = Make(QSize(300, 300));
  {
    auto menu = w.BuildMenu();
    ASSERT_TRUE(menu);
    for (int item : {4, 5, 6, 7, 10, 11, 13}) EXPECT_FALSE(Item(*menu, item)->isEnabled()) << item;
    for (int item : {1, 8, 9, 14, 15, 17}) EXPECT_TRUE(Item(*menu, item)->isEnabled()) << item;
    Item(*menu, 1)->trigger();
    EXPECT_EQ(searches, 1);
  }
  Enter(cursor, "e2e4 e7e5 ( c7c5 g1f3 ) g1f3 b8c6 f1b5");
  game.header.annotator.SetName("Ruth");
  GetAnnotations(*const_cast<GameMove*>(cursor.GetMove(0)))->SetTime(600);
  GetAnnotations(*const_cast<GameMove*>(cursor.GetMove(0)))->SetTextAfter("best by test", 0, 0);
  cursor.GoToPly(4);
  w.Reformat(true);
  auto menu = w.BuildMenu();
  EXPECT_FALSE(Item(*menu, 2)->isEnabled());
  EXPECT_FALSE(Item(*menu, 3)->isEnabled());
  for (int item : {4, 5, 6, 7, 10, 11, 13}) EXPECT_TRUE(Item(*menu, item)->isEnabled()) << item;
  // 7: the rest of the line goes.
  Item(*menu, 7)->trigger();
  EXPECT_EQ(cursor.LineEnd(), 4);
  // 6: the current position becomes the start.
  cursor.GoToPly(2);
  Item(*menu, 6)->trigger();
  EXPECT_EQ(cursor.Ply(), 0);
  EXPECT_EQ(cursor.LineEnd(), 2);
  EXPECT_EQ(Fen4(cursor.GetPosition()), "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6");
  // 5 keeps texts and variations, 4 removes them and the annotator.
  cursor = GameCursor(&second);
  Enter(cursor, "e2e4 e7e5 ( c7c5 ) g1f3");
  AnnotationSet* set = GetAnnotations(*const_cast<GameMove*>(cursor.GetMove(0)));
  set->SetTime(600);
  set->SetTextAfter("best by test", 0, 0);
  second.header.annotator.SetName("Ruth");
  Item(*menu, 5)->trigger();
  EXPECT_EQ(cursor.Ply(), 0);
  EXPECT_LT(set->FindType(kClockTimeAnnotation), 0);
  EXPECT_EQ(set->GetTextAfter(0), "best by test");
  EXPECT_NE(DumpTree(second).find("c5"), std::string::npos);
  EXPECT_EQ(second.header.annotator.Name(), "Ruth");
  cursor.GoToPly(2);
  Item(*menu, 4)->trigger();
  EXPECT_EQ(cursor.Ply(), 0);
  EXPECT_EQ(cursor.GetMove(0)->annotations, nullptr);
  EXPECT_EQ(DumpTree(second).find("c5"), std::string::npos);
  EXPECT_EQ(second.header.annotator.Name(), "");
  // Inside a variation items 2 and 3 are offered; a running job opens no menu.
  cursor.ClearGame();
  Enter(cursor, "e2e4 e7e5 ( c7c5 )");
  cursor.GoToPly(1);
  cursor.BeginLine(0);
  menu = w.BuildMenu();
  EXPECT_TRUE(Item(*menu, 2)->isEnabled());
  EXPECT_TRUE(Item(*menu, 3)->isEnabled());
  jobRunning = true;
  EXPECT_EQ(w.BuildMenu(), nullptr);
  // Without a database window to search in, item 1 is not offered.
  jobRunning = false;
  searchLink = nullptr;
  NotationWindow& bare = Make(QSize(300, 300));
  const auto bareMenu = bare.BuildMenu();
  ASSERT_TRUE(bareMenu);
  EXPECT_FALSE(Item(*bareMenu, 1)->isEnabled());
}

TEST_F(NotationWindowTest, NarrowWindowLaysOutSixtyWideAndTitleIsCentred) {
  game.header.white = TQPlayer::FromNames("Carlsen", "Magnus");
  game.header.black = TQPlayer::FromNames("Anand", "Viswanathan");
  Enter(cursor, "e2e4 e7e5");
  NotationWindow& w = Make(QSize(80, 300));
  EXPECT_EQ(w.Layout().lineWidth, 60);
  w.resize(QSize(400, 300));
  EXPECT_EQ(w.Layout().lineWidth, 375);
  EXPECT_EQ(w.GetPreferredSize().width(), 415);
  Grab(w, "notation_title");
  const int x = w.TitleX(0);
  EXPECT_GT(x, 0);
  // Centred: the same room left and right of the line (within a pixel).
  const QFont bold = w.Font(RowFontKind::kBold).font;
  const int text = QFontMetrics(bold).horizontalAdvance(QString::fromStdString(NotationTitleLines(game)[0][0].text)) +
                   QFontMetrics(bold).horizontalAdvance(QString::fromStdString(NotationTitleLines(game)[0][1].text));
  EXPECT_NEAR(x, (w.TitleWindow()->width() - text) / 2, 1);
}

TEST_F(NotationWindowTest, MaterialDisplayAndFontAreStored) {
  Enter(cursor, "e2e4 d7d5 e4d5");
  app->matDispl = false;
  NotationWindow& w = Make(QSize(300, 300));
  EXPECT_EQ(w.Material(), nullptr);
  auto menu = w.BuildMenu();
  EXPECT_FALSE(Item(*menu, 15)->isChecked());
  Item(*menu, 15)->trigger();
  ASSERT_NE(w.Material(), nullptr);
  EXPECT_TRUE(app->matDispl);
  EXPECT_EQ(w.Material()->height(), NotationWindow::kMaterialHeight);
  ASSERT_EQ(w.Material()->Layout().size(), 1u) << "white is a pawn up";
  EXPECT_TRUE(w.BuildMenu() && Item(*w.BuildMenu(), 15)->isChecked());
  Item(*menu, 15)->trigger();
  EXPECT_EQ(w.Material(), nullptr);
  EXPECT_FALSE(app->matDispl);
  menu.reset();
  // A window made with the setting on has its display at once.
  app->matDispl = true;
  EXPECT_NE(Make(QSize(300, 300)).Material(), nullptr);
  // The font dialog's choice becomes "FontNota".
  app->fontNota = FontSpec{"DejaVu Serif", 0, 30};
  QTimer::singleShot(0, [] {
    std::function<void()> accept;
    accept = [&accept] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        static_cast<QDialog*>(modal)->accept();
        return;
      }
      QTimer::singleShot(5, accept);
    };
    accept();
  });
  window->ChooseFont();
  EXPECT_EQ(app->fontNota.height, 16);
  EXPECT_EQ(app->fontNota.face, "DejaVu Sans");
}

TEST_F(NotationWindowTest, BackgroundFollowsTheWindowColoursSetting) {
  app->winColors = true;
  NotationWindow& w = Make(QSize(300, 200));
  EXPECT_EQ(w.Background(), NamedQColor(21));
  app->winColors = false;
  app->Notify();
  EXPECT_EQ(w.Background(), NamedQColor(8));
  window.reset();
  app->Notify();  // the window detached itself
}

}  // namespace
}  // namespace zh::test
