/*
 * Runs a modal dialog in which the user builds a chess position, then starts a game from it. The
 * board's mouse events, the palette, the boxes, the fields and the clipboard buttons write to one
 * PositionSetupModel; the model reports back through OnChanged, which copies its state into the
 * controls. The flag showing_ keeps that copying from being taken for user input. The controls and
 * cursors must exist before the dialog becomes the model's listener. RunPositionSetup fills the
 * model from the current game, and reads the position back only after OK.
 */
#include "gamewindow/ui/position_setup_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <algorithm>

#include "shell/app_params.h"
#include "shell/message_file.h"
#include "shell/message_ids.h"
#include "shell/ui/app_shell.h"
#include "widgets/bmp_button.h"
#include "widgets/frames.h"
#include "core/services.h"
#include "database/game/game_cursor.h"
#include "engines/game/game_manager.h"

namespace zh {

namespace {

// Palette rows from the top.
constexpr std::array<int, 6> kPaletteRows = {kKing, kQueen, kRook, kKnight, kBishop, kPawn};
// Pointer resources by piece type 1..6 (king, queen, knight, bishop, rook, pawn).
constexpr std::array<int, 7> kWhitePointers = {0, 257, 258, 259, 260, 261, 262};
// Indexed by piece type like the white table, so slot 0 only fills the place of "no piece". Type
// 3, the knight, gives 259 for White and 266 for Black.
constexpr std::array<int, 7> kBlackPointers = {0, 264, 265, 266, 267, 268, 269};
constexpr int kPaletteGap = 4;
constexpr int kControlHeight = 24;
constexpr int kFrameWidth = 170;
constexpr int kFieldWidth = 80;
constexpr int kButtonHeight = 28;
constexpr int kButtonGap = 6;

QString Text(int id) { return MenuText(GetMessageText(id)); }

// The palette's order differs from the type numbering, so the row has to be looked up. A type not
// in the list gives 6, one past the last row.
int RowOf(int type) {
  return static_cast<int>(std::find(kPaletteRows.begin(), kPaletteRows.end(), type) - kPaletteRows.begin());
}

// The piece's picture on a light square, transparent outside its shape.
QImage PiecePicture(const PieceBMPSet& set, int type, int colour) {
  // The format needs an alpha channel, or the transparent pixels written below could not be
  // stored.
  QImage picture = set.GetPieceBitmap(type, colour, 0).convertToFormat(QImage::Format_ARGB32);
  const QImage& mask = set.GetPieceMask(type);
  // The loop reads both images at the same coordinates, so a mask of another size cannot be used;
  // the picture then stays opaque, square included.
  if (mask.size() != picture.size()) return picture;
  // Light mask pixels belong to the piece. A grey value below 128 counts as background and is
  // cleared.
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (qGray(mask.pixel(x, y)) < 128) picture.setPixel(x, y, qRgba(0, 0, 0, 0));
  return picture;
}

}  // namespace

// The set must not be null: its square size fixes the widget's size here, and later turns mouse
// points into squares.
DialogBoard::DialogBoard(QWidget* parent, SharedPieceSet set) : QWidget(parent), set_(std::move(set)) {
  board_.Clear();
  setFixedSize(8 * SquareSize(), 8 * SquareSize());
}

void DialogBoard::SetBoard(const Board& board) {
  // The dialog calls this on each model change, even when only a box or the move number changed,
  // so an equal board costs no repaint.
  if (!board_.DiffersFrom(board)) return;
  board_.CopySquares(board);
  update();
}

// Pixels count downwards and ranks upwards, hence the 7 minus. With squares of 40, the point (85,
// 300) gives file 2 and rank 7 - 7 = 0, which is c1. A point outside the board gives the nearest
// edge square, and the lower limit of 1 on the size prevents a division by zero.
int DialogBoard::SquareAtPoint(QPoint point) const {
  const int size = std::max(SquareSize(), 1);
  const int file = std::clamp(point.x() / size, 0, 7);
  const int rank = std::clamp(7 - point.y() / size, 0, 7);
  return MakeSquare(file, rank);
}

// The middle of the square, by the same flipped ranks as SquareAtPoint: with squares of 40, e4
// (file 4, rank 3) gives (180, 180).
QPoint DialogBoard::SquareCentre(int square) const {
  const int size = SquareSize();
  return {FileOf(square) * size + size / 2, (7 - RankOf(square)) * size + size / 2};
}

void DialogBoard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int size = SquareSize();
  for (int s = 0; s < 64; ++s) {
    // Empty squares are not skipped, because the set's pictures also supply the square's
    // background.
    const int code = board_[s];
    // a1 is a dark square.
    const int squareColour = (FileOf(s) + RankOf(s)) % 2 == 0 ? 1 : 0;
    painter.drawImage(FileOf(s) * size, (7 - RankOf(s)) * size,
                      set_->GetPieceBitmap(TypeOf(code), ColourOf(code) ? 1 : 0, squareColour));
  }
}

