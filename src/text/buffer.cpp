/*
 * Stores and reads back integers, strings and search masks at one position that reads and writes
 * share. Every write reserves its bytes through WritePlace and every read through ReadPlace, so
 * bounds and the failure flag are handled there. A buffer owns its storage, looks at bytes held
 * elsewhere, or has no data and merely counts. Since failure sticks, a caller can run a whole
 * series of calls and test Failed once at the end.
 */
#include "text/buffer.h"

#include <cstring>

#include "core/toolbox/little_endian.h"
#include "core/toolbox/mem_stream.h"
#include "database/masks/search_mask.h"

namespace zh {

CBuffer::CBuffer(uint32_t size) : size_(size) {
  if (size > 0) {
    owned_ = std::make_unique<uint8_t[]>(size);
    read_ = owned_.get();
  }
}

CBuffer::CBuffer(std::string_view bytes) { Reset(bytes); }

// Owned storage is released first, so the bytes must not lie in it. An earlier failure is cleared
// too.
void CBuffer::Reset(std::string_view bytes) {
  owned_.reset();
  read_ = reinterpret_cast<const uint8_t*>(bytes.data());
  size_ = static_cast<uint32_t>(bytes.size());
  position_ = 0;
  failed_ = false;
}

// Null has two meanings, counted or failed, and callers skip the store in both cases. A buffer
// over bytes it does not own fails on writing.
uint8_t* CBuffer::WritePlace(uint32_t n) {
  if (failed_) return nullptr;
  if (!read_) {
    if (n > UINT32_MAX - position_) {
      failed_ = true;
      return nullptr;
    }
    position_ += n;
    return nullptr;
  }
  if (!owned_ || n > Remaining()) {
    failed_ = true;
    return nullptr;
  }
  uint8_t* p = owned_.get() + position_;
  position_ += n;
  return p;
}

void CBuffer::WriteShort(uint16_t v) {
  if (uint8_t* p = WritePlace(2)) PutLittleEndian(p, 2, v);
}

void CBuffer::WriteLong(uint32_t v) {
  if (uint8_t* p = WritePlace(4)) PutLittleEndian(p, 4, v);
}

void CBuffer::WriteString(std::string_view s) { WriteBytes(s.data(), static_cast<uint32_t>(s.size())); }

// The byte order differs from WriteLong: 0x12345678 is stored as 34 12 78 56, not 78 56 34 12.
void CBuffer::WriteLongAsShorts(uint32_t v) {
  WriteShort(static_cast<uint16_t>(v >> 16));
  WriteShort(static_cast<uint16_t>(v));
}

void CBuffer::WriteByte(uint8_t b) {
  if (uint8_t* p = WritePlace(1)) *p = b;
}

void CBuffer::WriteBytes(const void* bytes, uint32_t n) {
  // Tested before the length goes out, so an oversized block leaves the position unchanged.
  if (n > 0xFFFF) {
    failed_ = true;
    return;
  }
  WriteShort(static_cast<uint16_t>(n));
  if (uint8_t* p = WritePlace(n); p && n > 0) std::memcpy(p, bytes, n);
}

namespace {
// The compact stream of the mask; false when it does not fit the stream.
bool MaskStream(const SearchMask& mask, TQMemStream& stream) {
  mask.Write(stream, CBuffer::kSearchMaskVersion, true);
  return stream.IsOk();
}
}  // namespace

uint32_t CBuffer::SearchMaskSize(const SearchMask& mask) {
  TQMemStream stream(kSearchMaskCapacity);
  MaskStream(mask, stream);
  // The 4 covers the version word and the block's 16-bit length.
  return static_cast<uint32_t>(stream.Position()) + 4;
}

void CBuffer::WriteSearchMask(const SearchMask& mask) {
  // The mask goes to a separate stream first, because its length must precede its bytes.
  TQMemStream stream(kSearchMaskCapacity);
  if (!MaskStream(mask, stream)) {
    failed_ = true;
    return;
  }
  WriteShort(kSearchMaskVersion);
  WriteBytes(stream.Data(), static_cast<uint32_t>(stream.Position()));
}

uint32_t CBuffer::ReadLong() {
  const uint8_t* p = ReadPlace(4);
  return p ? GetLittleEndian(p, 4) : 0;
}

uint16_t CBuffer::PeekShort() {
  const uint8_t* p = ReadPlace(2);
  if (!p) return 0;
  // Undoes the advance; a failed peek has not moved and returns earlier.
  position_ -= 2;
  return static_cast<uint16_t>(GetLittleEndian(p, 2));
}

void CBuffer::ReadString(std::string& s, uint32_t keep) {
  s.clear();
  const uint16_t length = ReadShort();
  const uint8_t* p = ReadPlace(length);
  // The position has passed the full stored length even when keep is smaller: length 10 with keep
  // 4 moves 12 bytes and keeps 4.
  if (p) s.assign(reinterpret_cast<const char*>(p), std::min<uint32_t>(length, keep));
}

uint32_t CBuffer::ReadLongAsShorts() {
  // Read in its own statement, because the operands of | have no fixed order of evaluation.
  const uint32_t high = ReadShort();
  return high << 16 | ReadShort();
}

uint8_t CBuffer::ReadByte() {
  const uint8_t* p = ReadPlace(1);
  return p ? *p : 0;
}

uint32_t CBuffer::ReadBytes(std::string& bytes) {
  ReadString(bytes);
  return static_cast<uint32_t>(bytes.size());
}

int CBuffer::ReadSearchMask(SearchMask& mask) {
  const uint16_t version = ReadShort();
  std::string bytes;
  ReadBytes(bytes);
  // One test covers both reads above, as a failure in either one sticks.
  if (failed_) {
    mask.Reset();
    return SearchMask::kDamaged;
  }
  TQMemStream stream(bytes.data(), bytes.size());
  return mask.Read(stream, version, true);
}

// Without data, ReadPlace(0) answers null yet succeeds, hence the second condition.
bool CBuffer::Skip(uint32_t n) { return ReadPlace(n) != nullptr || (n == 0 && !failed_); }

// The end itself is allowed. Moving does not clear an earlier failure.
bool CBuffer::SetPosition(uint32_t p) {
  if (p > size_) {
    failed_ = true;
    return false;
  }
  position_ = p;
  return true;
}

uint32_t CBuffer::CopyOut(std::string& destination) const {
  if (!read_) return 0;
  destination.assign(reinterpret_cast<const char*>(read_), position_);
  // The zero is not counted in the answer, so destination is one byte longer than the returned
  // value.
  destination.push_back('\0');
  return position_;
}

void CBuffer::ToString(std::string& out) const {
  if (read_) out.assign(reinterpret_cast<const char*>(read_), position_);
}

}  // namespace zh
