// The body coder. One-byte versions store a move as its piece-slot code (escaped to a
// move word when the slots cannot carry it); two-byte versions store move words whose
// high bits mark branches and line ends. Variations follow their line: a branch mark
// before a move opens an alternative to it, the line ends, and the pending
// alternatives come in reverse order of their branch marks, each from the position
// and piece numbering saved with its mark.
#include "database/storage/game_body_coder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "core/rules/move_coding_tables.h"
#include "core/rules/piece_index_board.h"
#include "core/services.h"
#include "database/storage/annotation_file.h"
#include "database/game/annotation_set.h"
#include "database/game/game_body.h"
#include "database/game/move_tree.h"
#include "database/game/position_stacks.h"
#include "database/search_mask.h"

namespace zh {

// Copies at most `length` bytes and answers how many were delivered. At the end that is 0 with
// return code 0, which ByteSource takes as the end of the body.
int MemoryBodyStream::ReadPiece(uint8_t* buffer, int& length) {
  // The inner min keeps the unsigned subtraction from wrapping when readPosition lies past the
  // end; a negative length counts as 0.
  const size_t n = std::min(bytes.size() - std::min(readPosition, bytes.size()),
                            static_cast<size_t>(std::max(length, 0)));
  if (n) std::memcpy(buffer, bytes.data() + readPosition, n);
  readPosition += n;
  length = static_cast<int>(n);
  return 0;
}

int MemoryBodyStream::WritePiece(const uint8_t* buffer, int length) {
  bytes.insert(bytes.end(), buffer, buffer + std::max(length, 0));
  return 0;
}

namespace body_coding {

namespace {

constexpr int kEnded = -1;
constexpr int kDamaged = 12;
// Entries of the coder's line and board stacks.
constexpr int kStackLimit = 600;
// What a move token that names no move decodes to; it never passes the legality test.
const GameMove kBadMove = GameMove::FromSquares(64, 65);

// The encode tables are packed: written versions 0, 1 and 4 use entries 0, 1 and 2, and any other
// value entry 3. Restore, in contrast, indexes the decode tables by the version itself.
const uint8_t* EncodeTableOf(int written) {
  const int index = written == 0 ? 0 : written == 1 ? 1 : written == 4 ? 2 : 3;
  return move_coding::kBodyEncode[static_cast<size_t>(index)].data();
}

Position StartOf(const GameBody& body) {
  return body.IsSetUp() ? body.start.start.position : Position();
}

int Sign(int v) {
  return (v > 0) - (v < 0);
}

// The squares strictly between two squares on a line are empty.
bool PathClear(const Board& b, int from, int to) {
  const int df = Sign(FileOf(to) - FileOf(from)), dr = Sign(RankOf(to) - RankOf(from));
  // Squares are numbered file * 8 + rank, so one file is a step of 8 and one rank a step of 1.
  // From 0 to 24 the step is 8, and squares 8 and 16 are tested.
  const int step = df * 8 + dr;
  // Only an occupied square or `to` itself stops the loop, so callers must first make sure that
  // both squares share a rank, file or diagonal.
  for (int s = from + step; s != to; s += step)
    if (b[s] != kEmpty) return false;
  return true;
}

// Tests the right, the rook and the empty squares, but not attacks, which PlayDecodedMove checks.
// The white king goes from 32 to 48 with the rook on 56, or to 16 with the rook on 0. The path is
// tested as far as the rook, so on the long side the square next to the rook must be empty too.
bool CastlingGeometry(const Position& p, int from, int to, bool black) {
  const int home = black ? 39 : 32;
  if (from != home || RankOf(to) != RankOf(home)) return false;
  const bool shortSide = to == home + 16;
  if (!shortSide && to != home - 16) return false;
  const int rook = shortSide ? home + 24 : home - 32;
  const uint8_t right = black ? (shortSide ? kBlackShort : kBlackLong) : (shortSide ? kWhiteShort : kWhiteLong);
  return (p.castling & right) && p.board[rook] == ((black ? kBlackBit : 0) | kRook) &&
         PathClear(p.board, from, rook);
}

bool PawnGeometry(const Position& p, int from, int to, bool black) {
  const int forward = black ? -1 : 1;
  const int df = FileOf(to) - FileOf(from), dr = RankOf(to) - RankOf(from);
  const Board& b = p.board;
  if (df == 0) {
    if (b[to] != kEmpty) return false;
    if (dr == forward) return true;
    // The destination was found empty above, so only the square passed over is left to test.
    return dr == 2 * forward && RankOf(from) == (black ? 6 : 1) && b[from + forward] == kEmpty;
  }
  if ((df != 1 && df != -1) || dr != forward) return false;
  if (b[to] != kEmpty) return true;
  // epFile holds the file plus one, so 0 matches no file. The target square is empty here, and the
  // rank test limits the capture to the side that moves onto it.
  return p.epFile == FileOf(to) + 1 && RankOf(to) == (black ? 2 : 5);
}

// Only the movement pattern and the empty path are tested. PlayDecodedMove rejects captures of own
// pieces before this call and exposed kings after it.
bool PieceGeometry(const Position& p, int from, int to) {
  const int piece = p.board[from];
  const bool black = ColourOf(piece) != 0;
  const int adf = std::abs(FileOf(to) - FileOf(from)), adr = std::abs(RankOf(to) - RankOf(from));
  switch (TypeOf(piece)) {
    case kKnight: return (adf == 1 && adr == 2) || (adf == 2 && adr == 1);
    case kKing: return std::max(adf, adr) == 1 || CastlingGeometry(p, from, to, black);
    case kRook: return (adf == 0 || adr == 0) && PathClear(p.board, from, to);
    case kBishop: return adf == adr && PathClear(p.board, from, to);
    case kQueen: return (adf == 0 || adr == 0 || adf == adr) && PathClear(p.board, from, to);
    case kPawn: return PawnGeometry(p, from, to, black);
    default: return false;
  }
}

}  // namespace

// Mode 0 looks the value up and then adds the counter; the other modes add first and then look up.
// All sums wrap at 256, so counter 257 acts like 1.
uint8_t Substitute(int version, const uint8_t* table, uint8_t v, int counter) {
  const auto c = static_cast<uint8_t>(counter);
  if (kVersionInfo[version].tableMode == 0) return static_cast<uint8_t>(table[v] + c);
  return table[static_cast<uint8_t>(v + c)];
}

// Undoes Substitute in reverse order: with counter 3, mode 0 subtracts 3 from the stored byte
// before the lookup, the others after it. It works only with the counter value that was used for
// writing.
uint8_t Restore(int version, uint8_t stored, int counter) {
  const auto c = static_cast<uint8_t>(counter);
  const auto& table = move_coding::kBodyDecode[static_cast<size_t>(version)];
  if (kVersionInfo[version].tableMode == 0) return table[static_cast<uint8_t>(stored - c)];
  return static_cast<uint8_t>(table[stored] - c);
}

// The resulting position is thrown away, but `m` is still completed and may lose its promotion, as
// in PlayDecodedMove.
bool IsDecodableMove(const Position& p, GameMove& m) {
  Position after;
  return PlayDecodedMove(p, m, after);
}

bool PlayDecodedMove(const Position& p, GameMove& m, Position& after) {
  // Must come first: kBadMove has squares 64 and 65, which would index past the board. Null moves
  // fail here as well, so TakeMove handles them before calling.
  if (m.from > 63 || m.to > 63 || m.from == m.to) return false;
  const int piece = p.board[m.from], target = p.board[m.to];
  const bool black = p.side == 1;
  if (piece == kEmpty || (ColourOf(piece) != 0) != black) return false;
  if (target != kEmpty && ((ColourOf(target) != 0) == black || TypeOf(target) == kKing)) return false;
  if (!PieceGeometry(p, m.from, m.to)) return false;
  // A promotion piece survives only on a pawn move to the last rank; DoGameMove then never sees a
  // stray one.
  if (TypeOf(piece) != kPawn || (RankOf(m.to) != 0 && RankOf(m.to) != 7)) m.promotion = 0;
  // The pointers are overwritten, not freed, so `m` must not own annotations or variations when it
  // is passed in.
  m.annotations = nullptr;
  m.variations = nullptr;
  m.Complete(p);
  // The king may not start on or cross an attacked square: for 32 to 48 these are 32 and 40. The
  // destination is covered by the king test at the end.
  if (m.kind & kCastleBits) {
    const bool byBlack = !black;
    if (TestSquareAttacked(p.board, m.from, byBlack) ||
        TestSquareAttacked(p.board, (m.from + m.to) / 2, byBlack))
      return false;
  }
  // `after` is already filled when the king test below fails, so callers may use it only when the
  // result is true.
  after = p;
  after.DoGameMove(m);
  return !IsKingAttacked(after.board, black);
}

namespace {

// Bytes of the body through the refilled buffer.
class ByteSource {
 public:
  ByteSource(uint8_t* buffer, int size, BodyStream& stream)
      : buffer_(buffer), size_(size), stream_(stream) {}
  // 0 and the byte; kEnded at the end of the body; else the stream's error.
  int Next(uint8_t& b) {
    if (pos_ == fill_) {
      if (ended_) return kEnded;
      int n = size_;
      if (const int rc = stream_.ReadPiece(buffer_, n)) return rc;
      // A piece of no bytes ends the body. The flag makes later calls answer kEnded without asking
      // the stream again.
      if (n <= 0) {
        ended_ = true;
        return kEnded;
      }
      // Capped so that a stream reporting more than it was asked for cannot move reading past the
      // buffer.
      fill_ = std::min(n, size_);
      pos_ = 0;
    }
    b = buffer_[pos_++];
    // Run uses this count to tell an empty body, which is a valid empty game, from one that stops
    // before its line has ended.
    ++consumed_;
    return 0;
  }
  int64_t Consumed() const { return consumed_; }

