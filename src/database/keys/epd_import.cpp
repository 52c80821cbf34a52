/*
 * Turns EPD text into games. EpdImport reads the whole file, cuts it into lines and passes each
 * one to ReadEpdLine, which refills one reused TQGame that then goes to the appender. Move texts
 * are parsed into a MoveRequest and compared by Fits with the legal moves of the cursor's
 * position, so a text needs no more detail than it takes to name a single move. The operations
 * share one cursor and one main line, so their order matters: pv is played first, and pm, bm and
 * am then become alternatives to its first move.
 */
#include "database/keys/epd_import.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <vector>

#include "core/rules/fen.h"
#include "core/rules/movelist.h"
#include "core/services.h"
#include "database/storage/paged_file.h"

namespace zh {

namespace {

constexpr size_t kLineBuffer = 4096;

// Piece type of an English or German piece letter, 0 for none.
int PieceTypeOf(char ch) {
  // Only capitals count, so a lower-case b stays a file letter: "bxc3" is a pawn move, "Bxc3" a
  // bishop move.
  switch (ch) {
    case 'K':
      return kKing;
    case 'Q':
    case 'D':
      return kQueen;
    case 'N':
    case 'S':
      return kKnight;
    case 'B':
    case 'L':
      return kBishop;
    case 'R':
    case 'T':
      return kRook;
    default:
      return 0;
  }
}

bool IsFile(char ch) { return ch >= 'a' && ch <= 'h'; }
bool IsRank(char ch) { return ch >= '1' && ch <= '8'; }

// What a move text asks for.
struct MoveRequest {
  int piece = kPawn;
  int castle = 0;  // kind bits of the castling asked for
  // Files and ranks run from 0 to 7; -1 means the text does not give that part.
  int fromFile = -1, fromRank = -1;
  int toFile = -1, toRank = -1;
  int promotion = 0;
};

// False when the text is not a move text.
bool ParseMoveText(std::string_view text, MoveRequest& request) {
  const std::string_view castles[] = {"0-0", "O-O", "o-o"};
  for (std::string_view c : castles) {
    if (!text.starts_with(c)) continue;
    const std::string_view rest = text.substr(3);
    const bool longSide = rest.starts_with("-0") || rest.starts_with("-O") || rest.starts_with("-o");
    request.piece = kKing;
    // The text does not tell the side to move, so the bits of both colours are set; Fits needs
    // only one of them in the legal move.
    request.castle = longSide ? kWhiteLongCastle | kBlackLongCastle
                              : kWhiteShortCastle | kBlackShortCastle;
    return true;
  }
  if (text.empty()) return false;
  size_t i = 0;
  if (const int piece = PieceTypeOf(text[0])) {
    request.piece = piece;
    i = 1;
  } else if (!IsFile(text[0])) {
    return false;
  }
  // Squares and parts of squares in order; the last whole square is the target.
  std::vector<std::pair<int, int>> parts;
  // "Nbd2" gives the parts (1,-1) and (3,1): target d2, origin file b. "R1e2" gives (-1,0) and
  // (4,1): target e2, origin rank 1.
  for (; i < text.size(); ++i) {
    const char ch = text[i];
    if (IsFile(ch)) {
      parts.emplace_back(ch - 'a', -1);
    } else if (IsRank(ch)) {
      // A rank completes a file still waiting for one; otherwise it stands alone as an origin
      // rank.
      if (!parts.empty() && parts.back().second < 0 && parts.back().first >= 0)
        parts.back().second = ch - '1';
      else
        parts.emplace_back(-1, ch - '1');
    } else if (ch == 'x' || ch == ':' || ch == '-' || ch == '=') {
      continue;
    } else if (const int promotion = PieceTypeOf(ch); promotion && promotion != kKing) {
      request.promotion = promotion;
    } else {
      break;  // check marks, symbols and anything behind them
    }
  }
  // The target must be a whole square, so short captures such as "exd" are refused.
  if (parts.empty() || parts.back().first < 0 || parts.back().second < 0) return false;
  request.toFile = parts.back().first;
  request.toRank = parts.back().second;
  parts.pop_back();
  // Besides the target there is room for one origin part: a file, a rank or a whole square.
  if (parts.size() > 1) return false;
  if (!parts.empty()) {
    request.fromFile = parts[0].first;
    request.fromRank = parts[0].second;
  }
  return true;
}

bool Fits(const MoveRequest& r, const MoveCode& m, const Board& board) {
  if (r.castle) return (m.kind & r.castle) != 0;
  // Castling is matched only by a castling text, never by a plain king move such as "Kg1".
  if (m.kind & kCastleBits) return false;
  if (TypeOf(board[m.from]) != r.piece) return false;
  if (FileOf(m.to) != r.toFile || RankOf(m.to) != r.toRank) return false;
  if (r.fromFile >= 0 && FileOf(m.from) != r.fromFile) return false;
  if (r.fromRank >= 0 && RankOf(m.from) != r.fromRank) return false;
  // Without a promotion letter the queen is meant. "e8" therefore fits one of the promotions on
  // that square instead of being ambiguous.
  if (m.kind & kPromotion) return m.promotion == (r.promotion ? r.promotion : kQueen);
  return r.promotion == 0;
}

// The text behind an operation: up to the next ';'.
std::string_view Operand(std::string_view ops, size_t at) {
  const size_t end = ops.find(';', at);
  return ops.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
}

// Where the operand of `name` starts, written behind a blank or a ';'; npos when absent.
size_t FindOperation(std::string_view ops, std::string_view name) {
  // A hit inside another word is passed over and the search goes on. Position 0 never counts,
  // which is why ReadEpdLine hands over the text from the blank behind the fourth field.
  for (size_t at = ops.find(name); at != std::string_view::npos; at = ops.find(name, at + 1))
    if (at > 0 && (ops[at - 1] == ' ' || ops[at - 1] == ';')) return at + name.size();
  return std::string_view::npos;
}

// The words are views into `text`, not copies: ReadEpdLine derives an offset in the line from a
// word's data pointer, and the text must outlive them.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

// The text between the first two quotation marks; empty when either is missing.
std::string Quoted(std::string_view operand) {
  const size_t open = operand.find('"');
  if (open == std::string_view::npos) return {};
  const size_t close = operand.find('"', open + 1);
  if (close == std::string_view::npos) return {};
  return std::string(operand.substr(open + 1, close - open - 1));
}

// The legal move a move text names, after its move number; false when none or several.
bool FindMoveText(const Position& position, std::string_view& text, MoveCode& move) {
  // A leading 0 goes only when it does not begin a castling: "10.0-0" loses "10." and keeps "0-0".
  // The caller's `text` is shortened too, and a bare "1." ends up empty and is refused below.
  while (!text.empty() && ((text[0] >= '1' && text[0] <= '9') || text[0] == '.' ||
                           (text[0] == '0' && !text.starts_with("0-0"))))
    text.remove_prefix(1);
  MoveRequest request;
  if (!ParseMoveText(text, request)) return false;
  MoveList moves;
  moves.GenerateLegal(position);
  const MoveCode* found = nullptr;
  for (const MoveCode& m : moves) {
    if (!Fits(request, m, position.board)) continue;
    if (found) return false;  // ambiguous
    found = &m;
  }
  if (found) move = *found;
  return found != nullptr;
}

void SetSymbolOf(GameCursor& cursor, std::string_view text, int symbol) {
  // Marks in the text win over `symbol`: an am move written "Qh5!" gets 1, not 2.
  const size_t marks = text.find_first_of("!?");
  if (marks != std::string_view::npos) symbol = MoveSymbolOf(text.substr(marks));
  if (symbol) cursor.SetMoveSymbol(cursor.Ply() - 1, symbol);  // the move just played
}

// Each move from the start position: the first is the main move, the others become
// its variations; `symbol` (when not 0) marks every move. A move already in the main
// line is only marked.
void PlayAlternatives(GameCursor& cursor, const std::vector<std::string_view>& moves, int symbol) {
  // This refers to the live line, so a first move added in one round is the main move that the
  // next text is compared with.
  const MoveLine& main = cursor.Game()->body.mainLine;
  for (std::string_view text : moves) {
    cursor.Rewind();
    MoveCode move;
    if (!FindMoveText(cursor.GetPosition(), text, move)) continue;
    const int promotion = move.kind & kPromotion ? move.promotion : 0;
    const GameMove* first = main.Count() > 0 ? main.GetMove(0) : nullptr;
    if (first && first->from == move.from && first->to == move.to && first->promotion == promotion) {
      // Steps over the existing move, because SetSymbolOf marks the move just before the cursor.
      cursor.Forward();
    } else if (cursor.AddMove(move.from, move.to, promotion, 1) != 0) {
      continue;
    }
    SetSymbolOf(cursor, text, symbol);
  }
  cursor.Rewind();
}

}  // namespace

int MoveSymbolOf(std::string_view marks) {
  // The pairs stand before the single marks because the first matching prefix wins; with "!" in
  // front, "!?" would give 1 instead of 5.
  constexpr std::string_view kSymbols[] = {"!?", "?!", "!!", "??", "!", "?"};
  constexpr int kValues[] = {5, 6, 3, 4, 1, 2};
  for (int i = 0; i < 6; ++i)
    if (marks.starts_with(kSymbols[i])) return kValues[i];
  return 0;
}

int AddMoveText(GameCursor& cursor, std::string_view text, int mode) {
  MoveCode move;
  if (!FindMoveText(cursor.GetPosition(), text, move)) return -1;
  const int promotion = move.kind & kPromotion ? move.promotion : 0;
  // The symbol waits until the move is entered; after a refusal it would land on the move before.
  if (const int rc = cursor.AddMove(move.from, move.to, promotion, mode)) return rc;
  SetSymbolOf(cursor, text, 0);
  return 0;
}

int ReadEpdLine(std::string_view line, TQGame& game) {
  // The caller reuses the game, so whatever the previous line left is cleared before anything can
  // fail.
  game.header.Clear();
  game.body.ClearMoves();
  const std::vector<std::string_view> words = Words(line);
  if (words.size() < 4) return 1;
  // The four position fields; the operations follow them.
  const size_t fieldsEnd = words[3].data() + words[3].size() - line.data();
  StartRecord record;
  ParseFen(record, line.substr(0, fieldsEnd));
  const Position& position = record.start.position;
  if (!position.IsValid()) return 1;
  game.body.SetSetUpStart(position, record.FirstMoveNumber(), record.halfmoveClock);

  const std::string_view ops = line.substr(fieldsEnd);
  GameCursor cursor(&game);
  cursor.Rewind();
  // pv is a sequence: the cursor is not rewound between its words, and a word that cannot be
  // played is skipped.
  if (const size_t at = FindOperation(ops, "pv "); at != std::string_view::npos)
    for (std::string_view text : Words(Operand(ops, at))) AddMoveText(cursor, text, 1);
  // pm and bm share one list with pm first, so without a pv the first playable pm move becomes the
  // main move.
  std::vector<std::string_view> best;
  for (std::string_view name : {"pm ", "bm "})
    if (const size_t at = FindOperation(ops, name); at != std::string_view::npos)
      for (std::string_view text : Words(Operand(ops, at))) best.push_back(text);
  PlayAlternatives(cursor, best, 0);
  // Symbol 2 is "?", so moves to avoid are marked as mistakes unless they carry marks of their
  // own.
  if (const size_t at = FindOperation(ops, "am "); at != std::string_view::npos)
    PlayAlternatives(cursor, Words(Operand(ops, at)), 2);
  if (const size_t at = FindOperation(ops, "id"); at != std::string_view::npos)
    game.header.white = TQPlayer::FromText(Quoted(Operand(ops, at)));
  for (char digit = '0'; digit <= '9'; ++digit) {
    const std::string name{'c', digit};
    if (const size_t at = FindOperation(ops, name); at != std::string_view::npos) {
      const std::string text = Quoted(Operand(ops, at));
      if (!text.empty()) game.body.AddGameComment(text);
    }
  }
  // With no move entered so far, the words behind the position are tried as alternative first
  // moves. Move counters such as "0 1" are stripped to nothing by FindMoveText and drop out.
  if (game.body.mainLine.Count() == 0 && words.size() >= 5)
    PlayAlternatives(cursor, std::vector<std::string_view>(words.begin() + 4, words.end()), 0);
  return 0;
}

int EpdImport(const std::string& path, const GameAppender& append, int* stored) {
  if (stored) *stored = 0;
  const std::string file = PathWithExtension(path, "epd");
  if (!append) return 1;
  std::unique_ptr<TQGame> game(new (std::nothrow) TQGame);
  if (!game) return 5;
  std::ifstream in(file, std::ios::binary);
  // A file that cannot be opened reads as empty: no line is processed and the result is still 1.
  const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // One tournament for all games: the file's name up to its first ".".
  TQTournament tournament;
  const std::string name = std::filesystem::path(file).filename().string();
  tournament.SetTitle(name.substr(0, name.find('.')));

  int lineNumber = 0;
  size_t pos = 0;
  while (pos < content.size()) {
    size_t end = content.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = content.size();
    std::string_view line(content.data() + pos, end - pos);
    size_t next = end < content.size() ? end + 1 : end;
    // CR LF counts as one line end, so it does not add an empty line to the numbering.
    if (end + 1 < content.size() && content[end] == '\r' && content[end + 1] == '\n') ++next;
    if (line.size() > kLineBuffer - 1) {
      // A line longer than the buffer is cut at its last blank or tab; the rest is read
      // as the next line.
      const size_t cut = line.substr(0, kLineBuffer - 1).find_last_of(" \t");
      // Without a blank beyond the first character the cut falls at 4095 characters. The piece is
      // thus never empty and the loop always advances.
      line = line.substr(0, cut == std::string_view::npos || cut == 0 ? kLineBuffer - 1 : cut);
      // The rest starts at the cut itself, not behind the line end; the blank left in front is
      // dropped by Words.
      next = pos + line.size();
    }
    pos = next;
    // Empty lines and the pieces of a cut line are counted as well.
    ++lineNumber;
    if (Words(line).empty()) continue;
    if (ReadEpdLine(line, *game) != 0) {
      LogLine("EPD line " + std::to_string(lineNumber) + ": invalid position");
      continue;
    }
    // This has to follow ReadEpdLine, which clears the header at its start.
    game->header.tournament = tournament;
    if (append(*game) != 0) {
      LogLine("EPD line " + std::to_string(lineNumber) + ": game not stored");
      continue;
    }
    if (stored) ++*stored;
  }
  return 1;
}

}  // namespace zh
