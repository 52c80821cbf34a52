/*
 * Tests the small board widgets by driving them with synthetic input and comparing results,
 * geometry and grabbed pixels with fixed expectations. Stub piece sets paint flat colours, so a
 * single pixel tells which side's piece, or which gap, lies at a point. Modal dialogs block in
 * exec(), so their input is queued on the event loop beforehand. Timed widgets run on a fake clock
 * that the test advances by hand, and tests that build widgets call test::TestApp() first.
 */
#include "app/ui/small_widgets.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <tuple>
#include <utility>
#include <vector>

#include <QApplication>
#include <QPushButton>
#include <QRawFont>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "shell/message_ids.h"
#include "widgets/resource_bundle.h"
#include "widgets/dib_bitmap.h"
#include "app_ui/qt_app.h"
#include "board/ui/piece_sets.h"
#include "core/rules/symbols.h"
#include "core/toolbox/dib.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "support/fake_timers.h"
#include "support/recording_services.h"
#include "support/test_fen.h"

namespace zh {
namespace {

// A new QImage holds uninitialised pixels, so the fill is what makes it usable. RGB32 pixels read
// back with alpha 0xFF, which is why expected colours start with 0xFF.
QImage Solid(int w, int h, QRgb colour) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

// Pieces as solid squares: white pieces red, black ones blue; masks fully set.
class SolidSet final : public PieceBMPSet {
 public:
  explicit SolidSet(int size)
      : size_(size), white_(Solid(size, size, 0xFFFF0000)), black_(Solid(size, size, 0xFF0000FF)),
        mask_(Solid(size, size, 0xFFFFFFFF)) {}
  // Only the colour matters: 0 gives the red square, any other value the blue one. The result
  // refers to a member, so the set must outlive its users.
  const QImage& GetPieceBitmap(int, int colour, int) const override { return colour ? black_ : white_; }
  const QImage& GetSquareBitmap(int) const override { return white_; }
  const QImage& GetSelectionBitmap() const override { return white_; }
  const QImage& GetPieceMask(int) const override { return mask_; }
  // none_ is never assigned and stays a null QImage.
  const QImage& GetInvertedMask(int) const override { return none_; }
  int GetSquareSize() const override { return size_; }
  void HalveSize() override {}
  const QImage& GetDarkSquareOverlay() const override { return none_; }
  bool IsPlainDrawing() const override { return true; }

 private:
  int size_;
  QImage white_, black_, mask_, none_;
};

// Answers every request with the same shared set, whatever size or colours are asked for, so
// layouts depend only on the size given here.
class SolidSets final : public PieceSets {
 public:
  explicit SolidSets(int size) : set_(std::make_shared<SolidSet>(size)) {}
  SharedPieceSet GetSet(int) override { return set_; }
  SharedPieceSet GetColoredSet(int, const BoardColors&) override { return set_; }
  SharedPieceSet GetDisplaySet(int) override { return set_; }

