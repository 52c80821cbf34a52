// The key codes of the shell's key table, which stored key assignments and the move
// entry by keyboard share.
#pragma once

namespace zh {

// Key codes: the key in the low 12 bits, modifiers above.
namespace key {
inline constexpr int kShift = 0x1000;
inline constexpr int kCtrl = 0x2000;
inline constexpr int kControl = kCtrl;
inline constexpr int kAlt = 0x4000;
inline constexpr int kModifiers = kShift | kCtrl | kAlt;
inline constexpr int kCodeMask = 0x0FFF;

inline constexpr int kDigit0 = 256;      // + digit
inline constexpr int kLetterA = 512;     // + letter index, A = 0
inline constexpr int kF1 = 768;          // + (n - 1)
inline constexpr int kDown = 1024;
inline constexpr int kUp = 1025;
inline constexpr int kLeft = 1026;
inline constexpr int kRight = 1027;
inline constexpr int kHome = 1028;
inline constexpr int kEnd = 1029;
inline constexpr int kPageUp = 1030;
inline constexpr int kPageDown = 1031;
inline constexpr int kReturn = 1280;
inline constexpr int kEscape = 1281;
inline constexpr int kTab = 1282;
inline constexpr int kBackspace = 1283;
inline constexpr int kSpace = 1284;
inline constexpr int kInsert = 1285;
inline constexpr int kDelete = 1286;
inline constexpr int kAdd = 1287;
inline constexpr int kSubtract = 1288;
inline constexpr int kMultiply = 1289;
inline constexpr int kDivide = 1290;
inline constexpr int kPoint = 1291;
inline constexpr int kComma = 1292;
inline constexpr int kLess = 1293;
inline constexpr int kGreater = 1294;
inline constexpr int kEqual = 1295;

constexpr int Digit(int d) { return kDigit0 + d; }
constexpr int Letter(char upper) { return kLetterA + (upper - 'A'); }
constexpr int Function(int n) { return kF1 + n - 1; }
}  // namespace key

}  // namespace zh
