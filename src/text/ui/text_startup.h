// What the program's start-up takes from the text windows: the link bitmap cache, the
// notation icon set and the video player in place of the shell's stand-ins.
#pragma once

namespace zh {

void InstallTextWindows();
// Videos play through Qt's FFmpeg media backend unless the user chose another; called
// before the application object is made.
void ChooseVideoBackend();

}  // namespace zh
