// The pictures the notation draws beside annotated moves: icons 0 and 1 fold marks
// (folded, open), 2 to 8 the kinds of annotation. The program installs them once the
// icon set is made; without them the notation draws plain marks.
#pragma once

#include <QImage>
#include <functional>

namespace zh {

using NotationIconSource = std::function<QImage(int icon)>;

void SetNotationIcons(NotationIconSource source);
// The icon's picture; a null image when none is installed.
QImage NotationIcon(int icon);

}  // namespace zh
