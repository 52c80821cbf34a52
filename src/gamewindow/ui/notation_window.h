// The game's notation beside the board: the laid-out moves in the list's rows with
// the current move marked, a two-line title with the players and the game's data,
// an optional material display below, move clicks and cursor keys that move the
// game, fold marks, and the context menu of notation edits. The reading of the
// layout lives in gamewindow/notation_entries.h; this window measures, paints and
// feeds it events.
#pragma once

#include <QFont>
#include <QColor>
#include <QSize>
#include <array>
#include <functional>
#include <memory>

#include "shell/params.h"
#include "app/ui/list_window.h"
#include "database/notation_layout.h"
#include "engines/game/game_views.h"

class QMenu;

namespace zh {

class AppParams;
class GameCursor;
class GameManager;
class GameWindow;
class MaterialDisplay;
class PieceSets;

struct NotationLinks {
  GameCursor* cursor = nullptr;  // required: the game manager's cursor
  AppParams* app = nullptr;      // required
  PieceSets* pieces = nullptr;   // the material display's pieces; none: no display
  GameManager* game = nullptr;   // refreshes the views after an edit
  GameWindow* window = nullptr;  // the edits and symbol menus the menu borrows
  // A long job runs (no menu then); default: the application's job slot.
  std::function<bool()> processRunning;
  // Searches the database window for the current position.
  std::function<void()> searchPosition;
  // Whether the database window takes that search now (empty: always).
  std::function<bool()> takesPositionSearch;
};

class NotationWindow final : public ListWindow,
                             public NotationView,
                             public NotationMetrics,
                             public NotationPainter {
 public:
  // The list style: cells, a title of its own rows; `flag` adds the first style bit.
  static constexpr int kStyle = 0x34;
  static constexpr int kFlagStyle = 0x74;
  static constexpr int kMaterialHeight = 18;
  static constexpr int kMaterialPieceSet = 2;

  NotationWindow(QWidget* parent, const NotationLinks& links, bool flag = false);
  ~NotationWindow() override;
  // The one notation window while it exists.
  static NotationWindow* Current();

  // NotationView.
  bool IsVisible() const override { return !isHidden(); }
  void Reformat(bool scroll) override;
  void UpdateMaterial() override;
  bool HandleKey(int keyCode) override;

  void FitToWidth();
  // A new font of the settings ("FontNota", from the layout dialog): the rows take
  // it and the notation is laid out again at the window's width.
  void SetNotationFont(const FontSpec& font);
  // The list font that a stored font stands for.
  static QFont NotationFont(const FontSpec& font);
  void SetClicksEnabled(bool on) { clicksEnabled_ = on; }
  bool ClicksEnabled() const { return clicksEnabled_; }
  void ToggleMaterialDisplay();
  void ChooseFont();
  QSize GetPreferredSize() const;
  MaterialDisplay* Material() const { return material_; }
  const FullNota& Layout() const { return nota_; }
  // The list cursor's place in layout coordinates.
  int CursorLayoutX() const;
  // The context menu with its items enabled as the game stands; null while a long
  // job runs. Its actions carry their item numbers as data.
  std::unique_ptr<QMenu> BuildMenu();
  void RunMenuItem(int item);
  // The title line's left edge as last painted (tests read it).
  int TitleX(int line) const { return titleX_[line]; }
  // A text as last painted in the rows area: its row of the layout, its left edge and
  // advance in the rows area's coordinates, and its top (tests read them).
  struct PaintedText {
    int64_t row = 0;
    int x = 0;
    int width = 0;
    int top = 0;
    std::string text;
  };
  const std::vector<PaintedText>& Painted() const { return painted_; }

  // ListWindow.
  int DrawRow(QPainter& painter, int64_t row, QPoint at, int32_t firstColumn, RowBounds& bounds) override;
  void PaintTitle(QPainter& painter, int offset, int32_t firstColumn) override;
  QRect GetCellRect(int64_t row, int32_t x) override;
  void CursorMoved(int64_t row, int32_t x, bool flag) override;
  void SetListFont(const QFont& font) override;
  bool KeyInput(int code) override;
  int64_t GetRowCount() override { return static_cast<int64_t>(nota_.Lines().size()); }
  int32_t GetColumnCount() override;
  void ContextClick(int x, int y) override;

  // NotationMetrics.
  int TextWidth(int slot, std::string_view utf8) override;
  int FontHeight(int slot) override;
  int TextHeight() override;
  void IconSize(int& width, int& height) override;
  // NotationPainter.
  void SetFont(int slot) override;
  void SetColour(uint32_t colour) override;
  void DrawText(int x, int y, std::string_view utf8) override;
  void DrawIcon(int x, int y, int icon) override;
  void DrawMedals(int x, int y, int width, int height, uint16_t bits) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  class Title;
  struct SettingsWatch final : Observer {
    explicit SettingsWatch(NotationWindow& w) : window(w) {}
    void Update(ObservedSubject&) override { window.ApplyBackground(); }
    NotationWindow& window;
  };

  void ApplyBackground();
  void MakeSlotFonts();
  bool StepEntry(int direction);
  void RedrawMaterial();
  void GameChanged();
  bool ProcessRunning() const;
  const RowFont& SlotFont(int slot) const;

  NotationLinks links_;
  FullNota nota_;
  SettingsWatch watch_{*this};
  Title* title_ = nullptr;
  MaterialDisplay* material_ = nullptr;
  std::array<RowFont, 6> fonts_;
  int32_t lastRow_ = -1;
  int16_t lastX_ = -1;
  bool clicksEnabled_ = true;
  bool busy_ = false;
  int lastWidth_ = -1;
  std::array<int, 2> titleX_{0, 0};
  // While a row paints.
  QPainter* painter_ = nullptr;
  int originX_ = 0;
  int rowTop_ = 0;
  int64_t paintRow_ = -1;
  std::vector<PaintedText> painted_;
  int slot_ = 1;
};

}  // namespace zh
