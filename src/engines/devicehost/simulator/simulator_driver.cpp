// The simulator driver: commands become lines, lines become events (protocol.md).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "engines/devicehost/driver_abi.h"

namespace {

using zh::DeviceEventRecord;
namespace devrec = zh::devrec;

struct Word {
  int32_t code;
  const char* text;
};

// Command codes of a command block and their lines.
constexpr Word kCommands[] = {
    {zh::kDevNewGame, "new"},          {zh::kDevMoveNow, "movenow"},      {zh::kDevOpponentOff, "off"},
    {zh::kDevOpponentOn, "on"},        {zh::kDevBookOff, "bookoff"},      {zh::kDevDrawOffer, "drawoffer"},
    {zh::kDevDrawAccepted, "drawaccept"}, {zh::kDevResign, "resign"},     {zh::kDevMatchStart, "match"},
    {zh::kDevPartnerReady, "ready"},   {zh::kDevNotReady, "notready"},    {zh::kDevSaveGame, "save"},
};

// Game lines without arguments, and those with a partner code.
constexpr Word kPlainEvents[] = {
    {zh::kDevNewGame, "new"},         {zh::kDevMoveNow, "movenow"},      {zh::kDevMoveNow2, "movenow2"},
    {zh::kDevTakeBack, "takeback"},   {zh::kDevOpponentOff, "off"},      {zh::kDevOpponentOn, "on"},
    {262, "262"},                     {zh::kDevBookOn, "bookon"},        {zh::kDevBookOff, "bookoff"},
    {zh::kDevDrawOffer, "drawoffer"}, {zh::kDevDrawAccepted, "drawaccept"}, {zh::kDevDrawRejected, "drawreject"},
    {zh::kDevResign, "resign"},       {zh::kDevNotReady, "notready"},    {zh::kDevMatchEnd, "matchend"},
    {zh::kDevSaveGame, "save"},
};
constexpr Word kPartnerEvents[] = {
    {zh::kDevMatchStart, "match"}, {zh::kDevPartnerReady, "ready"}, {zh::kDevPartner, "partner"}};

// The blank at index 0 makes a letter's index its piece type, so k is 1 and r is 5; searches start
// past it.
constexpr const char kPieceLetters[] = " kqnbrp";  // by piece type 1-6

std::string SquareText(int square) {
  if (square < 0 || square > 63) return "??";
  return {static_cast<char>('a' + square / 8), static_cast<char>('1' + square % 8)};
}

// The reverse of SquareText: "e4" gives 4 * 8 + 3 = 35. Text after the second character is
// ignored, so ReadMove checks the length itself.
int ReadSquare(std::string_view text) {
  if (text.size() < 2 || text[0] < 'a' || text[0] > 'h' || text[1] < '1' || text[1] > '8') return -1;
  return (text[0] - 'a') * 8 + (text[1] - '1');
}

// "e2e4" or "e7e8q": from, to and promotion type (0 none); false when it does not read.
bool ReadMove(std::string_view text, int& from, int& to, int& promotion) {
  if (text.size() != 4 && text.size() != 5) return false;
  from = ReadSquare(text.substr(0, 2));
  to = ReadSquare(text.substr(2, 2));
  promotion = 0;
  if (text.size() == 5) {
    // strchr also finds the terminating NUL, so a zero byte has to be refused separately, and p is
    // no promotion. In "e7e8q" the q stands at index 2, which becomes the promotion type.
    const char* p = std::strchr(kPieceLetters + 2, text[4]);  // q, n, b, r
    if (p == nullptr || text[4] == 0 || *p == 'p') return false;
    promotion = static_cast<int>(p - kPieceLetters);
  }
  return from >= 0 && to >= 0;
}

bool ReadNumber(std::string_view text, long& value) {
  // Empty text is refused here because strtol would stop at once on the terminator, and the test
  // at the end would pass it as 0.
  if (text.empty() || text.size() > 11) return false;
  std::string copy(text);
  char* end = nullptr;
  value = std::strtol(copy.c_str(), &end, 10);
  return end != nullptr && *end == 0;
}

// The placement field of a FEN into the 64 bytes of a board (square = file*8+rank).
bool ReadPlacement(std::string_view text, uint8_t board[64]) {
  std::memset(board, 0, 64);
  // Ranks are read from the eighth down. In "3k4" the 3 moves file to 3, k puts 1 | 8 = 9 at 3 * 8
  // + 7 = 31, and the 4 completes the rank. On false the board may be partly filled.
  int rank = 7, file = 0;
  for (char c : text) {
    if (c == '/') {
      // A slash needs exactly eight files before it and may not follow the last rank, which keeps
      // rank from going below 0.
      if (file != 8 || rank == 0) return false;
      --rank, file = 0;
    } else if (c >= '1' && c <= '8') {
      file += c - '0';
      if (file > 8) return false;
    } else {
      const char lower = static_cast<char>(c | 0x20);
      const char* p = std::strchr(kPieceLetters + 1, lower);
      // A ninth piece on a rank would be written past the board, as 8 * 8 + rank is at least 64.
      if (p == nullptr || lower == 0 || file > 7) return false;
      uint8_t code = static_cast<uint8_t>(p - kPieceLetters);
      if (c == lower) code |= 8;  // black
      board[file * 8 + rank] = code;
      ++file;
    }
  }
  return rank == 0 && file == 8;
}

DeviceEventRecord Event(int32_t code) {
  DeviceEventRecord record;
  devrec::Write<int32_t>(record, devrec::kSize, sizeof record.bytes);
  devrec::Write<int32_t>(record, devrec::kEvent, code);
  return record;
}

DeviceEventRecord GameEvent(int32_t sub) {
  DeviceEventRecord record = Event(zh::kDevGameEvent);
  devrec::Write<int32_t>(record, devrec::kSubCode, sub);
  return record;
}

// One line into one event; false for a line that is not one.
bool Decode(std::string_view line, DeviceEventRecord& out) {
  // Only the first space divides the line, so "name Deep Board" keeps "Deep Board" whole. Without
  // a space, word is the entire line and rest is empty.
  const size_t space = line.find(' ');
  const std::string_view word = line.substr(0, space);
  const std::string_view rest = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
  if (word == "name" || word == "name2") {
    out = Event(word == "name" ? zh::kDevFirstName : zh::kDevSecondName);
    devrec::WriteText(out, devrec::kText, rest);
    return true;
  }
  long number = 0;
  if (word == "options") {
    if (!ReadNumber(rest, number)) return false;
    out = Event(zh::kDevOptions);
    devrec::Write<int32_t>(out, devrec::kOptions, static_cast<int32_t>(number));
    return true;
  }
  int from = 0, to = 0, promotion = 0;
  // A takeback with a move is read here; the bare word falls through to kPlainEvents and becomes
  // kDevTakeBack.
  if (word == "move" || word == "info" || (word == "takeback" && !rest.empty())) {
    if (!ReadMove(rest, from, to, promotion)) return false;
    out = GameEvent(word == "move" ? zh::kDevMove : word == "info" ? zh::kDevMoveInfo : zh::kDevTakeBackMove);
    devrec::Write<uint8_t>(out, devrec::kFrom, static_cast<uint8_t>(from));
    devrec::Write<uint8_t>(out, devrec::kTo, static_cast<uint8_t>(to));
    devrec::Write<uint8_t>(out, devrec::kPromotion, static_cast<uint8_t>(promotion));
    return true;
  }
  if (word == "position") {
    const size_t gap = rest.find(' ');
    const std::string_view side = gap == std::string_view::npos ? std::string_view() : rest.substr(gap + 1);
    uint8_t board[64];
    // Everything after the first space must be just w or b, so a FEN with castling and further
    // fields is refused, as is a placement without a side.
    if ((side != "w" && side != "b") || !ReadPlacement(rest.substr(0, gap), board)) return false;
    out = GameEvent(zh::kDevPosition);
    for (int s = 0; s < 64; ++s) devrec::Write<uint8_t>(out, devrec::kBoard + static_cast<size_t>(s), board[s]);
    devrec::Write<uint8_t>(out, devrec::kSide, side == "b" ? 1 : 0);
    return true;
  }
  if (word == "clocks") {
    // The record is written before the times are read. If they then fail, DeviceDecode does not
    // count it and gives the same slot to the next line.
    out = GameEvent(zh::kDevClocks);
    if (rest == "none") {
      devrec::Write<uint8_t>(out, devrec::kClockFlags, 1);
      return true;
    }
    const size_t gap = rest.find(' ');
    long white = 0, black = 0;
    if (gap == std::string_view::npos || !ReadNumber(rest.substr(0, gap), white) ||
        !ReadNumber(rest.substr(gap + 1), black) || white < 0 || black < 0)
      return false;
    devrec::Write<uint32_t>(out, devrec::kWhiteSeconds, static_cast<uint32_t>(white));
    devrec::Write<uint32_t>(out, devrec::kBlackSeconds, static_cast<uint32_t>(black));
    return true;
  }
  if (word == "result") {
    if (!ReadNumber(rest, number) || number < 0 || number > 3) return false;
    out = GameEvent(zh::kDevResult);
    devrec::Write<uint8_t>(out, devrec::kResult, static_cast<uint8_t>(number));
    return true;
  }
  for (const Word& w : kPartnerEvents) {
    if (word != w.text) continue;
    if (!ReadNumber(rest, number)) return false;
    out = GameEvent(w.code);
    devrec::Write<int32_t>(out, devrec::kPartner, static_cast<int32_t>(number));
    return true;
  }
  // The remaining words take no argument, so "resign 1" is refused rather than read as a
  // resignation.
  if (!rest.empty()) return false;
  for (const Word& w : kPlainEvents) {
    if (word != w.text) continue;
    out = GameEvent(w.code);
    return true;
  }
  return false;
}

// The answer includes the newline: "new" needs a capacity of 4 and answers 4. No NUL is added, and
// nothing is written when the line does not fit.
int32_t Put(const std::string& line, char* out, int32_t capacity) {
  if (static_cast<int32_t>(line.size()) + 1 > capacity) return -1;
  std::memcpy(out, line.data(), line.size());
  out[line.size()] = '\n';
  return static_cast<int32_t>(line.size()) + 1;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) const char* Ser7() { return "Simulator"; }

__attribute__((visibility("default"))) int32_t Ser5() { return 0; }

__attribute__((visibility("default"))) int32_t DeviceOpen(int fd) { return fd >= 0 ? 0 : -1; }

__attribute__((visibility("default"))) int32_t DeviceEncode(int32_t code, const zh::DeviceCommandBlock* block,
                                                            char* out, int32_t capacity) {
  if (out == nullptr || capacity <= 0) return -1;
  switch (code) {
    case zh::kDevUnload: return Put("bye", out, capacity);
    case zh::kDevSendFirstName: return Put("name?", out, capacity);
    case zh::kDevSendSecondName: return Put("name2?", out, capacity);
    case zh::kDevCommandReady: break;
    default: return 0;
  }
  if (block == nullptr) return 0;
  if (block->code == zh::kDevMove) {
    std::string line = "move " + SquareText(block->from) + SquareText(block->to);
    // The letter is added only when kind has bit 0x40 and the type is 2 to 5; type 2 then turns
    // e7e8 into "move e7e8q".
    if ((block->kind & 0x40) && block->promotion >= 2 && block->promotion <= 5) line += kPieceLetters[block->promotion];
    return Put(line, out, capacity);
  }
  for (const Word& w : kCommands)
    if (w.code == block->code) return Put(w.text, out, capacity);
  // A code that kCommands does not list still goes out, as cmd and its number.
  return Put("cmd " + std::to_string(block->code), out, capacity);
}

// Takes whole lines until the records are full or no newline is left. Given "new", a newline and
// "mo", it finds the newline at 3, fills one record and sets consumed to 4; the caller has to pass
// "mo" again with what follows.
__attribute__((visibility("default"))) int32_t DeviceDecode(const char* bytes, int32_t length,
                                                            DeviceEventRecord* events, int32_t capacity,
                                                            int32_t* consumed) {
  int32_t used = 0, count = 0;
  while (bytes != nullptr && events != nullptr && count < capacity && used < length) {
    const void* end = std::memchr(bytes + used, '\n', static_cast<size_t>(length - used));
    if (end == nullptr) break;
    const int32_t stop = static_cast<int32_t>(static_cast<const char*>(end) - bytes);
    std::string_view line(bytes + used, static_cast<size_t>(stop - used));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    used = stop + 1;
    // A line that Decode refuses is used up all the same but fills no record, so it does not hold
    // back the lines after it.
    if (Decode(line, events[count])) ++count;
  }
  if (consumed != nullptr) *consumed = used;
  return count;
}

}  // extern "C"
