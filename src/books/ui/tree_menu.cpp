/*
 * Builds the tree list's context menu from item tables that depend on the row hit, write access
 * and position search. Each action carries its command id as data, so the caller can act on the
 * action that exec returns; the two symbol menus are asked for their choice separately.
 */
#include "books/ui/tree_menu.h"

#include "shell/message_ids.h"
#include "widgets/resource_dialog.h"
#include "app/ui/small_widgets.h"
#include "books/treewindow/tree_menu_items.h"

namespace zh {

namespace {

QString ItemText(const TreeMenuItem& item) {
  return item.message ? MenuText(GetMessageText(item.message)) : QString::fromUtf8(item.text);
}

// The game window's evaluation list and one more item that clears the symbol.
std::vector<SymbolMenu::Item> TreeEvalItems() {
  std::vector<SymbolMenu::Item> items = MenuEVALS::Items();
  // The number is one past the copied list, 17 after sixteen entries. TreeEvalSymbolOfItem turns
  // it into 0 as long as the list has kPositionSymbolItems entries.
  items.push_back({static_cast<int>(items.size()) + 1, 0, msg::M_SYMBOL_NONE});
  return items;
}

}  // namespace

MenuTREE::MenuTREE(QWidget* parent, bool rowHit, bool writable, bool positionSearch)
    : QMenu(parent),
      marks_(new SymbolMenu(this, MenuMARKS::Items())),
      evals_(new SymbolMenu(this, TreeEvalItems())),
      sort_(new QMenu(this)) {
  for (const TreeMenuItem& sortItem : TreeSortItems()) sort_->addAction(ItemText(sortItem))->setData(sortItem.id);
  for (const TreeMenuItem& item : TreeMenuItems(rowHit, writable, positionSearch)) {
    // Id 0 marks a separator in the table.
    if (item.id == 0) {
      addSeparator();
      continue;
    }
    QMenu* submenu = item.submenu == TreeSubmenu::kMarks ? static_cast<QMenu*>(marks_)
                     : item.submenu == TreeSubmenu::kEvals ? static_cast<QMenu*>(evals_)
                     : item.submenu == TreeSubmenu::kSort  ? sort_
                                                           : nullptr;
    QAction* action = submenu ? addMenu(submenu) : addAction(QString());
    action->setText(ItemText(item));
    action->setData(item.id);
    action->setEnabled(item.enabled);
  }
}

MenuTREE::~MenuTREE() = default;

// Looks at the menu's own actions first, then at the sort submenu, but not inside the symbol
// submenus. Separators are skipped because their empty data would read as id 0.
QAction* MenuTREE::ItemAction(int id) const {
  for (const QMenu* menu : {static_cast<const QMenu*>(this), static_cast<const QMenu*>(sort_)})
    for (QAction* a : menu->actions())
      if (!a->isSeparator() && a->data().toInt() == id) return a;
  return nullptr;
}

}  // namespace zh
