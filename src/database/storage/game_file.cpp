/*
 * Appends game bodies and text items to a paged file as length-prefixed records and reads them
 * back by offset. A game read checks the record header, takes the start position and sets a byte
 * range, which the body decoder then drains through ReadPiece; an append lets the encoder fill
 * written_ through WritePiece before the record is assembled. Records go in at end_, which moves
 * only after their bytes are written, so a failed write leaves the old end in force. The game and
 * text operations share one busy flag, and a nested call gets 1 before it touches the item.
 */
#include "database/storage/game_file.h"

#include <algorithm>
#include <cstring>

#include "core/toolbox/big_endian.h"
#include "core/toolbox/code_pages.h"
#include "core/services.h"
#include "database/storage/annotation_file.h"
#include "database/game/game_body.h"
#include "database/game/game_item.h"
#include "database/storage/start_position_record.h"

namespace zh {

namespace {

constexpr uint32_t kBufferSize = 32000;
constexpr uint32_t kLookBack = 28000;
constexpr uint8_t kVersionBits = 0x3F;
constexpr int kTextSlots = 8;

// Content flags and the variation size class of the abundance word.
constexpr uint32_t kSetUpContent = 1;
constexpr uint32_t kVariationContent = 2;

// The bounds belong to the lower class: 50 moves give 0, 51 and 300 give 1, 301 gives 2 and 1001
// gives 3. The result fits the two low bits of the abundance word.
uint16_t VariationSizeClass(int variationMoves) {
  if (variationMoves > 1000) return 3;
  if (variationMoves > 300) return 2;
  if (variationMoves > 50) return 1;
  return 0;
}

// A set-up start the coder can play from.
bool IsValidStart(const Position& p) {
  return p.IsValid();
}

// Fields of a text record in order, each bounded by the record.
class RecordReader {
 public:
  // Keeps a pointer only, so the bytes must outlive the reader.
  RecordReader(const uint8_t* bytes, uint32_t length) : p_(bytes), end_(length) {}
  bool Word(uint32_t& v) {
    // Compares what is left instead of adding to pos_: pos_ never passes end_, so the unsigned
    // difference cannot wrap.
    if (end_ - pos_ < 2) return false;
    v = GetBigEndian(p_ + pos_, 2);
    pos_ += 2;
    return true;
  }
  bool Byte(uint8_t& v) {
    if (end_ - pos_ < 1) return false;
    v = p_[pos_++];
    return true;
  }
  // A 16-bit length and that many bytes.
  bool Bytes(std::string& out) {
    // When the bytes run short the length word is already consumed, so a caller has to give up at
    // the first false.
    uint32_t n;
    if (!Word(n) || end_ - pos_ < n) return false;
    out.assign(reinterpret_cast<const char*>(p_ + pos_), n);
    pos_ += n;
    return true;
  }