// The model is held by reference and not owned, so it must outlive the mouse events of this board.
PosInpBoard::PosInpBoard(QWidget* parent, SharedPieceSet set, PositionSetupModel& model)
    : DialogBoard(parent, std::move(set)), model_(model) {}

void PosInpBoard::mousePressEvent(QMouseEvent* event) {
  using Button = PositionSetupModel::Button;
  Button button = Button::Left;
  // Buttons other than left, right and middle return without reaching the model.
  if (event->button() == Qt::RightButton) button = Button::Right;
  else if (event->button() == Qt::MiddleButton) button = Button::Middle;
  else if (event->button() != Qt::LeftButton) return;
  model_.MouseButtonDown(SquareAtPoint(event->position().toPoint()), button);
}

void PosInpBoard::mouseReleaseEvent(QMouseEvent* event) {
  // Qt sends the release to the widget that got the press, even with the mouse outside it. A drag
  // that leaves the board therefore ends on the nearest edge square.
  model_.MouseButtonUp(SquareAtPoint(event->position().toPoint()));
}

// The order matters: LayOut and OnChanged use the controls made by BuildControls, and OnChanged
// looks up a cursor made by MakeCursors. The closing call of OnChanged shows the model's starting
// state.
PosInputDialog::PosInputDialog(QWidget* parent, int resource, SharedPieceSet set)
    : ResourceDialog(resource, kHelpId, parent), set_(std::move(set)) {
  setWindowTitle(MenuText(GetMessageTextPlain(msg::M_SETUP_TITLE)));
  BuildControls();
  MakeCursors();
  LayOut();
  model_.SetListener(this);
  OnChanged();
}

// Returns 0 for a type outside king to pawn, which also keeps the table index in range.
int PosInputDialog::PointerIdOf(int type, bool black) {
  if (type < kKing || type > kPawn) return 0;
  return (black ? kBlackPointers : kWhitePointers)[static_cast<size_t>(type)];
}

int PosInputDialog::PieceStyleForScreen(int screenClass) { return 2 + std::clamp(screenClass, 0, 2); }

