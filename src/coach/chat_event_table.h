// The coach's event family as one table: for every event a caller can raise, the
// script it comes from, the context fields it names, whether its first letter is
// capitalised and whether its talk is prepared.
#pragma once

#include <cstdint>
#include <span>

namespace zh {

enum class ChatScript : uint8_t { General, Coach, Game, Analysis };

// Context fields of an event.
enum ChatField : uint8_t {
  kFieldNone = 0,
  kFieldPiece = 1,
  kFieldSquare = 2,
  kFieldSide = 4,
  kFieldMove = 8,  // a move, handed to the remark as its threat
  kFieldFile = 16,
  kFieldNotation = 32,
};

// How an event is said.
enum ChatSaying : uint8_t {
  kSayText = 0,     // composed, not spoken
  kSayAndTalk = 1,  // composed, and its talk prepared
  kTalkOnly = 2,    // only its talk is prepared; there is no text
};

struct ChatEventRow {
  int16_t first;
  int16_t last;
  ChatScript script;
  uint8_t fields;
  bool capitalise;
  ChatSaying saying;
};

// The rows in event order; every event appears in at most one row.
std::span<const ChatEventRow> ChatEventRows();
// The row of an event, or null when no method raises it.
const ChatEventRow* FindChatEvent(int32_t code);

// The general events that macros insert: the greetings, forms of address, the
// program's name, side words (127 .. 136, 223 .. 227) and piece words (228 .. 305).
inline constexpr int32_t kFirstMacroEvent = 127;
inline constexpr int32_t kLastAddressEvent = 136;
inline constexpr int32_t kProgramNameEvent = 223;
inline constexpr int32_t kLastPieceWordEvent = 305;

}  // namespace zh
