// The coordinate text ("e2e4", "e7e8q") of a move that a module reports to the
// referee. A move with a square off the board or a promotion that names no piece has
// no text: the referee must not read another move into it.
#pragma once

#include <string>

#include "core/rules/board.h"
#include "enginemodule/interface/records.h"

namespace zh::match {

// Empty when the move cannot be read.
inline std::string ReportMoveText(const eng::ReportMove& m) {
  if (m.from >= 64 || m.to >= 64 || m.promotion == 1 || m.promotion > 5) return {};
  std::string text = SquareName(m.from) + SquareName(m.to);
  if (m.promotion != 0) text += " qnbr"[m.promotion - 1];
  return text;
}

}  // namespace zh::match