void PosInputDialog::BuildControls() {
  board_ = new PosInpBoard(this, set_, model_);
  Register(ControlKind::Image, kBoard, board_);

  castlingFrame_ = new QGroupBox(Text(msg::M_SETUP_CASTLING), this);
  Register(ControlKind::GroupBox, kCastlingFrame, castlingFrame_);
  // The colours' messages are words within sentences; as labels they start with a capital.
  const std::string white = GetMessageTextPlainCapitalized(msg::M_WHITE),
                    black = GetMessageTextPlainCapitalized(msg::M_BLACK);
  const std::array<std::string, 4> boxTexts = {white + " 0-0", white + " 0-0-0", black + " 0-0", black + " 0-0-0"};
  // The ids 1 to 4 are also the model's box numbers, while the arrays count from 0. The clipboard
  // buttons use ids 1 to 4 as well, registered under another control kind.
  for (int id = 1; id <= 4; ++id) {
    auto* box = new QCheckBox(ToQString(boxTexts[static_cast<size_t>(id - 1)]), castlingFrame_);
    boxes_[static_cast<size_t>(id - 1)] = box;
    Register(ControlKind::CheckBox, id, box);
    // The toggled signal also fires when OnChanged sets the box, so showing_ has to filter that
    // case out.
    connect(box, &QCheckBox::toggled, this, [this, id](bool on) {
      if (!showing_) model_.SetBox(id, on);
    });
  }

  sideFrame_ = new QGroupBox(Text(msg::M_SETUP_SIDE_TO_MOVE), this);
  Register(ControlKind::GroupBox, kSideFrame, sideFrame_);
  white_ = new QRadioButton(MenuText(GetMessageTextCapitalized(msg::M_WHITE)), sideFrame_);
  black_ = new QRadioButton(MenuText(GetMessageTextCapitalized(msg::M_BLACK)), sideFrame_);
  Register(ControlKind::RadioButton, kWhiteToMove, white_);
  Register(ControlKind::RadioButton, kBlackToMove, black_);
  // The clicked signal comes from the user and not from setChecked, so the side buttons need no
  // showing_ test.
  connect(white_, &QRadioButton::clicked, this, [this] { model_.SetBlackToMove(false); });
  connect(black_, &QRadioButton::clicked, this, [this] { model_.SetBlackToMove(true); });

  moveCaption_ = new QLabel(Text(msg::M_FIRST_MOVE_TITLE), this);
  Register(ControlKind::FixedText, kMoveNumberCaption, moveCaption_);
  moveNumber_ = new QSpinBox(this);
  // Set before the connection below, so that raising the spin box from its default 0 to 1 does not
  // write to the model.
  moveNumber_->setRange(1, PositionSetupModel::kMaxMoveNumber);
  Register(ControlKind::NumberField, kMoveNumber, moveNumber_);
  connect(moveNumber_, &QSpinBox::valueChanged, this, [this](int v) {
    if (!showing_) model_.SetMoveNumber(v);
  });
  epCaption_ = new QLabel(Text(msg::M_SETUP_EN_PASSANT), this);
  Register(ControlKind::FixedText, kEpCaption, epCaption_);
  ep_ = new QLineEdit(this);
  ep_->setMaxLength(1);
  Register(ControlKind::Edit, kEpField, ep_);
  // The textEdited signal is not sent for setText, so OnChanged can fill the field without a loop.
  connect(ep_, &QLineEdit::textEdited, this, [this](const QString& text) { model_.SetEpText(text.toStdString()); });
  // A finished entry is checked against the board at once.
  connect(ep_, &QLineEdit::editingFinished, this, [this] { model_.Refresh(); });

  auto button = [&](int id, const QString& text, ControlKind kind = ControlKind::PushButton) {
    auto* b = new QPushButton(text, this);
    // In a dialog, push buttons are auto-default at first and would take the Return key when
    // focused; switching this off leaves it to OK.
    b->setAutoDefault(false);
    Register(kind, id, b);
    return b;
  };
  ok_ = button(kOk, Text(msg::M_OK), ControlKind::OkButton);
  ok_->setDefault(true);
  // The position is checked again before closing, since the latest entry may have made it invalid;
  // the dialog then stays open.
  connect(ok_, &QPushButton::clicked, this, [this] {
    model_.Refresh();
    if (model_.IsOkEnabled()) accept();
  });
  QPushButton* initial = button(kInitial, Text(msg::M_SETUP_INITIAL));
  connect(initial, &QPushButton::clicked, this, [this] { model_.SetInitialPosition(); });
  QPushButton* empty = button(kEmpty, Text(msg::M_SETUP_EMPTY_BOARD));
  connect(empty, &QPushButton::clicked, this, [this] { model_.SetEmptyBoard(); });
  QPushButton* help = button(kHelp, tr("Help"));
  connect(help, &QPushButton::clicked, this, [this] { emit helpRequested(HelpId()); });
  QPushButton* cancel = button(kCancel, Text(msg::M_CANCEL));
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // LayOut places these from left to right in this order.
  rowButtons_ = {ok_, initial, empty, help, cancel};

  QPushButton* pasteFen = button(kPasteFen, Text(msg::M_SETUP_PASTE_FEN));
  QPushButton* pasteList = button(kPasteList, Text(msg::M_SETUP_PASTE_LIST));
  QPushButton* copyFen = button(kCopyFen, Text(msg::M_SETUP_COPY_FEN));
  QPushButton* copyList = button(kCopyList, Text(msg::M_SETUP_COPY_LIST));
  connect(pasteFen, &QPushButton::clicked, this, [this] { Paste(true); });
  connect(pasteList, &QPushButton::clicked, this, [this] { Paste(false); });
  connect(copyFen, &QPushButton::clicked, this, [this] { Copy(true); });
  connect(copyList, &QPushButton::clicked, this, [this] { Copy(false); });
  // Stacked upwards from the lowest.
  clipButtons_ = {pasteFen, pasteList, copyFen, copyList};

  for (int black = 0; black <= 1; ++black)
    for (int type = kKing; type <= kPawn; ++type) {
      // The piece code is both the palette index and the value sent to the model. Slots whose code
      // is no piece stay null, which LayOut tests for.
      const int code = type | (black ? kBlackBit : 0);
      auto* b = new BMPButton(this, set_->GetPieceBitmap(type, black, 0), true);
      palette_[static_cast<size_t>(code)] = b;
      // The button's link keeps the address of this element, so the links must stay in storage
      // that does not move while the dialog lives, as this fixed array does.
      PaletteLink& link = paletteLinks_[static_cast<size_t>(code)];
      link = {this, code};
      b->SetClickLink(CallbackLink(&link, [](void* o, std::intptr_t) -> int32_t {
        auto* link = static_cast<PaletteLink*>(o);
        link->dialog->Model().SelectPieceByCode(link->code);
        return 0;
      }));
    }
}