 private:
  SharedPieceSet set_;
};

// Runs `drive` on the next promotion dialog that opens.
void DriveNextPromotion(std::function<void(PromotionDialog&)> drive) {
  // The zero timer fires once an event loop runs, so this must be called before exec(), which does
  // not return until the dialog closes.
  QTimer::singleShot(0, [drive] {
    if (auto* d = dynamic_cast<PromotionDialog*>(QApplication::activeModalWidget())) {
      drive(*d);
      return;
    }
    // No promotion dialog is active yet, so try again on the next pass of the event loop. The
    // polling ends only when one appears.
    DriveNextPromotion(drive);
  });
}

TEST(PromotionDialog, LayoutAtSquareSize10ClicksKeysAndEscape) {
  test::TestApp();
  SolidSet set(10);
  PromotionDialog dialog(nullptr, set, 0);
  // 24 * 21 / 4 is 126: four 24-pixel buttons 30 apart from x = 6 end at 120, leaving the same
  // margin of 6 on the right. The height is 6 + 24 + 6.
  EXPECT_EQ(dialog.size(), QSize(24 * 21 / 4, 36));
  const QImage shot = dialog.grab().toImage();
  ASSERT_TRUE(shot.save(QString(ZH_OUTPUT_DIR) + "/promotion_10.png"));
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const QPoint at(6 + i * 30, 6);
    EXPECT_EQ(dialog.Button(i)->geometry(), QRect(at, QSize(24, 24)));
    // The piece shows in the middle of its button.
    EXPECT_EQ(shot.pixel(at + QPoint(12, 12)), 0xFFFF0000u);
  }
  // Results of the buttons from left to right; they are not in numeric order.
  const int expected[] = {2, 5, 4, 3};
  for (int i = 0; i < 4; ++i) {
    PromotionDialog clicked(nullptr, set, 0);
    DriveNextPromotion([i](PromotionDialog& d) { QTest::mouseClick(d.Button(i), Qt::LeftButton); });
    EXPECT_EQ(clicked.exec(), expected[i]);
    // Tab moves on from the first button, Enter presses the focused one.
    PromotionDialog keyed(nullptr, set, 1);
    DriveNextPromotion([i](PromotionDialog& d) {
      d.Button(0)->setFocus();
      // Each Tab moves the focus, so the focused widget is looked up again for every key.
      for (int k = 0; k < i; ++k) QTest::keyClick(d.focusWidget(), Qt::Key_Tab);
      EXPECT_EQ(d.focusWidget(), d.Button(i));
      QTest::keyClick(d.focusWidget(), Qt::Key_Return);
    });
    EXPECT_EQ(keyed.exec(), expected[i]);
  }
  PromotionDialog escaped(nullptr, set, 0);
  DriveNextPromotion([](PromotionDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); });
  // 0 is QDialog's rejected result and differs from all four piece results, so a caller can tell a
  // refusal from a choice.
  EXPECT_EQ(escaped.exec(), 0);
}

// The cursor's promotion link answered by the dialog: Escape refuses the move.
struct PromotionAsker {
  // Not owned; the set must outlive each call of Ask.
  const PieceBMPSet* set;
  std::function<void(PromotionDialog&)> drive;
  int32_t Ask(std::intptr_t) {
    PromotionDialog dialog(nullptr, *set, 0);
    // Queued before exec() blocks. The drive is passed by value, so it can be replaced between two
    // calls of Ask.
    DriveNextPromotion(drive);
    return dialog.exec();
  }
};

TEST(PromotionDialog, AnswersTheCursorsPromotionLink) {
  test::TestApp();
  SolidSet set(32);
  TQGame game;
  game.body.SetSetUpStart(test::ParseFenForTest("8/4P3/8/8/8/8/k7/4K3 w - - 0 1"), 50);
  GameCursor cursor(&game);
  PromotionAsker asker{&set, [](PromotionDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }};
  // The link is bound to the address of asker, so asker must outlive its use, and a drive assigned
  // later takes effect without binding again.
  cursor.callbacks[kPromotionPiece] = CallbackLink::Bind<PromotionAsker, &PromotionAsker::Ask>(&asker);
  // Squares count file by file: file * 8 + rank, both from 0, so e7 is 38 and e8 is 39.
  const int e7 = 4 * 8 + 6, e8 = 4 * 8 + 7;
  // The refused promotion returns 1 and leaves the main line empty, so the same move can be tried
  // again below.
  EXPECT_EQ(cursor.AddMove(e7, e8, 0, 0), 1);
  EXPECT_EQ(game.body.mainLine.Count(), 0);
  asker.drive = [](PromotionDialog& d) { QTest::mouseClick(d.Button(1), Qt::LeftButton); };
  EXPECT_EQ(cursor.AddMove(e7, e8, 0, 0), 0);
  EXPECT_EQ(cursor.GetPosition().board[e8], kRook);
}

