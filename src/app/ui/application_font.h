// The font the whole program's widgets use by default.
#pragma once

#include <QFont>

namespace zh {

// The display face of "MS Sans Serif" at a pixel height of 15.
QFont ApplicationFont();

}  // namespace zh
