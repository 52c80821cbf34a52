// The search-mask dialog and the annotation dialog off screen: range fields that check
// their boxes when typed into (not when loaded), the controls hidden without
// annotations, cancel, and the annotation dialog's "any text" and "any symbol" boxes.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QTest>
#include <string>

#include "app_ui/qt_app.h"
#include "core/rules/board.h"
#include "database/eco_text.h"
#include "database/masks/search_mask.h"
#include "dbwindow/ui/annotation_mask_dialog.h"
#include "dbwindow/ui/motif_board_window.h"
#include "dbwindow/ui/motif_input_dialog.h"
#include "dbwindow/ui/search_mask_dialog.h"
#include "dbwindow_dialogs/dialog_support.h"
#include "gamewindow/ui/attr_dialog.h"
#include "support/recording_services.h"

namespace zh::test {
namespace {

using D = SearchMaskDialog;

// Drives the search-mask dialog and the dialogs opened from it by simulated clicks and typing,
// then checks the mask that comes back. Some tests use a dialog object directly with LoadMask and
// StoreMask; others run it modally, where the actions are queued with OnNextModal before the
// blocking call. Where one dialog opens another, the inner action is queued inside the outer one,
// just before the click that opens it. Masks are compared through their written bytes, so a change
// in any stored field is noticed.
std::string Bytes(const SearchMask& m) {
  std::string out;
  m.Write(out);
  return out;
}

class SearchDialog : public ::testing::Test {
 protected:
  // Qt needs the application object before a dialog can be built.
  void SetUp() override { TestApp(); }
  RecordingServices services;
};

TEST_F(SearchDialog, TypingIntoARangeChecksItsBoxLoadingDoesNot) {
  SearchMask mask;
  mask.header.yearFrom = 1990, mask.header.yearTo = 1999;  // shown, yet off
  D d(nullptr, true);
  d.LoadMask(mask);
  EXPECT_EQ(d.EditField(D::kYearFrom)->text(), "1990");
  // Pairs a field with the check box that typing into it has to switch on.
  const std::pair<int, int> ranges[] = {{D::kYearTo, D::kYear},
                                        {D::kEloMin, D::kElo},
                                        {D::kEcoTo, D::kEco},
                                        {D::kMovesFrom, D::kMoves}};
  for (const auto& [edit, box] : ranges) EXPECT_FALSE(d.Box(box)->isChecked()) << box;
  for (const auto& [edit, box] : ranges) {
    Type(d.EditField(edit), edit == D::kEcoTo ? "C4" : "2001");
    EXPECT_TRUE(d.Box(box)->isChecked()) << box;
  }
  // The upper year already holds 2001, so this makes the range run backwards on purpose.
  Type(d.EditField(D::kYearFrom), "2005");
  Click(d.ControlAs<QRadioButton>(ControlKind::RadioButton, 2));
  Click(d.Box(D::kDraw));
  SearchMask out;
  d.StoreMask(out);
  EXPECT_TRUE(out.header.yearOn);
  EXPECT_EQ(out.header.yearFrom, 2005);
  // The upper bound was typed as 2001 and is raised to the lower one.
  EXPECT_EQ(out.header.yearTo, 2005);
  EXPECT_EQ(out.header.eloMode, 2);
  EXPECT_EQ(out.header.eloMin, 2001);
  // Draw is the bit with value 2; the cancel test shows that White's win is the one with value 4.
  EXPECT_EQ(out.header.resultMask, 2);
  EXPECT_EQ(out.header.ecoFrom, MakeEco(0, 0));  // as loaded
  // A shortened code as upper bound reaches to the end of its group: C4 stands for everything up
  // to C49, which is 2 * 100 + 49 = 249 when counting from A00 as 0.
  EXPECT_EQ(out.header.ecoTo, MakeEco(249, 127));

  // Reset shows a fresh mask.
  Click(d.ControlAs<QPushButton>(ControlKind::PushButton, D::kResetButton));
  // The year box was ticked by typing, so finding it off shows that the reset reached the
  // controls.
  EXPECT_FALSE(d.Box(D::kYear)->isChecked());
  EXPECT_TRUE(d.Box(D::kIgnoreColours)->isChecked());
}

TEST_F(SearchDialog, WithoutAnnotationsTheMedalsAreHidden) {
  // Both modes run through the same checks, so controls are tested for being shown as well as for
  // being hidden.
  for (bool allowed : {true, false}) {
    D d(nullptr, allowed);
    // A child widget counts as visible only once its window is shown.
    d.show();
    EXPECT_EQ(d.Control(ControlKind::PushButton, D::kMedalButton)->isVisible(), allowed);
    EXPECT_TRUE(d.Control(ControlKind::PushButton, D::kAnnotationButton)->isVisible());
    ModalDialogANNOMASK a(nullptr, allowed);
    a.show();
    for (int id : {ModalDialogANNOMASK::kText1, ModalDialogANNOMASK::kText2, ModalDialogANNOMASK::kSymbols}) {
      EXPECT_EQ(a.Field(id)->isVisible(), allowed) << id;
      EXPECT_EQ(a.Control(ControlKind::FixedText, id)->isVisible(), allowed) << id;
    }
    for (int c : {AnnotationMask::kContentBits16to18, AnnotationMask::kPawnStructures, AnnotationMask::kPiecePaths,
                  AnnotationMask::kWholeWords})
      EXPECT_EQ(a.Box(c)->isVisible(), allowed) << c;
    EXPECT_TRUE(a.Box(AnnotationMask::kSquaresOrArrows)->isVisible());
  }
}

TEST_F(SearchDialog, CancelLeavesTheMaskAndOkAnswersWhetherAnythingIsSet) {
  SearchMask mask;
  mask.SetPlayers("Tal", "", "", "", true);
  // White's win is already ticked when the dialog opens, so a click on that box removes it.
  mask.header.resultMask = 4;
  const std::string before = Bytes(mask);
  OnNextModal<D>([](D& d) {
    Type(d.EditField(D::kLast1), "Karpov");
    Click(d.Box(D::kWhiteWon));
    Click(d.ControlAs<QPushButton>(ControlKind::CancelButton, 1));
  });
  // Cancel answers 0, and the bytes must be those taken before the name and the result were
  // edited.
  EXPECT_EQ(RunSearchMaskDialog(true, mask), 0);
  EXPECT_EQ(Bytes(mask), before);

  OnNextModal<D>([](D& d) {
    Type(d.EditField(D::kLast1), "");
    Click(d.Box(D::kWhiteWon));
    Click(d.ControlAs<QPushButton>(ControlKind::OkButton, 1));
  });
  // OK with nothing left to search for answers -1, which tells it apart from cancel; OK with an
  // active mask answers 1.
  EXPECT_EQ(RunSearchMaskDialog(true, mask), -1);
  EXPECT_FALSE(mask.HasPlayers());
  EXPECT_EQ(mask.header.resultMask, 0);
  EXPECT_FALSE(mask.IsActive());

  OnNextModal<D>([](D& d) {
    Click(d.Box(D::kTextsOnly));
    Click(d.ControlAs<QPushButton>(ControlKind::OkButton, 1));
  });
  EXPECT_EQ(RunSearchMaskDialog(true, mask), 1);
  EXPECT_TRUE(mask.header.textsOnly);

  // A mask of header criteria alone is not the dialog's.
  HeaderSearchMask header;
  // No action is queued for this call, so it has to return without opening a dialog that would
  // wait for input.
  EXPECT_EQ(RunSearchMaskDialog(true, header), 0);
}

TEST_F(SearchDialog, TheMedalButtonPicksTheMedalMask) {
  SearchMask mask;
  OnNextModal<D>([](D& d) {
    // Queued before the click on the medal button, because that click returns only after the medal
    // dialog is closed. Until that dialog is the active one, the helper keeps trying.
    OnNextModal<ModalDialogGAMEATTR>([](ModalDialogGAMEATTR& medals) {
      Click(medals.Box(2));
      Click(medals.Box(5));
      Click(medals.ControlAs<QPushButton>(ControlKind::OkButton, 1));
    });
    Click(d.ControlAs<QPushButton>(ControlKind::PushButton, D::kMedalButton));
    Click(d.ControlAs<QPushButton>(ControlKind::OkButton, 1));
  });
  EXPECT_EQ(RunSearchMaskDialog(true, mask), 1);
  // Box n sets bit n - 1: boxes 2 and 5 give 2 + 16 = 18.
  EXPECT_EQ(mask.annotations.medalMask, (1 << 1) | (1 << 4));
  EXPECT_TRUE(mask.AnnotationsOn());
}

TEST_F(SearchDialog, AnnotationButtonAndTheAnyBoxes) {
  SearchMask mask;
  // Both "any" criteria are set beforehand, so the annotation dialog opens with the two boxes
  // ticked.
  mask.annotations.criteria[AnnotationMask::kTextAnnotations] = 1;
  mask.annotations.criteria[AnnotationMask::kSymbolAnnotations] = 1;
  OnNextModal<D>([](D& d) {
    OnNextModal<ModalDialogANNOMASK>([](ModalDialogANNOMASK& a) {
      EXPECT_EQ(a.Field(ModalDialogANNOMASK::kText1)->textMargins(), QMargins(1, 1, 1, 1));
      QCheckBox* text = a.Box(AnnotationMask::kTextAnnotations);
      QCheckBox* symbol = a.Box(AnnotationMask::kSymbolAnnotations);
      EXPECT_TRUE(text->isChecked());
      EXPECT_TRUE(symbol->isChecked());
      // A particular text rules out "any text", yet it must leave the symbol box alone; the symbol
      // field then does the same for its own box.
      Type(a.Field(ModalDialogANNOMASK::kText2), "sacrifice");
      EXPECT_FALSE(text->isChecked());
      EXPECT_TRUE(symbol->isChecked());
      Type(a.Field(ModalDialogANNOMASK::kSymbols), "!");
      EXPECT_FALSE(symbol->isChecked());
      Click(a.ControlAs<QPushButton>(ControlKind::OkButton, 1));
    });
    EXPECT_FALSE(d.Box(D::kAnnotations)->isChecked());
    Click(d.ControlAs<QPushButton>(ControlKind::PushButton, D::kAnnotationButton));
    // The click above comes back after the annotation dialog was accepted, so the box can be
    // checked at once.
    EXPECT_TRUE(d.Box(D::kAnnotations)->isChecked());
    Click(d.ControlAs<QPushButton>(ControlKind::OkButton, 1));
  });
  EXPECT_EQ(RunSearchMaskDialog(true, mask), 1);
  EXPECT_TRUE(mask.annotationsOn);
  EXPECT_EQ(mask.annotations.text2, "sacrifice");
  // The criterion is stored as set although its box was off, because a text was given.
  EXPECT_EQ(mask.annotations.criteria[AnnotationMask::kTextAnnotations], 1);
  EXPECT_NE(mask.annotations.symbols.move, 0);
  EXPECT_TRUE(mask.annotations.active);

  // Loaded again: the boxes stay off while a text or a symbol is given.
  ModalDialogANNOMASK again(nullptr, true);
  again.LoadMask(mask.annotations);
  EXPECT_FALSE(again.Box(AnnotationMask::kTextAnnotations)->isChecked());
  EXPECT_FALSE(again.Box(AnnotationMask::kSymbolAnnotations)->isChecked());
  EXPECT_EQ(again.Field(ModalDialogANNOMASK::kText2)->text(), "sacrifice");
}

// Ticking "Position" without a position opens the position's dialog: cancelled, the
// box stays unticked; a pawn set on e4 there, it stays ticked and the mask searches
// for it. With a position set, the box ticks without the dialog.
TEST_F(SearchDialog, TickingPositionWithoutOneOpensItsDialog) {
  D d(nullptr, true);
  d.LoadMask(SearchMask());
  int opened = 0;
  OnNextModal<MotivInputDialog>([&opened](MotivInputDialog& m) {
    ++opened;
    m.reject();
  });
  // The click runs the position dialog to its end, so the counter and the box are final on the
  // next line.
  Click(d.Box(D::kMotif));
  EXPECT_EQ(opened, 1);
  EXPECT_FALSE(d.Box(D::kMotif)->isChecked());

  OnNextModal<MotivInputDialog>([&opened](MotivInputDialog& m) {
    ++opened;
    MotivBoardWindow& board = *m.BoardWindow();
    // File 4 and rank 3, both counted from 0, are e4. The pawn needs no picking, as it is the
    // piece selected when the editor opens.
    const QRect e4 = board.SquareRect(MakeSquare(4, 3));
    QTest::mouseClick(&board, Qt::LeftButton, {}, e4.topLeft() + QPoint(e4.width() / 4, e4.height() / 4));
    Click(m.ControlAs<QPushButton>(ControlKind::OkButton, 1));
  });
  Click(d.Box(D::kMotif));
  EXPECT_EQ(opened, 2);
  EXPECT_TRUE(d.Box(D::kMotif)->isChecked());
  SearchMask out;
  d.StoreMask(out);
  EXPECT_TRUE(out.motifOn);

  // Unticking keeps the position, so the next click finds one and has no reason to open the
  // dialog; the counter stays at 2.
  Click(d.Box(D::kMotif));
  EXPECT_FALSE(d.Box(D::kMotif)->isChecked());
  Click(d.Box(D::kMotif));
  EXPECT_TRUE(d.Box(D::kMotif)->isChecked());
  EXPECT_EQ(opened, 2);
}

}  // namespace
}  // namespace zh::test
