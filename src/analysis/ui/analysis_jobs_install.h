// The analysis jobs as game window commands: the full-game analysis (95), the blunder
// check (96), the comparative analysis (15), the correspondence analysis (97) and the
// engine test set (48), each behind its dialog.
#pragma once

namespace zh {

class AnalysisHost;

// Registers the five commands and makes start-up give the test-set runner its windows.
void InstallAnalysisJobs();

// The host the jobs report to: the current game window.
AnalysisHost& ProgramJobHost();

}  // namespace zh
