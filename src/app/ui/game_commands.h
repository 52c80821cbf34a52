// Game window commands that need only the shell's own small dialogs.
#pragma once

#include <QSize>

namespace zh {

class AppParams;

// Asks the two percentages of the 3D view ("3DBoardSize") with the two-number dialog
// and answers the view's size on `screen`; false on Cancel, nothing changed.
bool Ask3DBoardSize(AppParams& app, QSize screen, QSize& size);

}  // namespace zh
