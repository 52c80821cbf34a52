/*
 * Keeps equal-sized header records, finding record n at n times the record size that record 0
 * states. Until record 0 has been read or created, error_ stays set and record reads and writes
 * are refused. An append checks its number against the file's real size, writes the record and
 * only then raises the count, which waits in memory while the file writes behind.
 */
#include "database/storage/header_file.h"

#include <algorithm>
#include <cstring>

namespace zh {

FileTqh::FileTqh(const std::string& basePath, const std::string& extension, bool create)
    : file_(PathWithExtension(basePath, extension), create, kBufferSize, kLookBack,
            PagedFile::kSequential) {
  fileHeader_.type = kFileHeaderRecord;
  fileHeader_.header16[0] = kUsedHeaderLength;
  fileHeader_.header16[1] = kRecordSize;
  fileHeader_.header16[2] = kFormatWord;
  if (file_.State() == PagedFile::kOpened) {
    ReadFileHeader();
  } else if (file_.State() == PagedFile::kCreated) {
    // Numbering starts at 1 because record 0 is the file header. Writing it also clears error_,
    // through TakeRecordSize.
    SetNextRecord(1);
    WriteFileHeader();
  }
}

FileTqh::~FileTqh() {
  FlushFileHeader();
  file_.Close();
}

bool FileTqh::TakeRecordSize() {
  const uint16_t size = fileHeader_.header16[1];
  error_ = size < kMinRecordSize || size > kMaxRecordSize;
  if (!error_) recordSize_ = size;
  return !error_;
}

int FileTqh::ReadFileHeader() {
  uint8_t bytes[kHeaderRecordBuffer] = {};
  HeaderRecord header;
  if (file_.Read(bytes, 0, kUsedHeaderLength) != 0 || header.UnpackFileHeader(bytes) != 0) {
    error_ = true;
    return PagedFile::kReadError;
  }
  // Replaced only after a full unpack, so a failed read keeps the defaults.
  fileHeader_ = header;
  return TakeRecordSize() ? 0 : PagedFile::kReadError;
}

int FileTqh::WriteFileHeader() {
  uint8_t bytes[kHeaderRecordBuffer];
  fileHeader_.type = kFileHeaderRecord;
  // The size is taken before the write, which uses recordSize_ as its length.
  if (fileHeader_.Pack(bytes) != 0 || !TakeRecordSize() ||
      file_.Write(bytes, 0, recordSize_) != 0)
    return PagedFile::kWriteError;
  headerPending_ = false;
  return 0;
}

int FileTqh::ReadRecord(uint32_t n, HeaderRecord& header) {
  if (error_ || n > kMaxNextRecord) return PagedFile::kReadError;
  uint8_t bytes[kHeaderRecordBuffer] = {};
  if (file_.Read(bytes, uint64_t{n} * recordSize_, recordSize_) != 0) return PagedFile::kReadError;
  // Only record 0 is the file header; an item's record of that kind (a zeroed one) or
  // of any other than game and text cannot be read.
  if (!IsKindOfRecord(n, bytes[0])) return PagedFile::kReadError;
  return header.Unpack(bytes) == 0 ? 0 : PagedFile::kReadError;
}

int FileTqh::WritePacked(uint32_t first, uint32_t count, const uint8_t* bytes) {
  if (error_ || first == 0 || uint64_t{first} + count > uint64_t{kMaxNextRecord} + 1)
    return PagedFile::kWriteError;
  const uint64_t length = uint64_t{count} * recordSize_;
  // The paged file takes a signed 32-bit length.
  if (length > 0x7FFFFFFF) return PagedFile::kWriteError;
  return file_.Write(bytes, uint64_t{first} * recordSize_, static_cast<int32_t>(length)) == 0
             ? 0
             : PagedFile::kWriteError;
}

int FileTqh::WriteRecord(uint32_t n, const HeaderRecord& header) {
  if (error_ || n > kMaxNextRecord) return PagedFile::kWriteError;
  uint8_t bytes[kHeaderRecordBuffer];
  if (const int packed = header.Pack(bytes); packed != 0) return packed;
  if (n == 0) {
    HeaderRecord fresh;
    // Checked on the packed bytes first, so a bad record size never replaces the header in use.
    if (fresh.UnpackFileHeader(bytes) != 0 || fresh.header16[1] < kMinRecordSize ||
        fresh.header16[1] > kMaxRecordSize)
      return 1;
    fileHeader_ = fresh;
    TakeRecordSize();
  }
  if (file_.Write(bytes, uint64_t{n} * recordSize_, recordSize_) != 0) return PagedFile::kWriteError;
  return 0;
}

// With a count of 10 and 46-byte records, a file of 380 bytes holds 8 whole ones and gives 8, over
// the cut piece; one with 12 whole records gives 12. checkedNext_ spares the size query on later
// appends.
uint32_t FileTqh::AppendNumber() {
  const uint32_t n = NextRecord();
  if (n == 0 || n == checkedNext_ || error_) return n;
  const uint64_t whole = file_.GetSize() / recordSize_;
  if (whole == n) {
    checkedNext_ = n;
    return n;
  }
  // Whole records past the count are kept: the append goes after the last of them.
  if (whole > n) return static_cast<uint32_t>(std::min<uint64_t>(whole, kMaxNextRecord - 1));
  return static_cast<uint32_t>(std::max<uint64_t>(whole, 1));
}

bool FileTqh::CountDisagrees() {
  if (error_) return false;
  return file_.GetSize() != uint64_t{NextRecord()} * recordSize_;
}

int FileTqh::AppendRecord(const HeaderRecord& header) {
  if (NextRecord() == 0 || NextRecord() >= kMaxNextRecord) return 1;
  const uint32_t n = AppendNumber();
  if (const int code = WriteRecord(n, header); code != 0) return code;
  SetNextRecord(n + 1);
  checkedNext_ = n + 1;
  headerPending_ = true;
  return file_.Flags() & PagedFile::kWriteBehind ? 0 : WriteFileHeader();
}

}  // namespace zh
