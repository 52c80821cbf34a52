// Writing a game as PGN text: the tag section and the movetext with comments, glyphs
// and variations, on lines of at most 79 characters broken only at blanks, in plain
// ASCII (UTF-8 for characters without an ASCII spelling) with CR LF line ends.
#pragma once

#include <string>

namespace zh {

class TQGame;

// The game's text, ending with an empty line; without `gameComment` the game-level
// comment is left out.
std::string RenderPgnGame(const TQGame& game, bool gameComment = true);
// A tag value or comment in the exported character set: display symbols spelled out,
// accents folded; a character that has no ASCII spelling keeps its UTF-8 bytes, so
// that nothing becomes '?'.
std::string PgnAsciiText(const std::string& utf8);

}  // namespace zh
