/*
 * Packs a start position into 28 or 36 bytes and reads it back. Write chooses the bit-coded board
 * unless the record asks for nibbles or the board has too many men, and puts the choice in byte 0,
 * where Read finds the coding and so the length. The board functions below do the coding and also
 * work on a bare board.
 */
#include "database/storage/start_position_record.h"

#include <algorithm>
#include <cstring>

namespace zh {

namespace {

// The 24 bytes hold 192 bits. Each square takes one and each man four more, so (192 - 64) / 4 = 32
// men fit exactly.
constexpr int kMaxBitCodedMen = (kBitBoardSize * 8 - 64) / 4;

int CountMen(const Board& board) {
  int n = 0;
  for (uint8_t code : board.squares) n += code != kEmpty;
  return n;
}

// The en-passant file when the pawn that just made its double step stands there, else 0.
uint8_t CheckedEpFile(const Board& board, int epFile, uint32_t side) {
  // The stored file has four bits, so 9 to 15 can turn up here and count as no file.
  if (epFile < 1 || epFile > 8) return 0;
  // Files count from 1 here but from 0 in MakeSquare. With side 1 the pawn sought is a white one
  // on the fourth rank, else a black one on the fifth.
  const int pawn = side == 1 ? MakeSquare(epFile - 1, 3) : MakeSquare(epFile - 1, 4);
  const int code = side == 1 ? kPawn : kPawn | kBlackBit;
  return board[pawn] == code ? static_cast<uint8_t>(epFile) : 0;
}

// Only sets bits and never clears them, so the target bytes must be zero beforehand.
class BitWriter {
 public:
  explicit BitWriter(uint8_t* bytes) : bytes_(bytes) {}
  void Put(unsigned value, int width) {
    for (int i = width - 1; i >= 0; --i, ++bit_)
      if (value >> i & 1) bytes_[bit_ >> 3] |= static_cast<uint8_t>(0x80 >> (bit_ & 7));
  }

 private:
  uint8_t* bytes_;
  int bit_ = 0;
};

class BitReader {
 public:
  explicit BitReader(const uint8_t* bytes) : bytes_(bytes) {}
  // Get does not check the end itself; ask here first.
  bool Has(int width) const { return bit_ + width <= kBitBoardSize * 8; }
  unsigned Get(int width) {
    unsigned v = 0;
    for (int i = 0; i < width; ++i, ++bit_) v = v << 1 | (bytes_[bit_ >> 3] >> (7 - (bit_ & 7)) & 1);
    return v;
  }

 private:
  const uint8_t* bytes_;
  int bit_ = 0;
};

}  // namespace

int StartPositionRecord::Write(const StartRecord& record, uint8_t* bytes) {
  const Position& p = record.start.position;
  const bool nibbles = record.kind == 2 || CountMen(p.board) > kMaxBitCodedMen;
  bytes[0] = nibbles ? 2 : 1;
  // The half-move clock (up to 127) takes the bits that side, en-passant file and
  // castling rights leave free: its low 3 bits in byte 1, its high 4 bits in byte 2.
  const unsigned clock = std::min<unsigned>(record.halfmoveClock, StartPositionRecord::kMaxClock);
  // A clock of 50 is 6 * 8 + 2: with side 1 and no en-passant file byte 1 is 0x50, and with all
  // four castling bits byte 2 is 0x6F. Read joins 6 and 2 to 50 again.
  bytes[1] = static_cast<uint8_t>((clock & 7) << 5 | (p.side == 1 ? 0x10 : 0) | (p.epFile & 0x0F));
  bytes[2] = static_cast<uint8_t>((clock >> 3) << 4 | (p.castling & 0x0F));
  bytes[3] = static_cast<uint8_t>(record.firstMove);
  if (nibbles) {
    PackPosition(p.board, bytes + 4);
    return kNibbleLength;
  }
  // The result needs no test, since a board with too many men has taken the nibble branch.
  EncodeBoardBits(p.board, bytes + 4);
  return kBitCodedLength;
}

int StartPositionRecord::Read(const uint8_t* bytes, int available, StartRecord& record) {
  // Both length tests and the kind test come before the first write to the record, so a failed
  // read leaves it unchanged.
  if (available < kBitCodedLength) return 0;
  const int kind = bytes[0];
  if (kind != 1 && kind != 2) return 0;
  const int length = kind == 2 ? kNibbleLength : kBitCodedLength;
  if (available < length) return 0;
  Position& p = record.start.position;
  if (kind == 2)
    UnpackPosition(bytes + 4, p.board);
  else
    DecodeBoardBits(bytes + 4, p.board);
  record.kind = static_cast<uint16_t>(kind);
  p.side = bytes[1] & 0x10 ? 1 : 0;
  // Needs the board and the side, which must be set by now.
  p.epFile = CheckedEpFile(p.board, bytes[1] & 0x0F, p.side);
  p.castling = bytes[2] & 0x0F;
  record.halfmoveClock = static_cast<uint16_t>((bytes[2] >> 4) << 3 | bytes[1] >> 5);
  record.firstMove = bytes[3];
  record.start.ply = 0;
  p.FindKings();
  return length;
}

void PackPosition(const Board& board, uint8_t bytes[kPackedPositionSize]) {
  for (int i = 0; i < kPackedPositionSize; ++i)
    bytes[i] = static_cast<uint8_t>((board[2 * i] & 0x0F) << 4 | (board[2 * i + 1] & 0x0F));
}

void UnpackPosition(const uint8_t bytes[kPackedPositionSize], Board& board) {
  for (int i = 0; i < kPackedPositionSize; ++i) {
    board[2 * i] = bytes[i] >> 4;
    board[2 * i + 1] = bytes[i] & 0x0F;
  }
}

// Since earlier squares lie in earlier bytes and higher nibbles, the sign orders boards by their
// first differing square.
int ComparePackedPositions(const uint8_t* a, const uint8_t* b) {
  for (int i = 0; i < kPackedPositionSize; ++i)
    if (a[i] != b[i]) return static_cast<int>(a[i]) - static_cast<int>(b[i]);
  return 0;
}

bool EncodeBoardBits(const Board& board, uint8_t bytes[kBitBoardSize]) {
  std::memset(bytes, 0, kBitBoardSize);
  if (CountMen(board) > kMaxBitCodedMen) return false;
  BitWriter out(bytes);
  for (uint8_t code : board.squares) {
    if (code == kEmpty)
      out.Put(0, 1);
    else
      out.Put(0x10 | (code & 0x0F), 5);
  }
  return true;
}

void DecodeBoardBits(const uint8_t bytes[kBitBoardSize], Board& board) {
  BitReader in(bytes);
  for (uint8_t& code : board.squares) {
    // The loop goes on after the bits run out, so the remaining squares are emptied and do not
    // keep the board's former men.
    code = kEmpty;
    if (!in.Has(1) || in.Get(1) == 0) continue;
    if (in.Has(4)) code = static_cast<uint8_t>(in.Get(4));
  }
}

}  // namespace zh