void PosInputDialog::MakeCursors() {
  // The hot spot is the middle of the picture, so the square under the centre of the piece is the
  // one clicked.
  const int size = set_->GetSquareSize();
  for (int black = 0; black <= 1; ++black)
    for (int type = kKing; type <= kPawn; ++type)
      cursors_[PointerIdOf(type, black)] =
          QCursor(QPixmap::fromImage(PiecePicture(*set_, type, black)), size / 2, size / 2);
}

QRect PosInputDialog::PaletteRect(int code) const {
  // Palette buttons are 9/7 of a board square. With s = 42, b is 54, the white column starts at
  // 336 + 54 = 390 and the black one at 454, which leaves 10 pixels between them.
  const int s = set_->GetSquareSize(), b = 9 * s / 7;
  const int x = ColourOf(code) ? 8 * s + b + 64 : 8 * s + 54;
  return {x, kBoardTop + RowOf(TypeOf(code)) * (b + kPaletteGap), b, b};
}

void PosInputDialog::LayOut() {
  const int s = set_->GetSquareSize(), b = 9 * s / 7;
  const int boardRight = kBoardLeft + 8 * s, boardBottom = kBoardTop + 8 * s;
  board_->move(kBoardLeft, kBoardTop);
  for (int code = 0; code < 16; ++code)
    if (BMPButton* button = palette_[static_cast<size_t>(code)]) button->setGeometry(PaletteRect(code));

  // This is 20 pixels right of the black palette column, which ends at 8 * s + 2 * b + 64.
  const int frameLeft = 8 * s + 2 * b + 84;
  // The rows stand at fifths (thirds) of their frame's height; the frames are tall
  // enough that the first row clears the frame's title.
  const int titleBand = std::max(castlingFrame_->fontMetrics().height(), sideFrame_->fontMetrics().height()) + 6;
  // With a title band of 22 the height is 5 * 34 = 170. The first row is centred at 34, so its top
  // is at 22, just below the title.
  const int castlingHeight = 5 * (titleBand + kControlHeight / 2);
  castlingFrame_->setGeometry(frameLeft, kBoardTop, kFrameWidth, castlingHeight);
  for (int i = 0; i < 4; ++i)
    boxes_[static_cast<size_t>(i)]->setGeometry(10, castlingHeight * (i + 1) / 5 - kControlHeight / 2,
                                                kFrameWidth - 20, kControlHeight);
  const int sideHeight = 3 * (titleBand + kControlHeight / 2);
  sideFrame_->setGeometry(frameLeft, kBoardTop + castlingHeight + 50, kFrameWidth, sideHeight);
  white_->setGeometry(10, sideHeight / 3 - kControlHeight / 2, kFrameWidth - 20, kControlHeight);
  black_->setGeometry(10, sideHeight * 2 / 3 - kControlHeight / 2, kFrameWidth - 20, kControlHeight);

  // The 50 pixels leave room for the file letters that paintEvent draws under the board.
  const int numberTop = boardBottom + 50;
  moveCaption_->setGeometry(kBoardLeft, numberTop, 8 * s - kFieldWidth - 10, kControlHeight);
  moveNumber_->setGeometry(boardRight - kFieldWidth, numberTop, kFieldWidth, kControlHeight);
  const int epTop = numberTop + kControlHeight + kButtonGap;
  epCaption_->setGeometry(kBoardLeft, epTop, 8 * s - kFieldWidth - 10, kControlHeight);
  ep_->setGeometry(boardRight - kFieldWidth, epTop, kFieldWidth, kControlHeight);

  const int width = frameLeft + kFrameWidth + kBoardLeft;
  // The clipboard buttons above the row's right end begin below the side frame.
  const int sideBottom = kBoardTop + castlingHeight + 50 + sideHeight;
  // The last term reserves four steps of 34 pixels for the clipboard buttons stacked above the
  // row. With s = 42 and a title band of 22, the maximum is 490 and the row starts at 626, so the
  // topmost clipboard button is at 490.
  const int rowTop = std::max(epTop + kControlHeight + 30, sideBottom + kButtonGap) + 4 * (kButtonHeight + kButtonGap);
  // Five equal buttons share the width left by two margins and four gaps; the division's remainder
  // stays free at the right.
  const int buttonWidth = (width - kBoardLeft * 2 - 4 * kButtonGap) / 5;
  for (size_t i = 0; i < rowButtons_.size(); ++i)
    rowButtons_[i]->setGeometry(kBoardLeft + static_cast<int>(i) * (buttonWidth + kButtonGap), rowTop, buttonWidth,
                                kButtonHeight);
  const int clipWidth = kFrameWidth;
  for (size_t i = 0; i < clipButtons_.size(); ++i)
    clipButtons_[i]->setGeometry(width - kBoardLeft - clipWidth,
                                 rowTop - static_cast<int>(i + 1) * (kButtonHeight + kButtonGap), clipWidth,
                                 kButtonHeight);
  setFixedSize(width, rowTop + kButtonHeight + kBoardTop);
}

