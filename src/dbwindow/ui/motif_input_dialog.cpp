/*
 * Builds the motif editor's controls, places them around the board by computed coordinates, and
 * carries the motif between the widgets and input_. While the user edits, the shown layer's table
 * lives in the board and the numbers and variant choices in their widgets, so input_ lags behind
 * until ShowLayer or StoreMotif copies the table back and ReadFields the rest. RunMotivInputDialog
 * runs a session: LoadMotif fills the widgets, the user edits, and StoreMotif writes the result
 * after OK.
 */
#include "dbwindow/ui/motif_input_dialog.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "shell/message_ids.h"
#include "shell/ui/app_shell.h"
#include "core/services.h"
#include "database/game/game_cursor.h"
#include "dbwindow/ui/motif_board_window.h"
#include "engines/game/game_manager.h"
#include "gamewindow/ui/position_setup_dialog.h"

namespace zh {

namespace {

constexpr int kToolButtonSize = 40;
// The text the field labels are sized to.
constexpr const char* kLabelSample = "xxxxxxxxx";

QString Text(int id) {
  return MenuText(GetMessageText(id));
}

// Maps the two id ranges onto one array: 1..7 become 0..6 and 17..23 become 7..13, so id 18 gives
// 8.
int PieceIndex(int id) {
  return id >= 17 ? 7 + id - 17 : id - 1;
}

}  // namespace

// The order matters: BuildControls asks the board for the button pictures, LayOut needs the
// board's size and the finished controls, and SelectPiece touches every piece button. No layer
// button is checked yet; LoadMotif does that, so it has to run before the dialog is shown.
MotivInputDialog::MotivInputDialog(QWidget* parent, SharedPieceSet fullSet, PositionSource position)
    : ResourceDialog(kResourceId, kHelpId, parent), position_(std::move(position)) {
  setWindowTitle(ToQString(GetMessageTextPlain(msg::M_MOTIF_TITLE)));
  board_ = new MotivBoardWindow(this, std::move(fullSet));
  Register(ControlKind::Image, kBoardWindow, board_);
  BuildControls();
  LayOut();
  SelectPiece(kPawn);
}

QToolButton* MotivInputDialog::PieceButton(int id) const {
  const int index = PieceIndex(id);
  return index >= 0 && index < 14 ? pieces_[static_cast<size_t>(index)] : nullptr;
}

void MotivInputDialog::BuildControls() {
  whiteBox_ = new QWidget(this);
  blackBox_ = new QWidget(this);
  for (int colour = 0; colour < 2; ++colour) {
    QWidget* box = colour ? blackBox_ : whiteBox_;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (int kind = 1; kind <= SquareTable::kAnyPiece; ++kind) {
      const int id = kind + (colour ? 16 : 0);
      auto* button = new QToolButton(box);
      button->setCheckable(true);
      // SelectPiece keeps a single button checked across both boxes. Automatic exclusion would
      // work only among the buttons of one parent, leaving a White and a Black piece checked
      // together.
      button->setAutoExclusive(false);
      button->setFixedSize(kToolButtonSize, kToolButtonSize);
      const QImage picture = board_->Picture(MotifCode(kind, colour), 0, false);
      button->setIcon(QPixmap::fromImage(picture));
      button->setIconSize(QSize(kToolButtonSize - 6, kToolButtonSize - 6));
      connect(button, &QToolButton::clicked, this, [this, id] { SelectPiece(id); });
      pieces_[static_cast<size_t>(PieceIndex(id))] = button;
      Register(ControlKind::PushButton, id, button);
      column->addWidget(button);
    }
  }
  const int layerTexts[3] = {msg::M_MOTIF_REQUIRED, msg::M_MOTIF_FORBIDDEN, msg::M_MOTIF_ONE_OF};
  for (int i = 0; i < 3; ++i) {
    auto* button = new QPushButton(Text(layerTexts[i]), this);
    button->setCheckable(true);
    connect(button, &QPushButton::clicked, this, [this, i] { ShowLayer(i); });
    layers_[static_cast<size_t>(i)] = button;
    Register(ControlKind::PushButton, kRequiredButton + i, button);
  }
  variants_[0] = new QCheckBox(Text(msg::M_MOTIF_COLOURS_REVERSED), this);
  variants_[1] = new QCheckBox(Text(msg::M_MOTIF_MIRRORED), this);
  Register(ControlKind::CheckBox, kColoursReversedBox, variants_[0]);
  Register(ControlKind::CheckBox, kMirroredBox, variants_[1]);
  // In the order of the column: first move, last move, plies.
  const int labelTexts[3] = {msg::M_MOTIF_FIRST_MOVE, msg::M_MOTIF_PLIES, msg::M_MOTIF_LAST_MOVE};
  // Index 0 is the first move, 1 the plies and 2 the last move, in step with the control ids and
  // with ShowFields and ReadFields. The order on screen differs and is set in LayOut, so
  // reordering these texts alone would put labels beside the wrong numbers.
  for (int i = 0; i < 3; ++i) {
    labels_[static_cast<size_t>(i)] = new QLabel(Text(labelTexts[i]), this);
    auto* field = new QLineEdit(this);
    field->setValidator(new QIntValidator(0, 999, field));
    fields_[static_cast<size_t>(i)] = field;
    Register(ControlKind::FixedText, kFirstMoveLabel + i, labels_[static_cast<size_t>(i)]);
    Register(ControlKind::NumberField, kFirstMoveField + i, field);
  }
  current_ = new QPushButton(Text(msg::M_MOTIF_CURRENT), this);
  Register(ControlKind::PushButton, kCurrentButton, current_);
  connect(current_, &QPushButton::clicked, this, &MotivInputDialog::TakeCurrentPosition);

  bottom_[0] = new QPushButton(Text(msg::M_MOTIF_PIECE_HELP), this);
  bottom_[1] = new QPushButton(Text(msg::M_OK), this);
  bottom_[2] = new QPushButton(Text(msg::M_MOTIF_CLEAR), this);
  bottom_[3] = new QPushButton(Text(msg::M_CANCEL), this);
  bottom_[1]->setDefault(true);
  Register(ControlKind::HelpButton, 1, bottom_[0]);
  Register(ControlKind::OkButton, 1, bottom_[1]);
  Register(ControlKind::PushButton, kClearButton, bottom_[2]);
  Register(ControlKind::CancelButton, 1, bottom_[3]);
  connect(bottom_[0], &QPushButton::clicked, this, [this] { emit helpRequested(kHelpId); });
  connect(bottom_[1], &QPushButton::clicked, this, &QDialog::accept);
  connect(bottom_[2], &QPushButton::clicked, this, &MotivInputDialog::ClearBoards);
  connect(bottom_[3], &QPushButton::clicked, this, &QDialog::reject);
}

void MotivInputDialog::LayOut() {
  const int w = board_->SquareWidth(), h = board_->SquareHeight();
  const int boardWidth = 8 * w, boardBottom = 20 + 8 * h;
  board_->setGeometry(20, 20, boardWidth, 8 * h);
  whiteBox_->adjustSize();
  blackBox_->adjustSize();
  whiteBox_->move(20 + boardWidth + 20, 20);
  // The offset of 45 is one 40-pixel button plus a gap of 5, so it must grow with kToolButtonSize.
  blackBox_->move(whiteBox_->x() + 45, 20);
  const int column = blackBox_->x() + blackBox_->width() + 10;
  const int layerHeight = layers_[0]->sizeHint().height();
  int y = 20;
  for (QPushButton* b : layers_) {
    b->setGeometry(column, y, b->sizeHint().width(), layerHeight);
    y += layerHeight + 5;
  }
  y = layers_[2]->y() + layerHeight + 10;
  variants_[0]->setGeometry(column, y, variants_[0]->sizeHint().width(), variants_[0]->sizeHint().height());
  y += variants_[0]->height() + 5;
  variants_[1]->setGeometry(column, y, variants_[1]->sizeHint().width(), variants_[1]->sizeHint().height());
  // One sample width for all labels lines the fields up in a column, whatever the length of the
  // texts.
  const QSize text = fontMetrics().size(0, kLabelSample);
  // Labels in the order first move, last move, plies.
  const int order[3] = {0, 2, 1};
  y = variants_[1]->y() + 40;
  for (int i : order) {
    QLabel* label = labels_[static_cast<size_t>(i)];
    label->setGeometry(column, y, text.width(), text.height());
    QLineEdit* field = fields_[static_cast<size_t>(i)];
    field->setGeometry(label->x() + label->width() + 15, y, field->sizeHint().width() / 2, field->sizeHint().height());
    y += text.height() + 15;
  }
  current_->setGeometry(20, boardBottom + 10, current_->sizeHint().width(), layerHeight);
  const int width = 10 * boardWidth / 4;
  const int m = bottom_[0]->sizeHint().width();
  // The four buttons take the help button's width and share the rest as five equal gaps. With
  // 32-pixel squares the dialog is 640 wide; buttons of 100 leave gaps of 48 and start at 48, 196,
  // 344 and 492.
  const int g = (width - 4 * m) / 5;
  const int row = boardBottom + 10 + layerHeight + 20;
  const int buttonHeight = bottom_[0]->sizeHint().height();
  for (int i = 0; i < 4; ++i) bottom_[static_cast<size_t>(i)]->setGeometry(i * m + (i + 1) * g, row, m, buttonHeight);
  setFixedSize(width, row + buttonHeight + 10);
}

void MotivInputDialog::SelectPiece(int id) {
  const int index = PieceIndex(id);
  if (index < 0 || index >= 14) return;
  // Undoes PieceIndex: index 8 gives kind 2 and colour 1, the second Black button.
  const int kind = index % 7 + 1, colour = index / 7;
  board_->SelectPiece(kind, colour);
  // Setting every button also re-checks one that was clicked while already selected, which the
  // click itself has just unchecked.
  for (size_t i = 0; i < pieces_.size(); ++i) pieces_[i]->setChecked(static_cast<int>(i) == index);
  // With no hot spot given, Qt uses the picture's centre, so the middle of the piece decides which
  // square and quarter a click hits.
  pointer_ = QCursor(QPixmap::fromImage(board_->Picture(MotifCode(kind, colour), 0, false)));
  board_->setCursor(pointer_);
}

void MotivInputDialog::ShowLayer(int layer) {
  if (layer < 0 || layer >= MotifInput::kLayers) return;
  // The board's edits must be saved under the old layer number before it changes; afterwards they
  // would overwrite the new layer's table or be lost.
  input_.tables[static_cast<size_t>(input_.layer)] = board_->Table();
  input_.layer = layer;
  board_->SetTable(input_.tables[static_cast<size_t>(layer)], layer);
  for (int i = 0; i < 3; ++i) layers_[static_cast<size_t>(i)]->setChecked(i == layer);
}

void MotivInputDialog::ShowFields() {
  fields_[0]->setText(QString::number(input_.firstMove));
  fields_[1]->setText(QString::number(input_.requiredPlies));
  fields_[2]->setText(QString::number(input_.lastMove));
  variants_[0]->setChecked(input_.colourReversed);
  variants_[1]->setChecked(input_.mirrored);
}

void MotivInputDialog::ReadFields() {
  // An empty field reads as 0, since toInt returns 0 for text that is no number.
  input_.firstMove = fields_[0]->text().toInt();
  input_.requiredPlies = fields_[1]->text().toInt();
  input_.lastMove = fields_[2]->text().toInt();
  input_.colourReversed = variants_[0]->isChecked();
  input_.mirrored = variants_[1]->isChecked();
}

void MotivInputDialog::LoadMotif(const MotifMask& motif) {
  // The zh:: is needed because the member of the same name hides the free function. The board's
  // current table is not saved first, as the loaded motif replaces it.
  zh::LoadMotif(motif, input_);
  board_->SetTable(input_.tables[static_cast<size_t>(input_.layer)], input_.layer);
  for (int i = 0; i < 3; ++i) layers_[static_cast<size_t>(i)]->setChecked(i == input_.layer);
  ShowFields();
}

void MotivInputDialog::StoreMotif(MotifMask& motif) {
  // Edits to the shown layer exist only in the board until this copy, so converting input_ without
  // it would store an outdated table.
  input_.tables[static_cast<size_t>(input_.layer)] = board_->Table();
  ReadFields();
  zh::StoreMotif(input_, motif);
}

void MotivInputDialog::TakeCurrentPosition() {
  Board board;
  int ply = 0;
  if (!position_ || !position_(board, ply)) return;
  // Typed numbers and ticked boxes go into input_ first; otherwise ShowFields below would put the
  // old values back over them.
  ReadFields();
  zh::TakeCurrentPosition(input_, board, ply);
  board_->SetTable(input_.tables[static_cast<size_t>(input_.layer)], input_.layer);
  ShowFields();
}

// Only the board is refreshed here. The number fields and variant boxes keep what they show, and
// StoreMotif reads them from the widgets later.
void MotivInputDialog::ClearBoards() {
  ClearMotifInput(input_, input_.layer);
  board_->SetTable(input_.tables[static_cast<size_t>(input_.layer)], input_.layer);
}

bool RunMotivInputDialog(QWidget* parent, MotifMask& motif, SharedPieceSet fullSet,
                         MotivInputDialog::PositionSource position) {
  MotivInputDialog dialog(parent, std::move(fullSet), std::move(position));
  dialog.LoadMotif(motif);
  if (!dialog.Run()) return false;
  dialog.StoreMotif(motif);
  // A contradiction is only reported: the motif has already been stored and the answer is still
  // true. On cancel the caller's motif stays untouched.
  if (!motif.IsConsistent()) ErrorBox(GetMessageText(msg::M_MOTIF_CONTRADICTORY));
  return true;
}

bool RunMotivInputDialog(QWidget* parent, MotifMask& motif) {
  AppShell* app = AppShell::Instance();
  return RunMotivInputDialog(parent, motif, MotifPieceSet(app ? app->DisplayClass() : 0), ProgramPosition());
}

MotivInputDialog::PositionSource ProgramPosition() {
  // The shell and its games are looked up on each call, not when the function is made, so the
  // button takes the position current at the click.
  return [](Board& board, int& ply) {
    AppShell* app = AppShell::Instance();
    GameManager* games = app ? app->Games() : nullptr;
    if (!games) return false;
    const GameCursor& cursor = games->Cursor();
    board = cursor.GetPosition().board;
    ply = cursor.Ply();
    return true;
  };
}

SharedPieceSet MotifPieceSet(int screenClass) {
  PieceSets* sets = ThePieceSets();
  // A null result is allowed: the board then keeps its default square size and draws no set
  // pictures.
  return sets ? sets->GetSet(PosInputDialog::PieceStyleForScreen(screenClass)) : nullptr;
}

}  // namespace zh
