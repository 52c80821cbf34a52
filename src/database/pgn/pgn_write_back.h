// Writing a game back in place of the PGN text it was read from. The program's game
// record holds less than a PGN text may: tags outside the reader's table, values longer
// than the record's fields, characters outside its code page, a FEN's move clocks. A
// game written back keeps all of that for what the program did not change: the writer's
// text of the game as read from the old text is compared with the writer's text of the
// game now, and only what differs between the two is put over the old text.
#pragma once

#include <string>
#include <string_view>

namespace zh {

class TQGame;

// The text to write in place of `old` (the game's bytes as they stand in the file),
// `asRead` being the game that the reader makes of those bytes and `game` the game to
// write. Tag pairs:
// - a tag the writer writes with the same value for both games stays as the file has it
//   (or stays away when the file has none);
// - a changed value is written in place of the file's tag, a new tag after its
//   predecessor in the writer's order, and a tag the writer no longer writes is removed;
// - every other tag of the file, its order and its line ends stay as they are.
// The movetext stays as the file has it when the writer's movetexts of both games are
// the same; when they differ only by a game comment that the old text does not have, that
// comment goes before the file's movetext; otherwise it is the writer's. The writer's
// lines take `lineEnd`. Without a tag section in `old`, the writer's text of `game`.
std::string RenderPgnGameInPlace(std::string_view old, const TQGame& asRead, const TQGame& game,
                                 const std::string& lineEnd);

}  // namespace zh