 private:
  uint8_t* buffer_;
  int size_;
  BodyStream& stream_;
  int pos_ = 0;
  int fill_ = 0;
  int64_t consumed_ = 0;
  bool ended_ = false;
};

// Bytes of the body into the flushed buffer.
class ByteSink {
 public:
  ByteSink(uint8_t* buffer, int size, BodyStream& stream) : buffer_(buffer), size_(size), stream_(stream) {}
  // A full buffer is written at once, so there is room for a byte on entry. This needs a positive
  // size, which the callers check.
  int Put(uint8_t b) {
    buffer_[pos_++] = b;
    if (pos_ < size_) return 0;
    pos_ = 0;
    return stream_.WritePiece(buffer_, size_);
  }
  // Writes the rest and resets the position in one step. When the last Put has just emptied the
  // buffer, nothing is written.
  int Flush() { return pos_ ? stream_.WritePiece(buffer_, std::exchange(pos_, 0)) : 0; }

 private:
  uint8_t* buffer_;
  int size_;
  BodyStream& stream_;
  int pos_ = 0;
};

// Annotation file calls of the coder. Reading creates the set only for records of the
// key, and answers the key of the next set.
int ReadAnnotationSet(FileTqa* file, std::unique_ptr<AnnotationSet>& set, int32_t& key);
int WriteAnnotationSet(FileTqa* file, const AnnotationSet& set, uint32_t key);
// Records of the block that no read has reached yet.
bool AnnotationsLeft(FileTqa* file);

// One step of the stream: a branch mark before a move, the move, a line end after it.
struct Token {
  // A one-byte token sets at most one of these flags, while a two-byte word can carry branch, move
  // and line end together. `marker` comes only from one-byte bodies; DecodeWord stores the
  // two-byte marker in the body directly.
  bool branch = false;
  bool hasMove = false;
  bool endOfLine = false;
  bool marker = false;
  GameMove move;
};

// kTree builds moves, variations and annotations. kMainLine appends to the body's main line and
// kTrace hands moves to the sink; both stop at the first line end, at a null move or at the ply
// limit.
enum class DecodeMode { kTree, kMainLine, kTrace };

// Run reads one token at a time and passes it to Branch, TakeMove and EndLine, in that order.
// position_, board_ and counter_ must always describe the same point of the stream, because the
// meaning of the next byte depends on all three.
class Decoder {
 public:
  Decoder(GameBody& body, DecodeMode mode, ByteSource& in, FileTqa* annotations, TraceSink* trace)
      : body_(body), mode_(mode), in_(in), annotations_(annotations), trace_(trace),
        version_(body.Version()), info_(kVersionInfo[version_]) {}