TEST(MaterialDisplay, SurplusRowsFromTheirStartsAPieceAndAQuarterApart) {
  test::TestApp();
  SolidSets sets(16);
  MaterialDisplay display(nullptr, sets, 0);
  display.resize(200, 30);
  Board& board = display.GetBoard();
  board.Clear();
  // Each side has a king, so the kings cancel out. That leaves two surplus white pieces and one
  // black one, the three entries expected below.
  board[MakeSquare(0, 0)] = kKing;
  board[MakeSquare(4, 7)] = kKing | kBlackBit;
  board[MakeSquare(1, 0)] = kQueen;
  board[MakeSquare(2, 0)] = kRook;
  board[MakeSquare(3, 7)] = kKnight | kBlackBit;
  const auto placed = display.Layout();
  ASSERT_EQ(placed.size(), 3u);
  EXPECT_EQ(placed[0].x, 10);
  EXPECT_EQ(placed[1].x, 10 + 20);  // 1.25 × 16
  // Black's row starts 10 pixels into the right half of the 200-pixel widget.
  EXPECT_EQ(placed[2].x, 100 + 10);
  EXPECT_EQ(placed[2].colour, 1);
  for (const auto& p : placed) EXPECT_EQ(p.y, 7);  // (30 - 16) / 2
  const QImage shot = display.grab().toImage();
  // The first piece covers x 10 to 25 and the second 30 to 45, so 27 falls in the gap and 9 lies
  // just left of the row.
  EXPECT_EQ(shot.pixel(10, 10), 0xFFFF0000u);
  EXPECT_EQ(shot.pixel(30, 10), 0xFFFF0000u);
  EXPECT_NE(shot.pixel(27, 10), 0xFFFF0000u);  // the gap between them
  EXPECT_EQ(shot.pixel(110, 10), 0xFF0000FFu);
  EXPECT_NE(shot.pixel(9, 10), 0xFFFF0000u);
}

TEST(LanguageToolBox, FollowsItsImageTable) {
  test::TestApp();
  LanguageToolBox box(nullptr);
  // Images by language index; entries 3 and 4 are swapped against numeric order, so an image
  // cannot be computed as base plus index.
  const int marked[] = {430, 431, 432, 434, 433, 435, 436};
  const int plain[] = {420, 421, 422, 424, 423, 425, 426};
  for (int i = 0; i < 7; ++i) {
    box.SetLanguageMarked(true, i);
    // Languages are indexed from 0 but the buttons' ids start at 1, hence i + 1.
    EXPECT_EQ(box.ImageOf(i + 1), marked[i]);
    box.SetLanguageMarked(false, i);
    EXPECT_EQ(box.ImageOf(i + 1), plain[i]);
  }
  box.CheckLanguage(2);
  box.CheckLanguage(4);
  // Checking language 4 checks button 5 and releases button 3, which language 2 had checked.
  EXPECT_EQ(box.CheckedId(), 5);
  EXPECT_FALSE(box.Item(3)->isChecked());
  EXPECT_TRUE(box.Item(5)->isChecked());
  int clicks = 0;
  // The link hands its object pointer back as void*, so the lambda needs no capture to reach the
  // counter.
  box.SetClickLink(CallbackLink(&clicks, [](void* o, std::intptr_t) {
    ++*static_cast<int*>(o);
    return 0;
  }));
  QTest::mouseClick(box.Item(7), Qt::LeftButton);
  EXPECT_EQ(box.ClickedIndex(), 6);
  EXPECT_EQ(clicks, 1);
}

TEST(Diod, ImagesByStateAndNoReloadForTheSameState) {
  test::TestApp();
  struct Case {
    int state;
    int withStyle;
    int without;
  } cases[] = {{2, 264, 268}, {3, 263, 267}, {4, 284, 265}, {0, 283, 266}, {7, 283, 266}};
  for (const Case& c : cases) {
    EXPECT_EQ(Diod::ImageOf(c.state, true), c.withStyle);
    EXPECT_EQ(Diod::ImageOf(c.state, false), c.without);
  }
  ResourceBundle bundle;
  ASSERT_TRUE(bundle.Load(ZH_DATA_DIR));
  Diod lamp(nullptr, false);
  EXPECT_EQ(lamp.State(), 3);
  EXPECT_EQ(lamp.LoadCount(), 1);
  EXPECT_EQ(lamp.size(), QSize(16, 16));
  lamp.SetState(2);
  lamp.SetState(2);
  // One load from construction and one for the change from 3 to 2; the repeated SetState(2) adds
  // none.
  EXPECT_EQ(lamp.LoadCount(), 2);
}

