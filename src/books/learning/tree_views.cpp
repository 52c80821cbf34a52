/*
 * Holds a non-owning pointer to the current tree view, with a do-nothing fallback.
 */
#include "books/learning/tree_views.h"

namespace zh {

namespace {

TreeViews* installed = nullptr;

}  // namespace

TreeViews& InstalledTreeViews() {
  static NullTreeViews none;
  return installed ? *installed : none;
}

void InstallTreeViews(TreeViews* views) { installed = views; }

}  // namespace zh