  int Run();

 private:
  int ReadToken(Token& t);
  int ReadWord(uint16_t& word);
  void DecodeWord(uint16_t word, int shift, bool takeMarker, Token& t);
  int TakeMove(GameMove& m);
  int Branch();
  // Ends the line being filled; true when no alternative is pending.
  bool EndLine();
  void Commit();
  int Abort(int rc);
  void ReadMoveAnnotations(GameMove& m);

  GameBody& body_;
  DecodeMode mode_;
  ByteSource& in_;
  FileTqa* annotations_;
  TraceSink* trace_;
  int version_;
  VersionInfo info_;

  GamePosition position_;
  PieceIndexBoard board_;
  // Pushed and popped together with lines_, so that the position and the piece numbering of an
  // alternative return as a pair.
  PieceIndexBoardStack boards_;
  LineStack lines_;
  // Moves taken so far in stream order, through all variations and not per line. It drives the
  // byte substitution and is the key of a move's annotations, so dropped moves must count too.
  int counter_ = 0;
  MoveLine* scratch_ = nullptr;
  VariationList* targetList_ = nullptr;  // null: the main line
  int targetIndex_ = 0;
  // True from the moment a saved alternative is resumed until its first move or branch mark. A
  // mark met in between opens a sibling, not an alternative to a later move.
  bool afterPop_ = false;
  // Alternatives whose branch marks have been read but whose move has not; TakeMove attaches them
  // to that move.
  std::unique_ptr<VariationList> pending_;
  // Alternatives to moves that were dropped: decoded to keep the stream in step, then freed.
  std::vector<std::unique_ptr<VariationList>> orphans_;
  bool lost_ = false;       // moves or variations were dropped
  bool notesLost_ = false;  // annotations could not be read (the moves stand)
  // Key of the next set in the annotation file, as the last read answered it.
  int32_t nextKey_ = 0;
  bool readAnnotations_ = false;
  int kept_ = 0;  // main-line moves of the main-line and trace modes
};

int Decoder::ReadWord(uint16_t& word) {
  uint8_t hi, lo;
  if (const int rc = in_.Next(hi)) return rc;
  // An end before the first byte may be regular and is passed on; an end between the two bytes is
  // damage. Both bytes use the same counter.
  if (const int rc = in_.Next(lo)) return rc == kEnded ? kDamaged : rc;
  word = static_cast<uint16_t>(Restore(version_, hi, counter_) << 8 | Restore(version_, lo, counter_));
  return 0;
}

void Decoder::DecodeWord(uint16_t word, int shift, bool takeMarker, Token& t) {
  // With shift 0 `from` is in the low six bits, with shift 6 `to` is. The word 1804 (28 * 64 + 12)
  // gives 12 to 28 with shift 0 and 28 to 12 with shift 6.
  const int from = word >> shift & 63, to = word >> (6 - shift) & 63, code = word >> 12 & 3;
  t.hasMove = true;
  t.move = GameMove::FromSquares(from, to);
  if (from == to) return;
  const int piece = position_.position.board[from];
  // The two code bits name the promotion piece when a pawn reaches the last rank. On any other
  // real move of a two-byte body they are the marker, and the first one found is kept.
  if (TypeOf(piece) == kPawn && (RankOf(to) == 0 || RankOf(to) == 7))
    t.move.promotion = kPromotionType[code];
  else if (takeMarker && code != 0 && body_.markerValue == 0)
    body_.markerValue = kPromotionType[code], body_.markerIndex = counter_;
}

int Decoder::ReadToken(Token& t) {
  t = Token();
  if (info_.twoByte) {
    uint16_t word;
    if (const int rc = ReadWord(word)) return rc;
    t.branch = word & kBranchBit;
    t.endOfLine = word & kLastMoveBit;
    DecodeWord(word, info_.shift, true, t);
    return 0;
  }
  uint8_t stored;
  if (const int rc = in_.Next(stored)) return rc;
  const uint8_t v = Restore(version_, stored, counter_);
  if (v == kNullToken) {
    t.hasMove = true;
    t.move = GameMove::FromSquares(0, 0);
  } else if (v < kEscapeToken) {
    t.hasMove = true;
    // A code that fits no piece becomes kBadMove, so TakeMove reports it through the ordinary
    // legality test.
    if (!board_.DecodeMove(v, position_.position.side == 1, t.move)) t.move = kBadMove;
  } else if (v == kEscapeToken) {
    uint16_t word;
    // A body that stops right after the escape byte is damaged, even though ReadWord saw a plain
    // end.
    if (const int rc = ReadWord(word)) return rc == kEnded ? kDamaged : rc;
    DecodeWord(word, 0, false, t);
    if (t.move.from == t.move.to) t.move = kBadMove;  // escaped moves are real moves
  } else if (v == kMarkerToken) {
    t.marker = true;
  } else if (v == kBranchToken) {
    t.branch = true;
  } else if (v == kEndToken) {
    t.endOfLine = true;
  }
  return 0;
}

// Moves the finished line to its place, the main line or the entry reserved by Branch, and empties
// the scratch line for the next one.
void Decoder::Commit() {
  MoveLine* target = targetList_ ? targetList_->GetLine(targetIndex_) : &body_.mainLine;
  if (target->MoveFrom(*scratch_, 0)) lost_ = true;
  scratch_->Truncate(0);
}

int Decoder::Branch() {
  // Skipped marks save nothing, so lines_ stays empty and the first line end finishes the
  // decoding.
  if (mode_ != DecodeMode::kTree || !body_.readVariations) return 0;
  if (lines_.Count() >= kStackLimit) return kDamaged;
  VariationList* list;
  GamePosition at = position_;
  // For a move with alternatives A, B and C the encoder puts one mark before the move, one at the
  // start of A and one at the start of B. The marks in A and B are met just after a pop and extend
  // the same list.
  if (afterPop_ && targetList_) {
    list = targetList_;  // a sibling of the line being filled
  } else {
    if (!pending_) pending_ = std::make_unique<VariationList>();
    list = pending_.get();
  }
  // The empty line reserves the index that is saved on the stack; Commit fills it when the
  // alternative has been read.
  if (list->AddMoved(MoveLine())) return 5;
  if (lines_.PushLine(at, list, list->Count() - 1)) return 5;
  if (boards_.Push(board_)) return 5;
  afterPop_ = false;
  return 0;
}

bool Decoder::EndLine() {
  if (mode_ != DecodeMode::kTree) return true;
  // The marks were followed by a line end instead of a move. The list is kept alive because the
  // stack still points to it.
  if (pending_) {
    orphans_.push_back(std::move(pending_));
    lost_ = true;
  }
  // Must precede PopLine, which overwrites the target list and index that Commit uses.
  Commit();
  if (!body_.readVariations || lines_.Count() == 0) return true;
  int index = 0;
  lines_.PopLine(position_, targetList_, index);
  targetIndex_ = index;
  boards_.Pop(board_);
  afterPop_ = true;
  return false;
}

void Decoder::ReadMoveAnnotations(GameMove& m) {
  // Sets are expected in the order of their keys. A key that matches no move stops further
  // reading, and Run then finds records left over.
  if (!readAnnotations_ || counter_ != nextKey_) return;
  std::unique_ptr<AnnotationSet> set;
  if (ReadAnnotationSet(annotations_, set, nextKey_)) {
    readAnnotations_ = false;
    notesLost_ = true;
  }
  if (set && !set->IsEmpty()) m.annotations = set.release();
}

int Decoder::TakeMove(GameMove& m) {
  afterPop_ = false;
  // A trace that wants no more moves ends before the next one is checked.
  if (mode_ == DecodeMode::kTrace && !trace_->WantsMore()) return kEnded;
  const bool null = m.from == m.to;
  Position after;
  // Null moves skip the legality test, which would reject them, but still pass the turn.
  if (null) {
    m.Complete(position_.position);
    after = position_.position;
    after.DoGameMove(m);
  } else if (!PlayDecodedMove(position_.position, m, after)) {
    return kDamaged;
  }
  const int mover = static_cast<int>(position_.position.side);
  // This follows the legality test, so an illegal move just past the limit counts as damage and
  // not as a normal stop.
  if (mode_ != DecodeMode::kTree && (null || kept_ >= body_.plyLimit)) return kEnded;
  // The piece numbering must follow each move, or the next slot code would name the wrong piece.
  board_.ApplyMove(m);
  position_.position = after;
  ++position_.ply;
  if (mode_ == DecodeMode::kTrace) {
    ++counter_;
    ++kept_;
    trace_->AppendMove(m, mover);
    return 0;
  }
  if (mode_ == DecodeMode::kMainLine) {
    ++counter_;
    ++kept_;
    if (body_.computeMoveTexts) body_.ComputeMoveText(position_.position, m);
    return body_.mainLine.Append(m);
  }
  // Moves beyond the limit are played, counted and have their annotations read, then dropped.
  // Without that the counter and the keys would no longer fit the rest of the stream.
  const bool keep = position_.ply <= kPlyLimit;
  if (keep && body_.computeMoveTexts) body_.ComputeMoveText(position_.position, m);
  ReadMoveAnnotations(m);
  ++counter_;
  if (!keep) {
    lost_ = true;
    FreeAnnotations(m);
    // Lines saved on the stack still point into this list, so it must outlive the dropped move.
    if (pending_) orphans_.push_back(std::move(pending_));
    return 0;
  }
  if (pending_) m.variations = pending_.release();
  if (scratch_->Append(m)) {
    ResetMove(m);
    return 5;
  }
  return 0;
}

// Keeps what was read before the error by committing the unfinished line. Alternatives never
// reached stay empty and are removed by NormaliseVariations.
int Decoder::Abort(int rc) {
  if (mode_ == DecodeMode::kTree) {
    if (pending_) orphans_.push_back(std::move(pending_));
    Commit();
  }
  return rc;
}

int Decoder::Run() {
  if (mode_ != DecodeMode::kTrace) body_.ClearMoves();
  body_.markerValue = 0;
  body_.markerIndex = std::numeric_limits<int32_t>::max();
  body_.damaged = false;
  body_.annotationsLost = false;
  position_ = {StartOf(body_), 0};
  board_.SetFromPosition(position_.position, info_.scanOrder);
  if (trace_) {
    trace_->blackStarts = position_.position.side == 1;
    trace_->Start(position_.position.board);
  }
  MoveLine scratch;
  if (mode_ == DecodeMode::kTree && scratch.Reserve(kPlyLimit)) return 5;
  // Outside tree mode there is no separate scratch line: moves go straight to the main line or to
  // the sink.
  scratch_ = mode_ == DecodeMode::kTree ? &scratch : &body_.mainLine;
  readAnnotations_ = mode_ == DecodeMode::kTree && annotations_ && body_.readAnnotations;
  // The game's own set comes first in the block, as Encoder::Run writes it; reading it also
  // supplies the key of the first annotated move.
  if (readAnnotations_) {
    nextKey_ = kGameAnnotationKey;
    std::unique_ptr<AnnotationSet> game;
    if (ReadAnnotationSet(annotations_, game, nextKey_)) readAnnotations_ = false, notesLost_ = true;
    if (game && !game->IsEmpty()) *body_.GetGameAnnotations() = *game;
  }

  int rc = 0;
  Token t;
  for (;;) {
    rc = ReadToken(t);
    if (rc == kEnded) {
      // An empty body holds an empty game; any other body must end with its line.
      rc = in_.Consumed() == 0 ? 0 : kDamaged;
      if (rc == 0) Commit();
      break;
    }
    if (rc) break;
    // The branch must save the position before the move changes it, and the line end must come
    // after the move so that the move belongs to the line.
    if (t.branch && (rc = Branch())) break;
    // The token follows its move, so the counter is already one higher. The encoder compares after
    // its own increment too, and the index survives a round trip.
    if (t.marker) body_.markerValue = kRook, body_.markerIndex = counter_;
    if (t.hasMove && (rc = TakeMove(t.move))) break;
    if (t.endOfLine && EndLine()) break;
  }
  if (rc == kEnded) rc = 0;  // the main-line modes stop early by design
  if (mode_ == DecodeMode::kTrace) return rc == kDamaged ? 1 : rc;
  if (rc) rc = Abort(rc);
  // Empty lines, and alternatives on a variation's first move, are read as the
  // encoder would write them.
  if (mode_ == DecodeMode::kTree) NormaliseVariations(body_.mainLine);
  // Unread records count as a loss only when all variations were decoded; otherwise they may
  // belong to skipped lines.
  if (rc == 0 && mode_ == DecodeMode::kTree && body_.readVariations && readAnnotations_ &&
      AnnotationsLeft(annotations_))
    notesLost_ = true;
  // Annotations that cannot be read leave the moves readable: the game is read
  // without them, none of the damaged block's sets kept (what was read of it before
  // the damage may be a half-read text).
  if (notesLost_ && mode_ == DecodeMode::kTree) {
    body_.RemoveAnnotations(-1, false);
    body_.annotationsLost = true;
    LogLine("Load game error: annotations not read");
  }
  // Dropped moves or variations are reported as damage, but only when no other error is there to
  // be returned.
  if (rc == 0 && lost_) rc = kDamaged;
  if (rc == kDamaged) {
    body_.damaged = true;
    LogLine("Load game error");
  }
  return rc;
}

// ---- coding ----

class Encoder {
 public:
  Encoder(GameBody& body, int version, const uint8_t* table, ByteSink& out, FileTqa* annotations)
      : body_(body), version_(version), info_(kVersionInfo[version]), table_(table), out_(out),
        annotations_(annotations) {}
  int Run();