void PosInputDialog::OnChanged() {
  // While this is set, the handlers of the boxes and the move number ignore the signals caused by
  // the assignments below.
  showing_ = true;
  board_->SetBoard(model_.GetBoard());
  for (int id = 1; id <= 4; ++id) {
    QCheckBox* box = boxes_[static_cast<size_t>(id - 1)];
    if (box->isChecked() != model_.IsBoxChecked(id)) box->setChecked(model_.IsBoxChecked(id));
  }
  // Qt does not let the checked button of an exclusive pair be unchecked directly. When the side
  // changes, the mark moves with the call that checks the other button, so both calls are needed.
  white_->setChecked(!model_.IsBlackToMove());
  black_->setChecked(model_.IsBlackToMove());
  moveNumber_->setValue(model_.MoveNumber());
  // Setting the text moves the text cursor to the end, so an unchanged field is left alone while
  // the user types.
  if (ep_->text().toStdString() != model_.EpText()) ep_->setText(ToQString(model_.EpText()));
  ok_->setEnabled(model_.IsOkEnabled());
  const int pointer = PointerIdOf(model_.SelectedType(), model_.IsSelectedBlack());
  // pointerId_ starts at 0, so the first piece selected also gets its cursor. The dialog repaints
  // because its own paintEvent marks the selected palette place.
  if (pointer != pointerId_) {
    pointerId_ = pointer;
    board_->setCursor(cursors_.at(pointer));
    update();
  }
  showing_ = false;
}

