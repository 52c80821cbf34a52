/*
 * Moves the tree window's selection and turns key codes into commands. Both functions work only on
 * their arguments and a constant table, so the caller keeps the selection and carries out the
 * command. Continuations and retro rows form one ring in that order, and an empty block is
 * skipped.
 */
#include "books/treewindow/tree_navigation.h"

#include <array>

#include "shell/gui_tables.h"

namespace zh {

namespace {

struct KeyRow {
  int code;
  TreeKeyCommand command;
};

using A = TreeKeyAction;
// A code matches only with its exact modifier bits. The Alt rows add the whole limit instead of
// setting it: 30 becomes 125 after clamping, but -40 becomes 85.
constexpr std::array<KeyRow, 11> kKeys{{
    {key::kDown, {A::kNext, 0}},
    {key::kDown | key::kCtrl, {A::kAddValue, -5}},
    {key::kDown | key::kCtrl | key::kShift, {A::kSetValue, 0}},
    {key::kDown | key::kAlt, {A::kAddValue, -kTreeValueLimit}},
    {key::kUp, {A::kPrevious, 0}},
    {key::kUp | key::kCtrl, {A::kAddValue, 5}},
    {key::kUp | key::kAlt, {A::kAddValue, kTreeValueLimit}},
    {key::kLeft, {A::kBack, 0}},
    {key::kRight, {A::kPlay, 0}},
    {key::kHome, {A::kHome, 0}},
    {key::kEnd, {A::kEnd, 0}},
}};

TreeSelection First(int continuations, int retros) {
  if (continuations > 0) return {kTreeContinuation, 0};
  if (retros > 0) return {kTreeRetro, 0};
  return {};
}

TreeSelection Last(int continuations, int retros) {
  if (retros > 0) return {kTreeRetro, retros - 1};
  if (continuations > 0) return {kTreeContinuation, continuations - 1};
  return {};
}

}  // namespace

// A step of 0 counts as back. With 3 continuations and 2 retro rows, forward from continuation 2
// gives retro 0, forward from retro 1 wraps to continuation 0, and back from there gives retro 1.
TreeSelection MoveTreeSelection(TreeSelection s, int step, int continuations, int retros) {
  if (continuations <= 0 && retros <= 0) return {};
  if (step > 0) {
    if (s.kind == kTreeContinuation && s.index + 1 < continuations) return {kTreeContinuation, s.index + 1};
    if (s.kind == kTreeContinuation && retros > 0) return {kTreeRetro, 0};
    if (s.kind == kTreeRetro && s.index + 1 < retros) return {kTreeRetro, s.index + 1};
    return First(continuations, retros);
  }
  if (s.kind == kTreeContinuation && s.index > 0) return {kTreeContinuation, s.index - 1};
  if (s.kind == kTreeRetro && s.index > 0) return {kTreeRetro, s.index - 1};
  if (s.kind == kTreeRetro && continuations > 0) return {kTreeContinuation, continuations - 1};
  return Last(continuations, retros);
}

TreeKeyCommand TreeKeyFor(int keyCode) {
  for (const KeyRow& row : kKeys)
    if (row.code == keyCode) return row.command;
  return {};
}

}  // namespace zh
