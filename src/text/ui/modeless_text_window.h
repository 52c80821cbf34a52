// A text item of a database in a window of its own: a bar of seven languages above a
// read-only edit window in which the text's links are followed. The window owns the
// item's copy and the links' context; its host hears when it closes.
#pragma once

#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <memory>

#include "database/game/game_item.h"
#include "text/links/link_context.h"

namespace zh {

class Database;
class EditWindow;
class LanguageToolBox;
class LinkActions;
class LinkPictureSource;
class ProgramLinkActions;
class ModelessTextWindow;
class SoundManager;

// The owner of text windows: the database window keeps its list of them.
class TextWindowHost {
 public:
  virtual ~TextWindowHost() = default;
  // The window is closing; the host drops it from its list.
  virtual void TextWindowClosed(ModelessTextWindow& window) = 0;
  // The window no longer refers to the database.
  virtual void ReleaseDatabase(Database* database) = 0;
};

class ModelessTextWindow final : public QWidget {
 public:
  // Escape and Alt+F4 close the window this much later, after the key has been handled.
  static constexpr int kCloseDelayMs = 10;
  static constexpr int kLanguages = 7;
  // The editor's place below the language bar.
  static constexpr int kEditorLeft = 3;
  static constexpr int kEditorGap = 10;
  static constexpr int kEditorBottom = 3;

  // None of the pointers is owned; the host may be null, and without actions or sound
  // the links act through the program's.
  ModelessTextWindow(QWidget* parent, const TQTextItem& item, Database* database, int32_t number,
                     TextWindowHost* host, LinkActions* actions, SoundManager* sound);
  ~ModelessTextWindow() override;

  // Loads the language's text and title; answers the language.
  int ShowLanguage(int language);
  // Languages 7 and above show language 0.
  void ShowFirst(int language);
  // Stores the edited text in the item's slot of the current language; answers whether
  // the text was edited.
  bool SaveCurrentText();
  void SwitchLanguage(int language);
  // Shows another item of a database in place of the whole item, in the current
  // language. The window takes the new database reference and releases the old one.
  void ShowItem(const TQTextItem& item, Database* database, int32_t number);
  // The item was changed elsewhere: takes its header and titles, keeps the texts shown
  // here, shows the current language again and clears the editor's modified flag.
  void ReplaceItem(const TQTextItem& other);
  // Closes the window after kCloseDelayMs, on this window's own timer.
  void CloseLater();

  const TQTextItem& Item() const { return item_; }
  int Language() const { return language_; }
  int32_t Number() const { return number_; }
  Database* GetDatabase() const { return database_; }
  EditWindow& Editor() { return *editor_; }
  LanguageToolBox& ToolBox() { return *toolBox_; }
  LinkContext& Context() { return context_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  int32_t OnLanguage(std::intptr_t);
  void TellHost();

  TQTextItem item_;
  Database* database_;
  int32_t number_;
  TextWindowHost* host_;
  SoundManager* sound_;
  // The program's actions, when the creator gives none.
  std::unique_ptr<ProgramLinkActions> ownActions_;
  LinkContext context_;
  std::unique_ptr<LinkPictureSource> pictures_;
  LanguageToolBox* toolBox_;
  EditWindow* editor_;
  QTimer closeTimer_;
  int language_ = 0;
  bool hostTold_ = false;
};

}  // namespace zh
