/*
 * Keeps one program-wide pointer to the current commentary and hands out a shared silent object
 * while it is null, so callers need no null test.
 */
#include "analysis/move_commentary.h"

#include <utility>

namespace zh {

namespace {

MoveCommentary*& Installed() {
  static MoveCommentary* commentary = nullptr;
  return commentary;
}

}  // namespace

MoveCommentary& InstalledMoveCommentary() {
  static NullMoveCommentary silent;
  MoveCommentary* commentary = Installed();
  return commentary != nullptr ? *commentary : silent;
}

MoveCommentary* SetMoveCommentary(MoveCommentary* commentary) { return std::exchange(Installed(), commentary); }

}  // namespace zh
