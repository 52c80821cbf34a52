/*
 * Builds a dialog of six label and value rows and two groups of four check boxes, then shows one
 * SysInfo record in it. The constructor creates and registers the controls under numeric ids, and
 * Fill finds them again by those ids, so both must keep the same numbering. ShowSystemInfo holds
 * the required order: construct, fill, run.
 */
#include "app/ui/sys_info_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/message_ids.h"
#include "core/services.h"

namespace zh {

namespace {

// Also the grid row of the standard buttons, so they stay below the last pair when pairs are
// added. Fill sets each value by hand and needs a matching call.
constexpr int kPairs = 6;
constexpr int kPairLabels[kPairs] = {msg::M_MEMORY_LABEL, msg::M_SYSINFO_HASH1, msg::M_SYSINFO_HASH2,
                                     msg::M_SYSINFO_HASH, msg::M_SYSINFO_TIME, msg::M_SYSINFO_ENGINE_VALUE};
constexpr int kEngineBoxes[4] = {msg::M_PERM_BRAIN, msg::M_SYSINFO_BOOK_PRESENT, msg::M_SYSINFO_BOOK_ON,
                                 msg::M_SYSINFO_CLOCK_LEVEL};
constexpr int kBookBoxes[4] = {msg::M_SYSINFO_TREE, msg::M_SYSINFO_FIXED_DISK, msg::M_SYSINFO_WRITABLE,
                               msg::M_SYSINFO_LEARNING};

QString Plain(int id) { return ToQString(GetMessageTextPlain(id)); }

// Hands out ids in the order of `texts`: a firstId of 13 gives the boxes 13 to 16, and the caller
// registers the returned group under 17.
QGroupBox* MakeGroup(QWidget* parent, int title, const int (&texts)[4], int firstId,
                     const std::function<void(int, QCheckBox*)>& add) {
  auto* group = new QGroupBox(Plain(title), parent);
  auto* column = new QVBoxLayout(group);
  for (int i = 0; i < 4; ++i) {
    auto* box = new QCheckBox(Plain(texts[i]), group);
    // The boxes show facts; they take no input.
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Ignoring the mouse is not enough: with keyboard focus, the space bar could still toggle a
    // box.
    box->setFocusPolicy(Qt::NoFocus);
    column->addWidget(box);
    add(firstId + i, box);
  }
  return group;
}

}  // namespace

ModalDialogSYS_INFO::ModalDialogSYS_INFO(QWidget* parent) : ResourceDialog(kResourceId, 0, parent) {
  setWindowTitle(Plain(msg::M_SYSINFO_TITLE));
  auto* grid = new QGridLayout(this);
  for (int pair = 0; pair < kPairs; ++pair) {
    auto* label = new QLabel(Plain(kPairLabels[pair]), this);
    auto* value = new QLabel(this);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(label, pair, 0);
    grid->addWidget(value, pair, 1);
    // Pair p owns ids 2p + 1 for the label and 2p + 2 for the value: 1 and 2 for the first pair,
    // 11 and 12 for the last. Fill relies on the even ones.
    Register(ControlKind::FixedText, 2 * pair + 1, label);
    Register(ControlKind::FixedText, 2 * pair + 2, value);
  }
  auto add = [this](int id, QCheckBox* box) { Register(ControlKind::CheckBox, id, box); };
  QGroupBox* engine = MakeGroup(this, msg::M_ENGINE_DEFAULT_NAME, kEngineBoxes, 13, add);
  Register(ControlKind::GroupBox, 17, engine);
  QGroupBox* book = MakeGroup(this, msg::M_ANALYSIS_BOOK_POSITION, kBookBoxes, 18, add);
  Register(ControlKind::GroupBox, 22, book);
  grid->addWidget(engine, 0, 2, 3, 1);
  grid->addWidget(book, 3, 2, 3, 1);
  grid->addWidget(MakeStandardButtons(), kPairs, 0, 1, 3);
}

void ModalDialogSYS_INFO::Fill(const SysInfo& info) {
  auto value = [this](int pair, const QString& text) {
    ControlAs<QLabel>(ControlKind::FixedText, 2 * pair + 2)->setText(text);
  };
  auto kb = [](uint32_t n) { return QString::number(n) + "KB"; };
  value(0, kb(info.memoryKB));
  value(1, kb(info.suggestedHash1KB));
  value(2, kb(info.suggestedHash2KB));
  value(3, kb(info.hashKB));
  value(4, QString::number(info.timeValue) + "KB");
  value(5, QString::number(info.engineValue));
  const uint8_t flags[8] = {info.engineFlagA, info.bookPresent,     info.bookOn,       info.engineFlagB,
                            info.bookIsTree,  info.treeOnFixedDisk, info.treeWritable, info.strongLearning};
  // Runs parallel to `flags` and skips 17, the id of the engine group, so flags[4] goes to box 18.
  // The order must follow kEngineBoxes and then kBookBoxes, or facts appear beside the wrong text.
  const int ids[8] = {13, 14, 15, 16, 18, 19, 20, 21};
  for (int i = 0; i < 8; ++i) ControlAs<QCheckBox>(ControlKind::CheckBox, ids[i])->setChecked(flags[i] != 0);
}

bool ShowSystemInfo(QWidget* parent, const SysInfo& info) {
  ModalDialogSYS_INFO dialog(parent);
  dialog.Fill(info);
  return dialog.Run() != 0;
}

}  // namespace zh
