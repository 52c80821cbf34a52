/*
 * Converts positions to and from two text forms, FEN and a compact piece list. Reading a FEN
 * splits the text at spaces and fills the board first, because the castling and en-passant fields
 * are then checked against the pieces standing on it. The results go into the start record
 * together with the move number and clock, and FormatFen writes the same six fields back from that
 * record. The piece list works on a bare Board and carries no side to move, rights or counters.
 */
#include "core/rules/fen.h"

#include <vector>

namespace zh {

namespace {

// The figurine bytes run on from here in the order K, Q, N, B, R, P, up to 167, as the switch in
// ParsePieceList reads them.
constexpr uint8_t kFigurineKing = 162;

// Runs of spaces give no empty fields, so ParseFen can read fields[1][0] without a length test.
// The views point into the caller's text and must not outlive it.
std::vector<std::string_view> Fields(std::string_view text) {
  std::vector<std::string_view> fields;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    const size_t start = i;
    while (i < text.size() && text[i] != ' ') ++i;
    if (i > start) fields.push_back(text.substr(start, i - start));
  }
  return fields;
}

// Digits only: an empty field, a sign or a "-" is not a number.
bool IsNumber(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Expects digits only, as IsNumber checks. The value sticks at 32767, so "40000" gives 32767 and
// still fits the int16_t move number.
int ReadNumber(std::string_view s) {
  long v = 0;
  for (char c : s) v = std::min(v * 10 + (c - '0'), 32767L);
  return static_cast<int>(v);
}

void ReadBoard(Board& board, std::string_view field, PieceLetterTable letters) {
  // An empty rank written as "//" reads as "/8/".
  std::string text;
  for (size_t i = 0; i < field.size(); ++i) {
    text += field[i];
    // "8//8" becomes "8/8/8" here; without the added digit the second slash would find file 0 and
    // be ignored, and the empty rank would be lost.
    if (field[i] == '/' && i + 1 < field.size() && field[i + 1] == '/') text += '8';
  }
  board.Clear();
  int rank = 7, file = 0;
  auto nextRank = [&] {
    --rank;
    file = 0;
  };
  for (char c : text) {
    // Text beyond the eighth rank is ignored.
    if (rank < 0) break;
    if (c >= '1' && c <= '8') {
      file += c - '0';
    } else if (c == '/') {
      // A full rank has already moved on at the end of the loop, so its slash finds file 0 and
      // must not skip another rank. A short rank such as "3/" moves on here and leaves its other
      // squares empty.
      if (file != 0) nextRank();
      continue;
    } else {
      for (int code = 1; code <= 14 && code < static_cast<int>(letters.size()); ++code) {
        // The blank entries of the table stand for no piece. A character that matches no entry
        // leaves the file where it was.
        if (letters[code] != c || c == ' ') continue;
        board[MakeSquare(file, rank)] = static_cast<uint8_t>(code);
        ++file;
        break;
      }
    }
    // Keeps file within 0..7 for the next MakeSquare. A digit that overshoots, such as 7 after
    // three pieces, simply ends the rank.
    if (file > 7) nextRank();
  }
}

uint8_t ReadRights(const Board& b, std::string_view field) {
  uint8_t rights = 0;
  // Squares count up the files, file * 8 + rank: e1 is 32, e8 is 39, and the corners a1, a8, h1
  // and h8 are 0, 7, 56 and 63.
  const bool whiteKing = b[32] == kKing, blackKing = b[39] == (kKing | kBlackBit);
  const int whiteRook = kRook, blackRook = kRook | kBlackBit;
  for (char c : field) {
    if (c == 'K' && whiteKing && b[56] == whiteRook) rights |= kWhiteShort;
    if (c == 'Q' && whiteKing && b[0] == whiteRook) rights |= kWhiteLong;
    if (c == 'k' && blackKing && b[63] == blackRook) rights |= kBlackShort;
    if (c == 'q' && blackKing && b[7] == blackRook) rights |= kBlackLong;
  }
  return rights;
}

uint8_t ReadEpFile(const Board& b, std::string_view field, bool blackToMove) {
  for (char c : field) {
    if (c < 'a' || c > 'h') continue;
    const int file = c - 'a';
    // The pawn that made the double step stands one rank beyond the named square. For "e3" with
    // Black to move a white pawn must be on e4, and the answer is 5; without it the answer is 0.
    // The first file letter decides and the rank digit is not read.
    const bool pawn = blackToMove ? b[MakeSquare(file, 3)] == kPawn
                                  : b[MakeSquare(file, 4)] == (kPawn | kBlackBit);
    return pawn ? static_cast<uint8_t>(file + 1) : 0;
  }
  return 0;
}

void AppendSquares(std::string& text, const Board& board, int code) {
  int n = 0;
  // Writes at most ten squares for one piece code.
  for (int s = 0; s < 64 && n < 10; ++s) {
    if (board[s] != code) continue;
    if (n++ > 0) text += ',';
    text += SquareName(s);
  }
}

}  // namespace

std::string FormatFen(const StartRecord& record, PieceLetterTable letters) {
  const Position& p = record.start.position;
  std::string fen;
  for (int rank = 7; rank >= 0; --rank) {
    int empty = 0;
    for (int file = 0; file < 8; ++file) {
      const int code = p.board[MakeSquare(file, rank)];
      if (code == kEmpty) {
        ++empty;
        continue;
      }
      if (empty) fen += static_cast<char>('0' + empty);
      empty = 0;
      // A piece code beyond the end of a short letter table is written as a question mark.
      fen += code < static_cast<int>(letters.size()) ? letters[code] : '?';
    }
    if (empty) fen += static_cast<char>('0' + empty);
    if (rank) fen += '/';
  }
  fen += p.side == 1 ? " b " : " w ";
  const size_t rightsAt = fen.size();
  if (p.castling & kWhiteShort) fen += 'K';
  if (p.castling & kWhiteLong) fen += 'Q';
  if (p.castling & kBlackShort) fen += 'k';
  if (p.castling & kBlackLong) fen += 'q';
  // If no letter was added since rightsAt, the field is a dash.
  fen += fen.size() == rightsAt ? "- " : " ";
  if (p.epFile >= 1 && p.epFile <= 8) {
    fen += static_cast<char>('a' + p.epFile - 1);
    // The target square lies behind the pawn that just moved: rank 3 when Black is to move, rank 6
    // when White is. An epFile of 5 with Black to move gives "e3".
    fen += p.side == 1 ? "3 " : "6 ";
  } else {
    fen += "- ";
  }
  return fen + std::to_string(record.halfmoveClock) + " " + std::to_string(record.FirstMoveNumber());
}

void ParseFen(StartRecord& record, std::string_view text, PieceLetterTable letters) {
  const std::vector<std::string_view> fields = Fields(text);
  Board board;
  ReadBoard(board, fields.empty() ? std::string_view() : fields[0], letters);
  const bool black = fields.size() > 1 && fields[1][0] == 'b';
  const uint8_t rights = fields.size() > 2 ? ReadRights(board, fields[2]) : 0;
  const uint8_t ep = fields.size() > 3 ? ReadEpFile(board, fields[3], black) : 0;
  int number = 0, clock = 0;
  // Both counters must be present and numeric, or neither is used: "0 x" leaves the clock at 0 and
  // the move number at 1.
  if (fields.size() > 5 && IsNumber(fields[4]) && IsNumber(fields[5])) {
    number = ReadNumber(fields[5]);
    clock = ReadNumber(fields[4]);
  }
  record.firstMove = static_cast<int16_t>(number == 0 ? 1 : number);
  record.halfmoveClock = static_cast<uint16_t>(clock);
  record.start.position.Set(board, black ? 1 : 0, ep, rights);
  record.start.ply = 0;
}

std::string FormatPieceList(const Board& board) {
  static constexpr std::string_view kLetters = " KQNBRP";
  std::string text;
  for (int colour = 0; colour <= kBlackBit; colour += kBlackBit) {
    // The side markers are written even for a side without pieces, so an empty board gives "w/b".
    text += colour ? "/b" : "w";
    bool first = true;
    for (int type = kKing; type <= kPawn; ++type) {
      const int code = type | colour;
      bool present = false;
      for (int s = 0; s < 64 && !present; ++s) present = board[s] == code;
      if (!present) continue;
      if (!first) text += ',';
      first = false;
      text += kLetters[type];
      AppendSquares(text, board, code);
    }
  }
  return text;
}

int ParsePieceList(Board& board, std::string_view text) {
  board.Clear();
  // The first 'b' or 's' before a king tells the language.
  bool german = false;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    // A 'b' that names a file is followed by a digit, not a king, so squares like b1 do not settle
    // the language. With no match the text is read as English.
    if (text[i] != 'b' && text[i] != 's') continue;
    const auto next = static_cast<uint8_t>(text[i + 1]);
    if (next == 'K' || next == kFigurineKing) {
      german = text[i] == 's';
      break;
    }
  }
  const char blackMarker = german ? 's' : 'b';
  int type = kKing, colour = 0, placed = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<uint8_t>(text[i]);
    // Squares are tested before letters, so "b7" is a square while the 'b' of "bK" marks Black.
    // Type and colour stay in force until changed, which lets "Ra1,h1" place two rooks.
    if (c >= 'a' && c <= 'h' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '8') {
      board[MakeSquare(c - 'a', text[i + 1] - '1')] = static_cast<uint8_t>(type | colour);
      // Counts the squares read, so a square named twice counts twice.
      ++placed;
      ++i;
      continue;
    }
    switch (c) {
      case 'K': case 162: type = kKing; break;
      case 'D': case 'Q': case 163: type = kQueen; break;
      case 'N': case 'S': case 164: type = kKnight; break;
      case 'L': case 165: type = kBishop; break;
      case 'R': case 'T': case 166: type = kRook; break;
      case 'P': case 167: type = kPawn; break;
      case 'B': type = german ? kPawn : kBishop; break;
      case 'w': colour = 0; break;
      default:
        if (c == static_cast<uint8_t>(blackMarker)) colour = kBlackBit;
    }
  }
  return placed;
}

}  // namespace zh
