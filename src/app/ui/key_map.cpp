/*
 * Translates keys between Qt and the program's codes in both directions. A key event first goes
 * through the digit row test, then the key and its modifiers go to the other ToKeyCode, which
 * takes the bare code from PlainCode and adds the modifier bits. ToQtKey is the way back and drops
 * those bits. Digits, letters and function keys are converted by their offset in a range, the rest
 * through one table that both directions search; 0 means unknown both ways.
 */
#include "app/ui/key_map.h"

#include <QKeyEvent>
#include <array>
#include <string_view>

#include "shell/gui_tables.h"

namespace zh {
namespace {

struct KeyPair {
  int code;
  int qt;
};

constexpr std::array<KeyPair, 24> kNamedKeys = {{
    {key::kDown, Qt::Key_Down},         {key::kUp, Qt::Key_Up},
    {key::kLeft, Qt::Key_Left},         {key::kRight, Qt::Key_Right},
    {key::kHome, Qt::Key_Home},         {key::kEnd, Qt::Key_End},
    {key::kPageUp, Qt::Key_PageUp},     {key::kPageDown, Qt::Key_PageDown},
    {key::kReturn, Qt::Key_Return},     {key::kEscape, Qt::Key_Escape},
    {key::kTab, Qt::Key_Tab},           {key::kBackspace, Qt::Key_Backspace},
    {key::kSpace, Qt::Key_Space},       {key::kInsert, Qt::Key_Insert},
    {key::kDelete, Qt::Key_Delete},     {key::kAdd, Qt::Key_Plus},
    {key::kSubtract, Qt::Key_Minus},    {key::kMultiply, Qt::Key_Asterisk},
    {key::kDivide, Qt::Key_Slash},      {key::kPoint, Qt::Key_Period},
    {key::kComma, Qt::Key_Comma},       {key::kLess, Qt::Key_Less},
    {key::kGreater, Qt::Key_Greater},   {key::kEqual, Qt::Key_Equal},
}};

int PlainCode(int qtKey) {
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return key::Digit(qtKey - Qt::Key_0);
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return key::kLetterA + (qtKey - Qt::Key_A);
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return key::Function(qtKey - Qt::Key_F1 + 1);
  // The keypad's Enter shares the code of Return. It is kept out of the table, so ToQtKey gives
  // Key_Return for that code.
  if (qtKey == Qt::Key_Enter) return key::kReturn;
  for (const KeyPair& p : kNamedKeys)
    if (p.qt == qtKey) return p.code;
  return 0;
}

}  // namespace

int ToKeyCode(int qtKey, Qt::KeyboardModifiers modifiers) {
  int code = PlainCode(qtKey);
  // Returns before the modifiers are added, so an unknown key is 0 even with Shift held.
  if (code == 0) return 0;
  if (modifiers & Qt::ShiftModifier) code |= key::kShift;
  if (modifiers & Qt::ControlModifier) code |= key::kCtrl;
  if (modifiers & Qt::AltModifier) code |= key::kAlt;
  return code;
}

int DigitRowKey(quint32 scanCode) {
  // The digit row's keys 1 to 0 are the key codes 10 to 19 in both X key code sets
  // (evdev and the older one) and in xkb's codes for evdev keys.
  if (scanCode < 10 || scanCode > 19) return -1;
  // 10 gives 1, 18 gives 9, and 19 gives 10 % 10 = 0.
  return static_cast<int>((scanCode - 9) % 10);
}

int ToKeyCode(const QKeyEvent& event) {
  const Qt::KeyboardModifiers modifiers = event.modifiers();
  // Keypad keys are left out because they are not on the digit row.
  if ((modifiers & Qt::ShiftModifier) && !(modifiers & Qt::KeypadModifier)) {
    int digit = DigitRowKey(event.nativeScanCode());
    if (digit < 0 && event.nativeScanCode() == 0) {
      // No native code (a synthesised event, a platform without one).
      constexpr std::u32string_view kUsShifted = U")!@#$%^&*(";
      // The position in the string is the digit: '@' is at 2, ')' at 0.
      const auto at = kUsShifted.find(static_cast<char32_t>(event.key()));
      if (at != std::u32string_view::npos) digit = static_cast<int>(at);
    }
    // Shift stays in the modifiers, so Shift+2 becomes the code of 2 with the Shift bit, not a
    // code for '@'.
    if (digit >= 0) return ToKeyCode(Qt::Key_0 + digit, modifiers);
  }
  return ToKeyCode(event.key(), modifiers);
}

int ToQtKey(int keyCode) {
  int code = keyCode & key::kCodeMask;
  if (code >= key::kDigit0 && code <= key::Digit(9)) return Qt::Key_0 + (code - key::kDigit0);
  if (code >= key::kLetterA && code <= key::Letter('Z')) return Qt::Key_A + (code - key::kLetterA);
  if (code >= key::kF1 && code <= key::Function(24)) return Qt::Key_F1 + (code - key::kF1);
  for (const KeyPair& p : kNamedKeys)
    if (p.code == code) return p.qt;
  return 0;
}

}  // namespace zh