TEST(AnimationWindow, ThreeFramesShowInTurnEvery20Ms) {
  test::TestApp();
  test::RecordingServices services;
  // Declared before the windows, so that it is in place when they ask for timers and is destroyed
  // after them.
  test::FakeTimers timers(services.ticks);
  AnimationWindow window(nullptr);
  window.resize(20, 20);
  const QRgb colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
  for (QRgb c : colours) window.AddFrame(Solid(10, 10, c));
  // With the three above this offers eight frames, of which six are kept.
  for (int i = 0; i < 5; ++i) window.AddFrame(Solid(10, 10, 0xFF000000));
  EXPECT_EQ(window.FrameCount(), 6);  // a seventh frame is ignored
  AnimationWindow three(nullptr);
  three.resize(20, 20);
  for (QRgb c : colours) three.AddFrame(Solid(10, 10, c));
  three.Start();
  std::vector<int> shown;
  for (int i = 0; i < 4; ++i) {
    timers.Advance(20);
    shown.push_back(three.ShownFrame());
    // A centred 10 x 10 frame covers 5 to 14 of the 20-pixel window. Drawn from the corner it
    // would end at 9 and miss this pixel.
    EXPECT_EQ(three.Device().pixel(10, 10), colours[shown.back()]);  // centred
  }
  EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 0}));
  // The clock stands at 99 and the next frame is due at 100, so frame 0 must still show.
  timers.Advance(19);
  EXPECT_EQ(three.ShownFrame(), 0);
}

TEST(SymbolMenus, IdsAndTexts) {
  test::TestApp();
  test::RecordingServices services;
  // The texts are set before the menus are built; item 10, whose message gets no text here, is
  // expected to read NOTEXT.
  services.texts[msg::M_SYMBOL_NONE] = "none";
  services.texts[msg::M_SYMBOL_ONLY_MOVE] = "only move";
  services.texts[msg::M_SYMBOL_UNCLEAR] = "unclear";
  auto marks = NewMenuMARKS(nullptr);
  auto evals = NewMenuEVALS(nullptr);
  ASSERT_EQ(marks->actions().size(), 9);
  ASSERT_EQ(evals->actions().size(), 16);
  struct Case {
    SymbolMenu* menu;
    int id;
    std::string text;
  } cases[] = {
      {marks.get(), 1, "none"},       {marks.get(), 2, "!"},  {marks.get(), 4, "!?"},
      {marks.get(), 9, "only move"},  {evals.get(), 1, "none"}, {evals.get(), 2, "+-"},
      {evals.get(), 6, "unclear"},    {evals.get(), 10, "NOTEXT"},
      {evals.get(), 12, SymbolText(36).ToUtf8()}, {evals.get(), 16, SymbolText(146).ToUtf8()},
  };
  for (const Case& c : cases) {
    QAction* action = c.menu->ItemAction(c.id);
    ASSERT_NE(action, nullptr) << c.id;
    EXPECT_EQ(action->text().toStdString(), c.text) << c.id;
  }
  evals->ItemAction(13)->trigger();
  EXPECT_EQ(evals->Chosen(), 13);
}

