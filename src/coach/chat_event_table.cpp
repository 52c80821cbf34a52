/*
 * Tells for an event number how its remark is made: from which script, with which context fields,
 * in which letter case and with or without talk. Each row covers a closed range of numbers, and
 * the compiler checks the order of the rows, so a lookup is a plain scan that needs no setup and
 * matches at most one row. The table is constant and static: the span and the pointers handed out
 * stay valid for the whole run.
 */
#include "coach/chat_event_table.h"

#include <array>

namespace zh {
namespace {

using enum ChatScript;

// One-letter names keep the rows short. They are bits, joined with |, so P | S is 1 + 4 = 5.
constexpr uint8_t P = kFieldPiece, Q = kFieldSquare, S = kFieldSide, M = kFieldMove, F = kFieldFile,
                  N = kFieldNotation;

// The columns are first and last event, both included, then script, fields, capitalise and saying.
// Numbers may be left out: 105, 106, 115 and 120 to 122 have no row, so FindChatEvent answers null
// for them. To change one event inside a range, split its row; other fields for 35 alone turn
// 33..37 into 33..34, 35..35 and 36..37.
constexpr std::array kRows = {
    // The tutor and the hints.
    ChatEventRow{1, 1, Coach, P | S, true, kSayText},
    ChatEventRow{2, 2, Coach, P | Q, true, kSayText},
    ChatEventRow{3, 3, Coach, M, true, kSayText},
    ChatEventRow{4, 4, Coach, Q, true, kSayText},
    ChatEventRow{5, 6, Coach, P | Q, true, kSayText},
    ChatEventRow{7, 7, Coach, P, true, kSayText},
    ChatEventRow{8, 8, Coach, Q, true, kSayText},
    ChatEventRow{9, 10, Coach, kFieldNone, true, kSayText},
    ChatEventRow{11, 12, Coach, Q, true, kSayText},
    ChatEventRow{13, 13, Coach, kFieldNone, true, kSayText},
    ChatEventRow{14, 15, Coach, P, true, kSayText},
    ChatEventRow{16, 16, Coach, Q, true, kSayText},
    ChatEventRow{17, 17, Coach, P, true, kSayText},
    ChatEventRow{18, 18, Coach, P | Q, true, kSayText},
    ChatEventRow{19, 20, Coach, M | S, true, kSayText},
    ChatEventRow{21, 23, Coach, M, true, kSayText},
    ChatEventRow{24, 25, Coach, M | S, true, kSayText},
    ChatEventRow{26, 27, Coach, P, true, kSayText},
    ChatEventRow{28, 28, Coach, P | Q, true, kSayText},
    ChatEventRow{29, 29, Coach, Q, true, kSayText},
    ChatEventRow{30, 30, Coach, S, true, kSayText},
    ChatEventRow{31, 31, Coach, P | Q, true, kSayText},
    // The live commentator and the game window.
    ChatEventRow{32, 32, Game, kFieldNone, true, kSayText},
    ChatEventRow{33, 37, Game, kFieldNone, true, kSayAndTalk},
    ChatEventRow{38, 38, Game, kFieldNone, true, kSayText},
    ChatEventRow{39, 40, Game, S, true, kSayAndTalk},
    ChatEventRow{41, 45, Game, kFieldNone, true, kSayAndTalk},
    ChatEventRow{46, 46, Game, S, true, kSayText},
    ChatEventRow{47, 73, Game, kFieldNone, true, kSayAndTalk},
    ChatEventRow{74, 77, Game, kFieldNone, false, kTalkOnly},
    ChatEventRow{78, 104, Game, kFieldNone, true, kSayAndTalk},
    ChatEventRow{107, 110, Game, kFieldNone, true, kSayAndTalk},
    ChatEventRow{111, 114, General, kFieldNone, true, kSayAndTalk},
    ChatEventRow{116, 116, General, kFieldNone, true, kSayText},
    ChatEventRow{117, 119, Game, kFieldNone, true, kSayAndTalk},
    ChatEventRow{123, 123, General, kFieldNone, true, kSayAndTalk},
    ChatEventRow{124, 126, General, kFieldNone, true, kSayText},
    // The analysis; its remarks keep the script's case up to event 194.
    ChatEventRow{137, 140, Analysis, S, false, kSayText},
    ChatEventRow{142, 142, Analysis, kFieldNone, false, kSayText},
    ChatEventRow{143, 145, Analysis, S, false, kSayText},
    ChatEventRow{146, 148, Analysis, kFieldNone, false, kSayText},
    ChatEventRow{149, 151, Analysis, S, false, kSayText},
    ChatEventRow{152, 152, Analysis, kFieldNone, false, kSayText},
    ChatEventRow{153, 153, Analysis, S, false, kSayText},
    ChatEventRow{154, 156, Analysis, kFieldNone, false, kSayText},
    ChatEventRow{157, 158, Analysis, S, false, kSayText},
    ChatEventRow{159, 160, Analysis, S | P, false, kSayText},
    ChatEventRow{161, 162, Analysis, S, false, kSayText},
    ChatEventRow{163, 171, Analysis, kFieldNone, false, kSayText},
    ChatEventRow{172, 172, Analysis, S, false, kSayText},
    ChatEventRow{173, 173, Analysis, kFieldNone, false, kSayText},
    ChatEventRow{174, 177, Analysis, S, false, kSayText},
    ChatEventRow{178, 178, Analysis, kFieldNone, false, kSayText},
    ChatEventRow{179, 183, Analysis, S, false, kSayText},
    ChatEventRow{184, 185, Analysis, S | F, false, kSayText},
    ChatEventRow{186, 193, Analysis, Q, false, kSayText},
    ChatEventRow{194, 194, Analysis, S | Q, false, kSayText},
    ChatEventRow{195, 195, Analysis, P | Q, true, kSayText},
    ChatEventRow{196, 199, Analysis, S | N, true, kSayText},
    ChatEventRow{200, 201, Analysis, S, true, kSayText},
    ChatEventRow{202, 204, Analysis, P | Q | S, true, kSayText},
    ChatEventRow{205, 205, Analysis, kFieldNone, true, kSayText},
    ChatEventRow{206, 206, Analysis, S, true, kSayText},
    ChatEventRow{207, 207, Analysis, S | Q, true, kSayText},
    ChatEventRow{208, 208, Analysis, S, true, kSayText},
    ChatEventRow{209, 209, Analysis, S | N, true, kSayText},
    ChatEventRow{210, 210, Analysis, P | S, true, kSayText},
    ChatEventRow{211, 211, Analysis, P | Q | S, true, kSayText},
    ChatEventRow{212, 213, Analysis, S, true, kSayText},
    ChatEventRow{214, 214, Analysis, kFieldNone, true, kSayText},
    ChatEventRow{215, 216, Analysis, P, true, kSayText},
    ChatEventRow{217, 222, Analysis, kFieldNone, true, kSayText},
};

// Comparing neighbours is enough, since the order carries over from row to row. A row ending at 31
// may be followed by one starting at 32 or later, but not by one starting at 31.
constexpr bool Ordered() {
  for (size_t i = 0; i < kRows.size(); ++i) {
    if (kRows[i].first > kRows[i].last) return false;
    // The first row has no predecessor, so i > 0 must be tested before kRows[i - 1] is read.
    if (i > 0 && kRows[i - 1].last >= kRows[i].first) return false;
  }
  return true;
}
// Without this check, the earlier of two overlapping rows would silently win in FindChatEvent.
static_assert(Ordered(), "the event rows are in order and do not overlap");

}  // namespace

std::span<const ChatEventRow> ChatEventRows() {
  return kRows;
}

// The code stays 32 bits wide in the comparison, so a number beyond the 16-bit range matches
// nothing instead of wrapping into a row. Code 150 is answered by the row 149..151.
const ChatEventRow* FindChatEvent(int32_t code) {
  for (const ChatEventRow& row : kRows)
    if (code >= row.first && code <= row.last) return &row;
  return nullptr;
}

}  // namespace zh
