/*
 * Keeps one program-wide shell pointer, not owned here; while it is null, callers get the
 * do-nothing shell.
 */
#include "gamewindow/work_window_shell.h"

namespace zh {

namespace {
WorkWindowShell nullShell;
WorkWindowShell* installed = nullptr;
}  // namespace

WorkWindowShell& TheWorkWindowShell() { return installed ? *installed : nullShell; }
void SetWorkWindowShell(WorkWindowShell* shell) { installed = shell; }

}  // namespace zh
