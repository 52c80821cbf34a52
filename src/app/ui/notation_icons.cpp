/*
 * Holds one replaceable picture source for the notation and asks it anew for each icon requested.
 */
#include "app/ui/notation_icons.h"

namespace zh {

namespace {

NotationIconSource& Source() {
  static NotationIconSource source;
  return source;
}

}  // namespace

void SetNotationIcons(NotationIconSource source) { Source() = std::move(source); }

QImage NotationIcon(int icon) { return Source() ? Source()(icon) : QImage(); }

}  // namespace zh