 private:
  int Line(const MoveLine& line, bool sibling);
  // Uses the current counter, so counter_ must advance at the same points of the stream as in the
  // Decoder.
  int PutByte(uint8_t v) { return out_.Put(Substitute(version_, table_, v, counter_)); }
  int PutWord(unsigned word) {
    if (const int rc = PutByte(static_cast<uint8_t>(word >> 8))) return rc;
    return PutByte(static_cast<uint8_t>(word));
  }
  unsigned MoveWord(const GameMove& m) const {
    // Mirrors DecodeWord: 12 to 28 gives 796 (12 * 64 + 28) with shift 6 and 1804 with shift 0,
    // plus the promotion code from bit 12.
    return static_cast<unsigned>(m.from << info_.shift | m.to << (6 - info_.shift) |
                                 PromotionCode(m.promotion) << 12);
  }
  int WriteMove(GameMove& m, bool branch, bool last);
  int SaveBranch();

  GameBody& body_;
  int version_;
  VersionInfo info_;
  const uint8_t* table_;
  ByteSink& out_;
  FileTqa* annotations_;
  GamePosition position_;
  PieceIndexBoard board_;
  PieceIndexBoardStack boards_;
  std::vector<GamePosition> positions_;
  int counter_ = 0;
  bool markerPending_ = false;
};

// Called before the move is applied, once per branch mark. Line takes one entry back for each
// alternative it writes, so marks and alternatives must be equal in number.
int Encoder::SaveBranch() {
  if (boards_.Push(board_)) return 5;
  positions_.push_back(position_);
  return 0;
}

int Encoder::WriteMove(GameMove& m, bool branch, bool last) {
  const bool null = m.from == m.to;
  if (info_.twoByte) {
    unsigned word = MoveWord(m);
    if (branch) word |= kBranchBit;
    if (last) word |= kLastMoveBit;
    // On a promotion these bits would be read as the piece, and on a null move they are ignored,
    // so the marker waits. With index 7 on a promotion it goes to move 8 if that one is suitable.
    if (markerPending_ && !null && !(m.kind & kPromotion) && counter_ >= body_.markerIndex) {
      word |= kMarkerBit;
      markerPending_ = false;
    }
    return PutWord(word);
  }
  if (null) return PutByte(kNullToken);
  const uint8_t code = board_.EncodeMove(m);
  // Slot codes do not carry the promotion piece, so promotions take the escape and a full move
  // word.
  if (code != kEscapeToken && !(m.kind & kPromotion)) return PutByte(code);
  if (const int rc = PutByte(kEscapeToken)) return rc;
  return PutWord(MoveWord(m));
}

int Encoder::Line(const MoveLine& line, bool sibling) {
  const int n = line.Count();
  for (int i = 0; i < n; ++i) {
    GameMove m;
    m.CopyMoveOnly(*line.GetMove(i));
    m.Complete(position_.position);
    // One mark serves both reasons, so a sibling line's first move must not have alternatives of
    // its own. NormaliseVariations ensures this.
    const bool branch = sibling || line.GetMove(i)->variations;
    sibling = false;
    if (branch) {
      if (const int rc = SaveBranch()) return rc;
      if (!info_.twoByte)
        if (const int rc = PutByte(kBranchToken)) return rc;
    }
    if (const int rc = WriteMove(m, branch, i == n - 1)) return rc;
    board_.ApplyMove(m);
    position_.DoGameMove(m);
    if (const AnnotationSet* set = line.GetMove(i)->annotations; annotations_ && set && !set->IsEmpty())
      if (const int rc = WriteAnnotationSet(annotations_, *set, static_cast<uint32_t>(counter_))) return rc;
    ++counter_;
    if (!info_.twoByte && markerPending_ && counter_ >= body_.markerIndex) {
      markerPending_ = false;
      if (const int rc = PutByte(kMarkerToken)) return rc;
    }
  }
  // Two-byte bodies mark the end on the last move instead. An empty main line therefore writes no
  // bytes there, which the decoder reads as an empty game.
  if (!info_.twoByte)
    if (const int rc = PutByte(kEndToken)) return rc;
  // Backwards, because the saved positions form a stack: with alternatives at moves 2 and 5, those
  // of move 5 come first. Each recursive call uses up the entries of its own nested lines before
  // the next sibling is popped.
  for (int i = n - 1; i >= 0; --i) {
    const VariationList* list = line.GetMove(i)->variations;
    for (int j = 0; list && j < list->Count(); ++j) {
      if (boards_.Pop(board_) || positions_.empty()) return kDamaged;
      position_ = positions_.back();
      positions_.pop_back();
      if (const int rc = Line(*list->GetLine(j), j < list->Count() - 1)) return rc;
    }
  }
  return 0;
}

int Encoder::Run() {
  // The line coding relies on this: no empty alternatives, no empty lists and none on a
  // variation's first move. It reshapes the caller's body as well.
  NormaliseVariations(body_.mainLine);
  position_ = {StartOf(body_), 0};
  board_.SetFromPosition(position_.position, info_.scanOrder);
  markerPending_ = body_.markerValue != 0;
  if (const AnnotationSet* game = body_.GameAnnotations(); annotations_ && game && !game->IsEmpty())
    if (const int rc = WriteAnnotationSet(annotations_, *game, kGameAnnotationKey)) return rc;
  if (const int rc = Line(body_.mainLine, false)) return rc;
  return out_.Flush();
}

// Sets the busy flag for one coder run.
class BusyGuard {
 public:
  // Remembers whether a run was already active. A nested guard then leaves the flag set for the
  // outer one to clear.
  explicit BusyGuard(GameBody& body) : body_(body), busy_(body.coderBusy) { body.coderBusy = true; }
  ~BusyGuard() {
    if (!busy_) body_.coderBusy = false;
  }
  bool WasBusy() const { return busy_; }