// Every symbol of the menus is drawn by the menu's own font: a glyph that it lacks
// (the slight advantages, on a desktop whose font is DejaVu Sans) would come faint from
// a fallback font, and is spelled out instead.
TEST(SymbolMenus, EverySymbolIsDrawnByTheMenusFont) {
  test::TestApp();
  auto marks = NewMenuMARKS(nullptr);
  auto evals = NewMenuEVALS(nullptr);
  for (const auto& [menu, items] : {std::pair<SymbolMenu*, const std::vector<SymbolMenu::Item>*>{
                                        marks.get(), &MenuMARKS::Items()},
                                    {evals.get(), &MenuEVALS::Items()}}) {
    // QRawFont describes one physical font without fallback, so supportsCharacter tells whether
    // this very font has the glyph.
    const QRawFont raw = QRawFont::fromFont(menu->font());
    ASSERT_TRUE(raw.isValid());
    for (const SymbolMenu::Item& item : *items) {
      // Items with a message id show words from the message texts, not symbols.
      if (item.messageId) continue;
      const QString text = menu->ItemAction(item.id)->text();
      EXPECT_FALSE(text.isEmpty()) << item.id;
      // UCS-4 gives one value per character, where UTF-16 would split those above U+FFFF into
      // surrogate pairs.
      for (const char32_t c : text.toUcs4())
        EXPECT_TRUE(raw.supportsCharacter(c)) << "item " << item.id << " " << text.toStdString();
    }
  }
  // The spelled-out symbols read as a saved game writes them.
  const QRawFont raw = QRawFont::fromFont(evals->font());
  for (const auto& [id, glyph, spelled] : {std::tuple{4, U'\u2A72', "+/="}, {7, U'\u2A71', "=/+"}})
    EXPECT_EQ(evals->ItemAction(id)->text().toStdString(),
              raw.supportsCharacter(glyph) ? QString::fromUcs4(&glyph, 1).toStdString() : spelled);
}

std::vector<uint8_t> CorpusFile(const char* name) {
  std::ifstream in(std::string(ZH_SOURCE_DIR) + "/tests/fuzz/corpus/dib/" + name, std::ios::binary);
  // The empty braces make the end-of-stream iterator. A file that cannot be opened yields an empty
  // vector rather than an error.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(CreateBitmapFromDib, ImagesOnlyFromBitmapsTheLengthHolds) {
  test::TestApp();
  const std::vector<uint8_t> good = CorpusFile("info_8bit");
  ASSERT_FALSE(good.empty());
  DibImage decoded;
  // The decoder's own output is the reference for the size and for each pixel, stored row by row.
  ASSERT_TRUE(DecodeDib(good.data(), good.size(), decoded));
  const QImage image = CreateBitmapFromDib(good.data(), good.size());
  ASSERT_EQ(image.size(), QSize(decoded.width, decoded.height));
  for (int y = 0; y < decoded.height; ++y)
    for (int x = 0; x < decoded.width; ++x)
      EXPECT_EQ(image.pixel(x, y), decoded.pixels[static_cast<size_t>(y * decoded.width + x)]) << x << "," << y;
  // One byte short, or a damaged bitmap: no image.
  EXPECT_TRUE(CreateBitmapFromDib(good.data(), good.size() - 1).isNull());
  const std::vector<uint8_t> cut = CorpusFile("truncated_bits");
  EXPECT_TRUE(CreateBitmapFromDib(cut.data(), cut.size()).isNull());
  // No data at all also gives a null image.
  EXPECT_TRUE(CreateBitmapFromDib(nullptr, 0).isNull());
}

// The far corner is origin plus size, (10 + 30, 20 + 40) = (40, 60), and still counts as inside.
// QRect::contains would stop at 39 and 59.
TEST(IsPointInRect, EdgesIncluded) {
  struct Case {
    QPoint point;
    bool inside;
  } cases[] = {{{10, 20}, true},  {{40, 20}, true},  {{40, 60}, true}, {{10, 60}, true},
               {{41, 30}, false}, {{9, 30}, false},  {{20, 61}, false}, {{20, 19}, false}};
  for (const Case& c : cases)
    EXPECT_EQ(IsPointInRect(c.point, QPoint(10, 20), QSize(30, 40)), c.inside) << c.point.x() << "," << c.point.y();
}

}  // namespace
}  // namespace zh