// The kind is ignored: each sound request gives the same system beep.
void PosInputDialog::OnSound(int) { QApplication::beep(); }

void PosInputDialog::Paste(bool fen) {
  // A clipboard without text gives an empty string, which is still passed to the model.
  const std::string text = QGuiApplication::clipboard()->text().toStdString();
  if (fen)
    model_.PasteFen(text);
  else
    model_.PastePieceList(text);
}

void PosInputDialog::Copy(bool fen) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  clipboard->setText(ToQString(fen ? model_.CopyFen() : model_.CopyPieceList()));
  OnSound(PositionSetupModel::kCopiedSound);
}

void PosInputDialog::paintEvent(QPaintEvent* event) {
  ResourceDialog::paintEvent(event);
  QPainter painter(this);
  const int s = set_->GetSquareSize();
  painter.setPen(palette().color(QPalette::WindowText));
  // The outline lies one pixel outside the board, because the board is a child widget and covers
  // what its parent paints beneath it.
  DrawOutline(painter, QRect(kBoardLeft - 1, kBoardTop - 1, 8 * s + 2, 8 * s + 2));
  const QRect selected = PaletteRect(model_.SelectedType() | (model_.IsSelectedBlack() ? kBlackBit : 0));
  DrawBevel(painter, selected, 2, false, kSideAll, false);
  const QFontMetrics metrics(font());
  const int bottom = kBoardTop + 8 * s;
  for (int file = 0; file < 8; ++file)
    DrawTextCentred(painter, kBoardLeft + file * s, s, bottom + 4 + metrics.ascent(), QString(QChar('a' + file)));
  for (int rank = 0; rank < 8; ++rank) {
    // Centres the digit on its row by its baseline: with s = 42, ascent 12 and descent 3, the
    // offset is 51 / 2 = 25. Row 0 is the top one, so it gets the digit 8.
    const int y = kBoardTop + rank * s + (s + metrics.ascent() - metrics.descent()) / 2;
    DrawTextRight(painter, kBoardLeft - 4, y, QString(QChar('8' - rank)));
  }
}

bool RunPositionSetup(QWidget* parent, GameManager& manager, SharedPieceSet set) {
  PosInputDialog dialog(parent, PosInputDialog::kResourceId, std::move(set));
  dialog.Model().SetFromGame(manager.Cursor());
  // Cancelling returns here, before the manager is given a new position.
  if (!dialog.Run()) return false;
  Position position;
  // ReadPosition fills the position through its argument and returns the first move's number; the
  // OK handler has let only an accepted position get this far.
  const int moveNumber = dialog.Model().ReadPosition(position);
  manager.NewPosition(position, moveNumber);
  // A remark of the coach on the game before does not speak of this position.
  manager.ShowMessageLine({});
  return true;
}

bool RunPositionSetup(QWidget* parent, GameManager& manager, int screenClass) {
  PieceSets* sets = ThePieceSets();
  if (!sets) return false;
  // The pieces in the colours of the user's board.
  const int style = PosInputDialog::PieceStyleForScreen(screenClass);
  AppShell* app = AppShell::Instance();
  // Without a running shell or its settings, the set is used in its plain colours.
  const AppParams* settings = app ? app->App() : nullptr;
  return RunPositionSetup(parent, manager,
                          settings ? sets->GetColoredSet(style, settings->boardColors) : sets->GetSet(style));
}

}  // namespace zh
