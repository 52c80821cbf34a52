// Translation between Qt key events and the program's key codes (shell/gui_tables.h).
#pragma once

#include <Qt>

class QKeyEvent;

namespace zh {

// The program's key code with modifier bits; 0 for a key it has no code for.
int ToKeyCode(int qtKey, Qt::KeyboardModifiers modifiers);
// The code of a key event. With Shift held, a key of the digit row is that digit
// whatever symbol the layout puts on it (Shift+2 comes as '@', '"' or '2'): the row is
// found by the key's native key code, or, where the platform gives none, by the
// symbols of the US layout.
int ToKeyCode(const QKeyEvent& event);
// The digit (0-9) of the digit row key with native key code `scanCode` (an X or xkb
// key code: 10 for 1 up to 19 for 0); -1 for any other key.
int DigitRowKey(quint32 scanCode);
// The Qt key of a code (modifier bits ignored); 0 for an unknown code.
int ToQtKey(int keyCode);

}  // namespace zh