 private:
  const uint8_t* p_;
  uint32_t end_;
  uint32_t pos_ = 0;
};

void PutWord(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

// A 16-bit length and the bytes, cut at 65,535.
void PutBytes(std::vector<uint8_t>& out, const std::string& bytes) {
  const size_t n = std::min<size_t>(bytes.size(), 0xFFFF);
  PutWord(out, static_cast<uint32_t>(n));
  out.insert(out.end(), bytes.begin(), bytes.begin() + static_cast<long>(n));
}

// Sets the busy flag for one operation.
class Busy {
 public:
  // The old value is taken before the flag is raised. A nested Busy therefore sees true, reports
  // Refused, and leaves the flag for the outer one to clear.
  explicit Busy(bool& flag) : flag_(flag), was_(flag) { flag = true; }
  ~Busy() {
    if (!was_) flag_ = false;
  }
  bool Refused() const { return was_; }

 private:
  bool& flag_;
  bool was_;
};

int BeginAnnotationRead(FileTqa* file, const TQGame& game) {
  return file->BeginRead(game);
}
int BeginAnnotationBlock(FileTqa* file, const TQGame& game) {
  return file->BeginBlock(game);
}
int FinishAnnotationBlock(FileTqa* file, TQGame& game) {
  return file->FinishBlock(game);
}

}  // namespace

FileTqg::FileTqg(const std::string& basePath, const std::string& extension, bool create)
    : file_(PathWithExtension(basePath, extension), create, kBufferSize, kLookBack,
            PagedFile::kSequential) {
  if (file_.State() == PagedFile::kCreated && WriteHeader() != 0) error_ = true;
  if (file_.State() != PagedFile::kOpened && file_.State() != PagedFile::kCreated) error_ = true;
  if (!error_ && ReadHeader() != 0) error_ = true;
}

FileTqg::~FileTqg() {
  // Has to come before Close: with write-behind the latest end and waste may exist only in memory.
  FlushHeader();
  file_.Close();
}

// With write-behind, 0 means only that the header is marked as pending; the bytes go out with
// FlushHeader.
int FileTqg::WriteHeader() {
  headerPending_ = true;
  return file_.Flags() & PagedFile::kWriteBehind ? 0 : FlushHeader();
}

int FileTqg::FlushHeader() {
  if (!headerPending_) return 0;
  uint8_t bytes[kHeaderSize];
  PackBigEndian10(bytes, format_, end_, waste_);
  // A failed write leaves headerPending_ set, so the next flush tries again.
  if (file_.Write(bytes, 0, kHeaderSize) != 0) return PagedFile::kWriteError;
  headerPending_ = false;
  return 0;
}

int FileTqg::ReadHeader() {
  uint8_t bytes[kHeaderSize];
  if (file_.Read(bytes, 0, kHeaderSize) != 0) return PagedFile::kReadError;
  UnpackBigEndian10(bytes, format_, end_, waste_);
  end_ = std::max(end_, kHeaderSize);
  // A stored end that is not where the file ends is damage. Records are appended after
  // the file's last byte, never over the records of other items.
  const uint64_t size = file_.GetSize();
  // The file's size wins in both directions: with 500 bytes on disk, a stored end of 400 or of 900
  // becomes 500. The correction stays in memory, and endDisagrees_ stays set, until SetEnd
  // succeeds.
  if (size != end_) {
    endDisagrees_ = true;
    // An end past the file's size would leave a gap of zeros: the next one goes
    // where the file ends.
    end_ = static_cast<uint32_t>(std::clamp<uint64_t>(size, kHeaderSize, UINT32_MAX));
  }
  return 0;
}

// On failure the old end is put back, so memory does not count a record the header could not take;
// the header stays pending and a later flush writes the restored value.
int FileTqg::SetEnd(uint32_t offset) {
  const uint32_t old = end_;
  end_ = std::max(offset, kHeaderSize);
  if (WriteHeader() == 0) {
    endDisagrees_ = false;  // the header holds the real end again
    return 0;
  }
  end_ = old;
  return PagedFile::kWriteError;
}

int FileTqg::SetWaste(uint32_t bytes) {
  const uint32_t old = waste_;
  waste_ = bytes;
  if (WriteHeader() == 0) return 0;
  waste_ = old;
  return PagedFile::kWriteError;
}

// Skips the kind byte and reads the 24-bit length as stored, without comparing it with the end of
// the file.
int64_t FileTqg::RecordLength(uint32_t offset) {
  uint8_t header[kRecordHeaderSize];
  if (file_.Read(header, offset, kRecordHeaderSize) != 0) return -1;
  return GetBigEndian(header + 1, 3);
}

// Allocated on first use and kept for later calls. If 4096 bytes cannot be had, 1024 are tried,
// and bufferSize_ tells the coder which it got; null means both failed, and the game operations
// then return 5.
uint8_t* FileTqg::WorkBuffer() {
  if (!buffer_) {
    for (int size : {kWorkBufferSize, 1024}) {
      buffer_.reset(new (std::nothrow) uint8_t[static_cast<size_t>(size)]);
      if (buffer_) {
        bufferSize_ = size;
        break;
      }
    }
  }
  return buffer_.get();
}

// Hands out the range set by OpenGameRecord. A body of 5000 bytes asked for in pieces of 4096
// gives 4096, then 904, then 0 for the end. On a read error `length` is 0 and the range does not
// advance.
int FileTqg::ReadPiece(uint8_t* buffer, int& length) {
  const uint32_t n = std::min(pieceLeft_, static_cast<uint32_t>(std::max(length, 0)));
  length = 0;
  if (n == 0) return 0;
  if (file_.Read(buffer, pieceOffset_, static_cast<int32_t>(n)) != 0) return PagedFile::kReadError;
  pieceOffset_ += n;
  pieceLeft_ -= n;
  length = static_cast<int>(n);
  return 0;
}

// Collects the body in memory, since the record's length must be known before its header can be
// written. tooLong_ lets AppendGame tell this refusal from an encoder error.
int FileTqg::WritePiece(const uint8_t* buffer, int length) {
  if (written_.size() + static_cast<size_t>(length) > kMaxRecordLength) {
    tooLong_ = true;
    return 1;
  }
  written_.insert(written_.end(), buffer, buffer + length);
  return 0;
}

// Compares the stored move count with the fewest bytes it could take. When White starts, m full
// moves hold at least 2m - 1 plies, as Black's last reply may be missing: for m = 40 that is 158
// bytes in a two-byte version, and 80 is asked of a one-byte version. When Black starts the bounds
// are 156 and 78.
bool FileTqg::BodyPlausible(const TQGame& game, uint32_t bodyLength) const {
  const GameBody& body = game.body;
  const int64_t m = game.header.GetMoveCount();
  const bool blackFirst = body.IsSetUp() && body.start.start.position.side == 1;
  const int version = body.Version();
  // The kind byte has room for versions up to 63 but the table has 8 rows, so higher ones must not
  // index it; they pass here and are left to the decoder.
  if (version >= body_coding::kVersions) return true;
  int64_t least;
  if (body_coding::kVersionInfo[version].twoByte)
    least = blackFirst ? 4 * (m - 1) : 4 * m - 2;
  else
    least = blackFirst ? 2 * (m - 1) : 2 * m;
  return static_cast<int64_t>(bodyLength) >= least;
}

int FileTqg::OpenGameRecord(TQGame& game) {
  GameBody& body = game.body;
  const uint64_t offset = game.header.record.tqgOffset;
  uint8_t header[kRecordHeaderSize];
  if (file_.Read(header, offset, kRecordHeaderSize) != 0) return PagedFile::kReadError;
  const uint8_t kind = header[0];
  const uint32_t length = GetBigEndian(header + 1, 3);
  // A length below 4 would make the subtractions below wrap. The offset is 64-bit, so the sum with
  // the length cannot overflow.
  if (kind & kTextKind || length < kRecordHeaderSize || offset + length > end_) return PagedFile::kReadError;
  uint32_t bodyStart = kRecordHeaderSize;
  if (kind & kSetUpStart) {
    uint8_t record[StartPositionRecord::kNibbleLength];
    // The packed start varies in length, so up to the longest form is read, or less if the record
    // ends sooner. Read returns the bytes it used, and the body begins right after them.
    const uint32_t available = std::min<uint32_t>(length - kRecordHeaderSize, sizeof record);
    if (available < StartPositionRecord::kBitCodedLength ||
        file_.Read(record, offset + kRecordHeaderSize, static_cast<int32_t>(available)) != 0)
      return PagedFile::kReadError;
    StartRecord start;
    const int n = StartPositionRecord::Read(record, static_cast<int>(available), start);
    if (n == 0) return PagedFile::kReadError;
    // Checked before body.start is assigned, so an invalid position never reaches the body.
    if (!IsValidStart(start.start.position)) {
      body.SetStandardStart();
      return 1;
    }
    body.start = start;
    bodyStart += static_cast<uint32_t>(n);
  } else {
    body.SetStandardStart();
  }
  // Start and flags are set before BodyPlausible, which asks the body for its version, set-up
  // state and side to move.
  body.flags = kind & (kVersionBits | kSetUpStart);
  if (!BodyPlausible(game, length - bodyStart)) return 1;
  pieceOffset_ = offset + bodyStart;
  pieceLeft_ = length - bodyStart;
  return 0;
}

int FileTqg::ReadGame(TQGame& game, FileTqa* annotations, bool computeMoveTexts) {
  Busy busy(busy_);
  if (busy.Refused()) return 1;
  GameBody& body = game.body;
  // Comes after the busy check, so a refused call leaves the moves in place; any later failure
  // leaves the body without the old ones.
  body.ClearMoves();
  if (!game.header.IsGame()) return 0;
  if (!WorkBuffer()) return 5;
  if (const int rc = OpenGameRecord(game)) return rc;
  body.readVariations = body.readAnnotations = true;
  body.computeMoveTexts = computeMoveTexts;
  body.plyLimit = kPlyLimit;
  bool annotationsLost = false;
  // Only a block that exists but cannot be begun counts as lost. A game with offset 0 has no
  // annotations, and the decoder simply gets null.
  if (annotations && game.header.GetTqaOffset() != 0 && BeginAnnotationRead(annotations, game) != 0) {
    annotations = nullptr;
    annotationsLost = true;
  }
  if (game.header.GetTqaOffset() == 0) annotations = nullptr;
  const int rc = body.Decode(buffer_.get(), bufferSize_, *this, annotations);
  // A block that cannot be begun loses the annotations, not the moves.
  if (annotationsLost && !body.annotationsLost) {
    body.annotationsLost = true;
    LogLine("Load game error: annotations not read");
  }
  return rc;
}

int FileTqg::ReadBody(TQGame& game, int plyLimit, bool computeMoveTexts) {
  Busy busy(busy_);
  if (busy.Refused()) return 1;
  game.body.ClearMoves();
  if (!game.header.IsGame()) return 0;
  if (!WorkBuffer()) return 5;
  if (const int rc = OpenGameRecord(game)) return rc;
  GameBody& body = game.body;
  body.readVariations = body.readAnnotations = false;
  body.computeMoveTexts = computeMoveTexts;
  // A negative limit becomes 0 here, not "no limit", and no limit goes above kPlyLimit.
  body.plyLimit = std::clamp(plyLimit, 0, kPlyLimit);
  return body.DecodeMainLine(buffer_.get(), bufferSize_, *this);
}

int FileTqg::ReadTrace(TQGame& game, TraceSink& trace, int plyLimit) {
  Busy busy(busy_);
  if (busy.Refused()) return 1;
  // The moves go to the trace, so this function clears the body's own moves only for an item that
  // is not a game.
  if (!game.header.IsGame()) {
    game.body.ClearMoves();
    return 0;
  }
  if (!WorkBuffer()) return 5;
  if (const int rc = OpenGameRecord(game)) return rc;
  game.body.plyLimit = std::clamp(plyLimit, 0, kPlyLimit);
  return game.body.DecodeInto(trace, buffer_.get(), bufferSize_, *this);
}

int FileTqg::AppendGame(TQGame& game, FileTqa* annotations) {
  Busy busy(busy_);
  if (busy.Refused()) return 1;
  if (!WorkBuffer()) return 5;
  GameBody& body = game.body;
  GameHeader& header = game.header;
  uint8_t start[StartPositionRecord::kNibbleLength];
  int startLength = 0;
  if (body.IsSetUp()) {
    if (!IsValidStart(body.start.start.position)) return 1;
    startLength = StartPositionRecord::Write(body.start, start);
  }
  if (annotations && !body.HasAnnotations()) annotations = nullptr;
  // The annotation block reaches the file only when it is finished: a refused or
  // failed game leaves the annotation file as it was.
  if (annotations)
    if (const int rc = BeginAnnotationBlock(annotations, game)) return rc;

  written_.clear();
  tooLong_ = false;
  const int rc = body.Encode(buffer_.get(), bufferSize_, *this, annotations);
  // Summed in 64 bits so that the limit checks below cannot be fooled by wrapping. The encoder's
  // bytes exclude the record header and the start position, which are added here.
  const uint64_t length = kRecordHeaderSize + static_cast<uint64_t>(startLength) + written_.size();
  const uint64_t offset = end_;
  const bool refused = tooLong_ || length > kMaxRecordLength || offset + length > endLimit;
  // Refusal is tested first because an encoder stopped by WritePiece may also return an error.
  // Either way nothing has been written to the game file and the header is unchanged.
  if (refused || rc) {
    written_ = {};
    return refused ? 1 : rc;
  }

  std::vector<uint8_t> record(kRecordHeaderSize);
  record[0] = static_cast<uint8_t>((body.flags & kVersionBits) | (body.IsSetUp() ? kSetUpStart : 0));
  // The length counts the four header bytes: a 120-byte body from the standard start is stored as
  // 124, bytes 00 00 7C.
  PutBigEndian(record.data() + 1, 3, static_cast<uint32_t>(length));
  record.insert(record.end(), start, start + startLength);
  record.insert(record.end(), written_.begin(), written_.end());
  // The body buffer is kept for the next game unless this one made it large.
  if (written_.capacity() > (size_t{1} << 20))
    written_ = {};
  else
    written_.clear();
  if (file_.Write(record.data(), offset, static_cast<int32_t>(record.size())) != 0)
    return PagedFile::kWriteError;

  header.SetTqgOffset(static_cast<uint32_t>(offset));
  // Cleared before the block is finished, so that values from an earlier save do not survive in a
  // game that now has no annotations.
  header.SetTqaOffset(0);
  header.SetContentFlags(0);
  header.SetWord43(0);
  if (annotations)
    if (const int finish = FinishAnnotationBlock(annotations, game)) return finish;
  // Read back after FinishAnnotationBlock, so flags set while finishing the block are kept; the
  // abundance word below is combined in the same way.
  uint32_t content = header.GetContentFlags();
  if (body.IsSetUp()) content |= kSetUpContent;
  if (body.HasVariations()) content |= kVariationContent;
  header.SetContentFlags(content);
  const int main = body.mainLine.Count();
  // Taking off the main line leaves the variation moves: 400 moves in all with 80 in the main line
  // give 320, class 2.
  header.SetWord43(header.GetWord43() | VariationSizeClass(body.mainLine.CountMoves(0) - main));
  // BodyPlausible measures the record against this count on the next read, so the two must agree.
  header.SetMoveCount(body.FullMoveCount());
  return SetEnd(static_cast<uint32_t>(offset + length));
}

int FileTqg::AppendText(TQTextItem& item) {
  Busy busy(busy_);
  if (busy.Refused()) return 1;
  std::vector<uint8_t> record(kRecordHeaderSize);
  PutWord(record, 1);
  // The count is known only after the loop, so its place is kept and filled in later. It is an
  // index because the vector may reallocate as it grows.
  const size_t titleCount = record.size();
  PutWord(record, 0);
  uint32_t titles = 0;
  for (int slot = 0; slot < kTextSlots; ++slot) {
    if (item.Title(slot).empty()) continue;
    PutWord(record, static_cast<uint32_t>(slot));
    // Titles are stored in the display code page and converted back by ReadText; the formatted
    // texts go in as they are.
    PutBytes(record, Utf8ToDisplay(item.Title(slot)));
    ++titles;
  }
  PutBigEndian(record.data() + titleCount, 2, titles);
  record.push_back(item.flag);
  const size_t textCount = record.size();
  PutWord(record, 0);
  uint32_t texts = 0;
  for (int slot = 0; slot < kTextSlots; ++slot) {
    // Format data is written only beside a non-empty text, so a slot without text takes no entry.
    if (item.FormattedText(slot).empty()) continue;
    PutWord(record, static_cast<uint32_t>(slot));
    PutBytes(record, item.FormattedText(slot));
    PutBytes(record, item.FormatData(slot));
    ++texts;
  }
  PutBigEndian(record.data() + textCount, 2, texts);
  const uint64_t offset = end_;
  // Refused before the write and before the item's offset changes.
  if (record.size() > kMaxRecordLength || offset + record.size() > endLimit) return 1;
  record[0] = kTextKind;
  PutBigEndian(record.data() + 1, 3, static_cast<uint32_t>(record.size()));
  if (file_.Write(record.data(), offset, static_cast<int32_t>(record.size())) != 0)
    return PagedFile::kWriteError;
  item.header.SetTqgOffset(static_cast<uint32_t>(offset));
  return SetEnd(static_cast<uint32_t>(offset + record.size()));
}

int FileTqg::ReadText(TQTextItem& item) {
  Busy busy(busy_);
  if (busy.Refused()) return 1;
  const uint64_t offset = item.header.record.tqgOffset;
  uint8_t header[kRecordHeaderSize];
  if (file_.Read(header, offset, kRecordHeaderSize) != 0) return PagedFile::kReadError;
  const uint32_t length = GetBigEndian(header + 1, 3);
  // Six bytes is the least: the record header and the leading word, which must be 1.
  if (header[0] != kTextKind || length < kRecordHeaderSize + 2 || offset + length > end_)
    return PagedFile::kReadError;
  std::vector<uint8_t> bytes(length - kRecordHeaderSize);
  if (file_.Read(bytes.data(), offset + kRecordHeaderSize, static_cast<int32_t>(bytes.size())) != 0)
    return PagedFile::kReadError;

  // Everything is checked before the item changes.
  RecordReader in(bytes.data(), static_cast<uint32_t>(bytes.size()));
  uint32_t word, count;
  if (!in.Word(word) || word != 1 || !in.Word(count)) return PagedFile::kReadError;
  std::string titles[kTextSlots], texts[kTextSlots], formats[kTextSlots];
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t slot;
    std::string title;
    // The slot comes from the file and indexes the local arrays, so it must be below 8. If a slot
    // occurs twice, the later entry replaces the earlier.
    if (!in.Word(slot) || slot >= kTextSlots || !in.Bytes(title)) return PagedFile::kReadError;
    titles[slot] = DisplayToUtf8(title);
  }
  uint8_t flag;
  if (!in.Byte(flag) || !in.Word(count)) return PagedFile::kReadError;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t slot;
    std::string text, format;
    if (!in.Word(slot) || slot >= kTextSlots || !in.Bytes(text) || !in.Bytes(format))
      return PagedFile::kReadError;
    texts[slot] = std::move(text);
    formats[slot] = std::move(format);
  }
  // Every slot is set, so one that the record does not mention is emptied and keeps nothing from
  // the item's earlier state.
  for (int slot = 0; slot < kTextSlots; ++slot) {
    item.SetTitle(slot, titles[slot]);
    item.SetFormattedText(slot, texts[slot]);
    item.SetFormatData(slot, formats[slot]);
  }
  item.flag = flag;
  return 0;
}

}  // namespace zh
