// What the program's start-up takes from the text windows: the link bitmap cache and
// the notation icon set in place of the shell's stand-ins.
#pragma once

namespace zh {

void InstallTextWindows();

}  // namespace zh
