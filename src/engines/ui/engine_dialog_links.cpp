/*
 * Keeps the one shared set of dialog links, created empty on the first call and returned by
 * reference, so that installers and callers use the same object.
 */
#include "engines/ui/engine_dialog_links.h"

namespace zh {

EngineDialogLinks& InstalledEngineDialogLinks() {
  static EngineDialogLinks links;
  return links;
}

}  // namespace zh
