// The stored vocabularies of the user interface: numbered colours, key codes and
// font face names. Stored values keep these numbers and names; the display maps them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "shell/board_colors.h"
#include "shell/key_codes.h"

namespace zh {

// Numbered colours. 0-15 are the classic sixteen, 16-28 the face, edge and text
// colours of windows and dialogs, 29 a colour given by its components.
inline constexpr int kColorCount = 29;
inline constexpr int kColorByComponents = ColorRecord::kByComponents;
// The colour of a number 0-28; nothing for any other number.
std::optional<ColorRecord> NamedColor(int number);
// The colour a record stands for: its components for 29, else its named colour.
ColorRecord ResolveColor(const ColorRecord& record);

// Font faces: the stored face name stays; display uses one of the DejaVu families.
enum class FontFamily { Sans, SansMono, Serif };
FontFamily FamilyOfFace(std::string_view storedFace);
// One of the program's own stored face names, which always display in their family.
bool IsProgramFace(std::string_view storedFace);
std::string_view DisplayFace(std::string_view storedFace);

}  // namespace zh
