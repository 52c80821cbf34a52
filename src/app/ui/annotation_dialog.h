// The text annotation dialog: one edit for the text of the chosen language and eight
// radios that switch between the language slots, bold where a slot holds text.
#pragma once

#include <array>

#include "app/annotation_texts.h"
#include "shell/help_ids.h"
#include "widgets/resource_dialog.h"

class QRadioButton;

namespace zh {

class AppParams;
class TQMultiLineEdit;
struct FontSpec;

class ModalDialogANNO final : public ResourceDialog {
  Q_OBJECT

 public:
  static constexpr int kResourceId = 410;
  static constexpr int kHelpId = help::kAnnotation;
  static constexpr int kMargin = 8;

  ModalDialogANNO(QWidget* parent, const FontSpec& font);

  void LoadTexts(const AnnotationSet& set, int kind, int key, int rememberedIndex);
  void SelectLanguage(int index);
  void StoreTexts(AnnotationSet& set, int kind, int key);
  int GetLanguage() const { return texts_.GetLanguage(); }
  // The slots as the dialog holds them (the edit's text taken in first).
  AnnotationTexts& Texts();
  // Shows the slots of a command's texts, and takes them back.
  void Show(const AnnotationTexts& texts);

  TQMultiLineEdit* Edit() const { return edit_; }
  QRadioButton* Radio(int slot) const { return radios_[static_cast<size_t>(slot)]; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void OnRadio(int slot);
  void ShowCurrent();
  void RefreshBold();
  void DoLayout();

  AnnotationTexts texts_;
  TQMultiLineEdit* edit_ = nullptr;
  std::array<QRadioButton*, AnnotationTexts::kSlots> radios_{};
  std::array<QWidget*, 3> buttons_{};
  bool layingOut_ = false;
};

// The game window's annotation command over the cursor of the game: the dialog placed
// beside the board, on OK the texts stored and `refresh` called.
bool RunAnnotationDialog(QWidget* window, GameCursor& cursor, int kind, int key, AppParams& app,
                         const std::function<void()>& refresh);

}  // namespace zh
