// Puts the analysis subsystem's dialogs into the program: the tactics quiz's options
// (command 43 and the level dialog's quiz button), its multiple-choice question, the
// tutor's dialog, and the analysis jobs behind their dialogs.
#pragma once

namespace zh {

struct ShellHooks;

// Fills the shell's hooks that the analysis answers and registers its commands; the
// hooks take effect once installed.
void InstallAnalysisDialogs(ShellHooks& hooks);

}  // namespace zh
