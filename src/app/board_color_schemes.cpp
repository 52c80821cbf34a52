/*
 * Maps the named board schemes to style numbers and back. StoreScheme writes a choice into a
 * BoardLook, and DetectScheme works out from stored colours which scheme to show, both by way of
 * the kStyles table.
 */
#include "app/board_color_schemes.h"

#include <array>

#include "shell/message_ids.h"

namespace zh {

namespace {

// Indexed by BoardScheme, so its order must follow the enum; -1 marks the two schemes without a
// style.
constexpr std::array<int, kSchemeCount> kStyles = {-1, -1, 0, 4, 7, 1, 2, 8};
constexpr std::array<int, 6> kDetectOrder = {0, 1, 4, 2, 8, 7};

bool SameLook(const BoardColors& a, const BoardColors& b) { return a == b && a.texture == b.texture; }

}  // namespace

int SchemeNameId(int scheme) {
  static constexpr std::array<int, kSchemeCount> kNames = {
      msg::M_SCHEME_USER,  msg::M_SCHEME_SIMPLE, msg::M_SCHEME_CLASSIC, msg::M_SCHEME_OCEAN,
      msg::M_SCHEME_TEAL,  msg::M_SCHEME_RAIN,   msg::M_SCHEME_COOL,    msg::M_SCHEME_USCF};
  return scheme >= 0 && scheme < kSchemeCount ? kNames[static_cast<size_t>(scheme)] : msg::M_SCHEME_USER;
}

int SchemeStyle(int scheme) { return scheme >= 0 && scheme < kSchemeCount ? kStyles[static_cast<size_t>(scheme)] : -1; }

int DetectScheme(const BoardColors& colors, bool simpleBoard) {
  if (simpleBoard) return kSchemeSimple;
  for (int style : kDetectOrder) {
    if (!SameLook(colors, BoardColors(style))) continue;
    // Turns the style back into a scheme: style 4 stands at index 3, kSchemeOcean. The -1 entries
    // cannot match, as kDetectOrder holds no negative style.
    for (int scheme = 0; scheme < kSchemeCount; ++scheme)
      if (kStyles[static_cast<size_t>(scheme)] == style) return scheme;
  }
  return kSchemeUser;
}

void StoreScheme(int scheme, const BoardColors& own, bool hatched, bool coordinates, int16_t animSpeed,
                 BoardLook& look) {
  if (scheme == kSchemeSimple) {
    look.simpleBoard = true;
  } else {
    look.simpleBoard = false;
    const int style = SchemeStyle(scheme);
    look.colors = style >= 0 ? BoardColors(style) : own;
    // Set after the colours are assigned, so the hatched choice replaces the texture that came
    // with the style or the own colours.
    look.colors.texture = hatched ? 1 : 0;
  }
  look.coordinates = coordinates;
  look.animSpeed2D = animSpeed;
}

}  // namespace zh