 private:
  GameBody& body_;
  bool busy_;
};

int RunDecoder(GameBody& body, DecodeMode mode, uint8_t* buffer, int size, BodyStream& stream,
               FileTqa* annotations, TraceSink* trace) {
  BusyGuard guard(body);
  if (guard.WasBusy() || size <= 0) return 1;
  // Must come before the Decoder is built, since its constructor indexes the version table.
  if (body.Version() >= kVersions) {
    body.ClearMoves();
    return 1;
  }
  ByteSource in(buffer, size, stream);
  return Decoder(body, mode, in, annotations, trace).Run();
}

int ReadAnnotationSet(FileTqa* file, std::unique_ptr<AnnotationSet>& set, int32_t& key) {
  return file->ReadSet(
      [&set] {
        if (!set) set = std::make_unique<AnnotationSet>();
        return set.get();
      },
      key);
}
int WriteAnnotationSet(FileTqa* file, const AnnotationSet& set, uint32_t key) {
  return file->WriteSet(set, key);
}
bool AnnotationsLeft(FileTqa* file) {
  return file->EndRead() != 0;
}

// Moves the lines of `list` into a vector, and back in a new order.
std::vector<MoveLine> TakeLines(VariationList& list) {
  std::vector<MoveLine> lines;
  for (int i = 0; i < list.Count(); ++i) lines.push_back(std::move(*list.GetLine(i)));
  list.Clear();
  return lines;
}

}  // namespace

// Codes the moves without annotations and leaves the version in the body's flags unchanged.
// `table` must be the encode table that belongs to `version`.
int EncodeAsVersion(GameBody& body, int version, const uint8_t* table, uint8_t* buffer, int size,
                    BodyStream& stream) {
  BusyGuard guard(body);
  if (guard.WasBusy() || size <= 0 || version < 0 || version >= kVersions) return 1;
  ByteSink out(buffer, size, stream);
  return Encoder(body, version, table, out, nullptr).Run();
}

// Alternatives on a variation's first move become its siblings, right behind it. With lines A and
// B, where A's first move has alternative C, the result is A, C, B.
void NormaliseVariations(MoveLine& line) {
  for (GameMove& m : line) {
    if (!m.variations) continue;
    std::vector<MoveLine> lines = TakeLines(*m.variations);
    std::vector<MoveLine> shaped;
    // Lines are taken from the front; hoisted alternatives go back to the front.
    for (size_t i = 0; i < lines.size(); ++i) {
      MoveLine& v = lines[i];
      NormaliseVariations(v);
      // An empty line has no move that could carry marks or a line end, so it is dropped.
      if (v.IsEmpty()) continue;
      GameMove& first = *v.GetMove(0);
      std::vector<MoveLine> hoisted;
      if (first.variations) {
        hoisted = TakeLines(*first.variations);
        FreeVariations(first);
      }
      shaped.push_back(std::move(v));
      // The insertion can move the elements of `lines`, so `v` and `first` must not be used after
      // it.
      lines.insert(lines.begin() + static_cast<long>(i) + 1, std::make_move_iterator(hoisted.begin()),
                   std::make_move_iterator(hoisted.end()));
    }
    for (MoveLine& v : shaped) m.variations->AddMoved(std::move(v));
    // Frees a list left without lines, so that a non-null list means at least one alternative; the
    // encoder writes its branch mark on that basis.
    if (m.variations->Count() == 0) FreeVariations(m);
  }
}

}  // namespace body_coding

using namespace body_coding;

int GameBody::Decode(uint8_t* buffer, int size, BodyStream& stream, FileTqa* annotations) {
  return RunDecoder(*this, DecodeMode::kTree, buffer, size, stream, annotations, nullptr);
}

int GameBody::DecodeMainLine(uint8_t* buffer, int size, BodyStream& stream) {
  return RunDecoder(*this, DecodeMode::kMainLine, buffer, size, stream, nullptr, nullptr);
}

int GameBody::DecodeInto(TraceSink& trace, uint8_t* buffer, int size, BodyStream& stream) {
  const bool texts = computeMoveTexts;
  computeMoveTexts = false;
  const int rc = RunDecoder(*this, DecodeMode::kTrace, buffer, size, stream, nullptr, &trace);
  computeMoveTexts = texts;
  return rc;
}

int GameBody::Encode(uint8_t* buffer, int size, BodyStream& stream, FileTqa* annotations) {
  BusyGuard guard(*this);
  if (guard.WasBusy() || size <= 0 || Version() >= kVersions) return 1;
  // A body may be written in another version than it was read in, so the table is chosen for the
  // written one.
  const int version = kVersionInfo[Version()].writtenAs;
  // The low six bits hold the version and the others are kept: flags 0x45 written as version 1
  // become 0x41.
  flags = static_cast<uint16_t>((flags & ~0x3F) | version);
  ByteSink out(buffer, size, stream);
  return Encoder(*this, version, EncodeTableOf(version), out, annotations).Run();
}

}  // namespace zh
