// The tree list's context menu: the row menu with the symbol submenus, marks and
// deletions, or the general menu with the position search, sorting, weeding,
// emptying, options and font. The chosen item is read after it closes.
#pragma once

#include <QMenu>

namespace zh {

class SymbolMenu;

class MenuTREE final : public QMenu {
 public:
  MenuTREE(QWidget* parent, bool rowHit, bool writable, bool positionSearch);
  ~MenuTREE() override;
  SymbolMenu& Marks() { return *marks_; }
  SymbolMenu& Evals() { return *evals_; }
  QMenu& Sort() { return *sort_; }
  // The item's action by id (also in the sort submenu), or null.
  QAction* ItemAction(int id) const;

 private:
  SymbolMenu* marks_;
  SymbolMenu* evals_;
  QMenu* sort_;
};

}  // namespace zh
