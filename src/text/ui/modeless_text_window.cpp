/*
 * Shows one text item in a window, one language at a time, and copies edits back into its own item
 * when the language changes. Every change of text runs through ShowLanguage, which fills the
 * editor, title and language bar from the item; the callers then settle the current language and
 * the modified flag. Keys and the bar both lead to SwitchLanguage. Closing and destruction both
 * lead to TellHost, which acts once.
 */
#include "text/ui/modeless_text_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <array>
#include <string>

#include "shell/app_params.h"
#include "app/ui/delayed_call.h"
#include "app/ui/small_widgets.h"
#include "shell/ui/app_shell.h"
#include "coach/sound_manager.h"
#include "core/services.h"
#include "text/ui/edit_window.h"
#include "text/ui/link_pictures.h"
#include "text/ui/program_link_actions.h"

namespace zh {

namespace {

struct LanguageKey {
  int qtKey;
  int language;
};
// Alt with the language's initial.
constexpr std::array<LanguageKey, 7> kLanguageKeys{{
    {Qt::Key_D, 1}, {Qt::Key_E, 0}, {Qt::Key_F, 2}, {Qt::Key_S, 3},
    {Qt::Key_I, 4}, {Qt::Key_N, 5}, {Qt::Key_P, 6},
}};

bool IsModifierKey(int qtKey) {
  return qtKey == Qt::Key_Alt || qtKey == Qt::Key_Shift || qtKey == Qt::Key_Control || qtKey == Qt::Key_Meta ||
         qtKey == Qt::Key_AltGr;
}

int LanguageOfKey(int qtKey) {
  for (const LanguageKey& k : kLanguageKeys)
    if (k.qtKey == qtKey) return k.language;
  return -1;
}

}  // namespace

// Members are built in the order of their declaration, so the window's own actions exist before
// the context takes a plain pointer to them. Keep ownActions_ declared ahead of context_.
ModelessTextWindow::ModelessTextWindow(QWidget* parent, const TQTextItem& item, Database* database, int32_t number,
                                       TextWindowHost* host, LinkActions* actions, SoundManager* sound)
    : QWidget(parent, Qt::Window),
      item_(item),
      database_(database),
      number_(number),
      host_(host),
      sound_(sound ? sound : ProgramSoundManager()),
      ownActions_(actions ? nullptr : std::make_unique<ProgramLinkActions>(ProgramLinkActions::ProgramServices(sound))),
      context_(database, actions ? actions : ownActions_.get()) {
  // The window deletes itself once closed, so a pointer to it is not to be used after the host has
  // been told.
  setAttribute(Qt::WA_DeleteOnClose);
  toolBox_ = new LanguageToolBox(this);
  toolBox_->SetClickLink(CallbackLink::Bind<ModelessTextWindow, &ModelessTextWindow::OnLanguage>(this));
  editor_ = new EditWindow(this, QSize(400, 300), &context_);
  editor_->SetEditable(false);
  pictures_ = std::make_unique<LinkPictureSource>(ProgramLinkIcons(), ProgramColourCount());
  editor_->SetLinkPictures([this](const AHyperLink& link) { return pictures_->Picture(link); });
  context_.SetPictureReader([this](const std::string& path) { return pictures_->ReadPicture(path); });
  if (ownActions_) ownActions_->SetEditor(editor_);
  closeTimer_.setSingleShot(true);
  closeTimer_.setInterval(kCloseDelayMs);
  connect(&closeTimer_, &QTimer::timeout, this, &QWidget::close);
  resize(440, 360);
}

ModelessTextWindow::~ModelessTextWindow() {
  TellHost();
  // The editor's links reach the context and the pictures, which go before the
  // children would.
  delete editor_;
}

// The mask keeps the slot within 0 to 7, so 8 becomes 0. The current language is not changed here;
// a caller that switches must store the answer.
int ModelessTextWindow::ShowLanguage(int language) {
  language &= 7;
  editor_->SetFormattedText(item_.FormattedText(language), item_.FormatData(language));
  // A language counts as present when it has a text or a title, so one with a title alone is
  // marked too.
  for (int i = 0; i < kLanguages; ++i)
    toolBox_->SetLanguageMarked(!item_.FormattedText(i).empty() || !item_.Title(i).empty(), i);
  setWindowTitle(QString::fromStdString(item_.Title(language)));
  toolBox_->CheckLanguage(language);
  // The next text window opens in the language shown last.
  if (AppShell* app = AppShell::Instance(); app && app->App()) app->App()->inputLang = static_cast<int16_t>(language);
  return language;
}

void ModelessTextWindow::ShowFirst(int language) {
  language_ = ShowLanguage(language >= 0 && language < kLanguages ? language : 0);
}

bool ModelessTextWindow::SaveCurrentText() {
  TextEditor& editor = editor_->Editor();
  if (!editor.IsModified()) return false;
  std::string text, formatInfo;
  // A text whose format data would be too long keeps the item's old text.
  if (editor.GetFormattedText(text, formatInfo)) {
    item_.SetFormattedText(language_, text);
    item_.SetFormatData(language_, formatInfo);
  }
  // The answer is true even when the text could not be stored, and the modified flag is left as it
  // was.
  return true;
}

void ModelessTextWindow::SwitchLanguage(int language) {
  // The flag is read before the new text is loaded and put back afterwards, so an edit made in one
  // language still counts after switching to another.
  const bool modified = editor_->Editor().IsModified();
  // Saving must come first: it writes to the slot named by language_, which the next line changes.
  SaveCurrentText();
  language_ = ShowLanguage(language);
  editor_->Editor().SetModified(modified);
}

void ModelessTextWindow::ShowItem(const TQTextItem& item, Database* database, int32_t number) {
  item_ = item;
  number_ = number;
  // The old reference is given back while database_ still names it. An item from the same database
  // releases nothing.
  if (database != database_ && host_) host_->ReleaseDatabase(database_);
  database_ = database;
  context_.SetDatabase(database);
  // The editor is refilled from the new item, so edits not saved before this call are dropped.
  ShowLanguage(language_);
  editor_->Editor().SetModified(false);
}

void ModelessTextWindow::ReplaceItem(const TQTextItem& other) {
  item_.header = other.header;
  for (int slot = 0; slot < TQTextItem::kSlots; ++slot) {
    item_.SetTitle(slot, other.Title(slot));
    item_.SetCaption(slot, other.GetCaption(slot));
  }
  // The current text is reloaded from this window's item, so edits that were not saved into it are
  // lost here.
  ShowLanguage(language_);
  editor_->Editor().SetModified(false);
}

int32_t ModelessTextWindow::OnLanguage(std::intptr_t) {
  const int language = toolBox_->ClickedIndex();
  if (language >= 0 && language != language_) SwitchLanguage(language);
  // A click on the shown language leaves it chosen.
  toolBox_->CheckLanguage(language_);
  return 0;
}

// Starting the timer while it runs begins the delay again, so repeated keys still lead to a single
// close.
void ModelessTextWindow::CloseLater() { closeTimer_.start(); }

void ModelessTextWindow::keyPressEvent(QKeyEvent* event) {
  // Pressing Alt alone arrives as a key of its own before the letter; it is dropped here and not
  // logged.
  if (IsModifierKey(event->key())) return;
  // A key that reached the window while the language bar had the focus.
  const bool fromEditor = editor_->hasFocus();
  if (!fromEditor)
    LogLine("Text window: key " + std::to_string(event->key()) + " reached the window itself");
  const bool alt = event->modifiers() & Qt::AltModifier;
  if (alt) {
    if (const int language = LanguageOfKey(event->key()); language >= 0) {
      SwitchLanguage(language);
      return;
    }
    if (event->key() == Qt::Key_F4) {
      CloseLater();
      return;
    }
    // Other Alt combinations are handed back to Qt as not handled.
    event->ignore();
    return;
  }
  if (event->key() == Qt::Key_Escape) CloseLater();
  // F4 reaching the window itself lets the program pause a moment, after this key has
  // been handled; the editor hands it on without effect.
  if (event->key() == Qt::Key_F4 && !fromEditor && AppShell::Instance())
    CallLater(CallbackLink(AppShell::Instance(),
                           [](void* app, std::intptr_t) -> int32_t {
                             static_cast<AppShell*>(app)->PauseCallback();
                             return 0;
                           }),
              0);
}

void ModelessTextWindow::resizeEvent(QResizeEvent*) {
  const int barHeight = toolBox_->sizeHint().height();
  toolBox_->setGeometry(0, 0, width(), barHeight);
  const int top = barHeight + kEditorGap;
  // With a bar 30 high, a window of 440 by 360 puts the editor at y 40 with a size of 434 by 317.
  // The lower bound of 1 keeps the size positive when the window is smaller than its margins.
  const QSize editorSize(std::max(1, width() - 2 * kEditorLeft), std::max(1, height() - top - kEditorBottom));
  editor_->SetSize(editorSize.width(), editorSize.height());
  editor_->setGeometry(kEditorLeft, top, editorSize.width(), editorSize.height());
}

void ModelessTextWindow::closeEvent(QCloseEvent* event) {
  TellHost();
  event->accept();
}

void ModelessTextWindow::focusInEvent(QFocusEvent*) { editor_->setFocus(); }

// Reached from the close event and again from the destructor, which also covers a window deleted
// without being closed. The flag is set before the host is called, so a nested call returns at
// once.
void ModelessTextWindow::TellHost() {
  if (hostTold_) return;
  hostTold_ = true;
  if (sound_) sound_->StopIfPlaying();
  if (!host_) return;
  // The host hears of the closing first, while the window still holds its database reference.
  host_->TextWindowClosed(*this);
  host_->ReleaseDatabase(database_);
}

}  // namespace zh
