/*
 * Keeps a balanced search tree of fixed-size nodes in a file, behind a header with the node count,
 * the root and the head of a list of free nodes. Single nodes travel between callers, cache and
 * file through ReadImage and StoreImage, sharing the scratch buffer image_; changes of count, root
 * or free list end in WriteHeader. The repair steps write to the file directly, so cached nodes
 * are flushed before and dropped after. When the stored count disagrees with the file, CheckLength
 * has to run before CheckAndRepair, which otherwise refuses.
 */
#include "core/toolbox/disk_tree.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "core/toolbox/little_endian.h"
#include "core/services.h"

namespace zh {
namespace {

// The paged file's window: a few nodes around the last one read.
constexpr uint32_t kWindowSize = 8192;

std::string Num(int64_t v) { return std::to_string(v); }

// Lines marked detailOnly need both switches of the record. Callers count defects themselves, so
// the count does not depend on what is reported.
void Report(const CheckRecord& check, bool detailOnly, const std::string& line) {
  if (check.report && (!detailOnly || check.detail)) LogLine(line);
}

}  // namespace

// Parallel arrays indexed by node number, filled by ReadLinks. In a free node, left holds kFree
// and right the next free node. inTree is set by CheckShape for the nodes it reaches from the
// root.
struct DiskTree::Links {
  std::vector<int32_t> left, right, balance;
  std::vector<uint8_t> readable;
  std::vector<uint8_t> inTree;
};

// A failure to open leaves its reason in status_ and ends construction before the cache exists,
// which is why the operations below test status_ before they touch nodes.
DiskTree::DiskTree(const std::string& path, uint16_t keyLength, AVLCompare compare, int mode,
                   NodeCacheBudget* budget)
    : budget_(budget ? budget : &NodeCacheBudget::Process()),
      compare_(compare),
      keyLength_(keyLength) {
  root_ = 0;
  try {
    file_ = std::make_unique<PagedFile>(path, mode != kOpenExisting, kWindowSize, 0,
                                        PagedFile::kRandom);
  } catch (const std::bad_alloc&) {
    status_ = kOutOfMemory;
    return;
  }
  if (!Open(mode)) return;
  nodeSize_ = static_cast<uint32_t>(AVLNode::LinkSize(compact_)) + keyLength_;
  image_.assign(nodeSize_, 0);
  if (!created_) {
    // The file's nodes are the tree: a stored count that differs from them is damage.
    // Nodes behind a lowered count stay readable, and new nodes go after the file's
    // last byte, never over a live node or leaving a gap.
    const uint64_t size = file_->GetSize();
    const uint64_t body = size > headerSize_ ? size - headerSize_ : 0;
    // Rounds up so that a node cut short keeps its index: 50 bytes of 20-byte nodes give (50 + 19)
    // / 20 = 3, and the next appended node gets index 3.
    const uint64_t fileNodes = (body + nodeSize_ - 1) / nodeSize_;
    if (count_ < 0 || static_cast<uint64_t>(count_) != fileNodes || body % nodeSize_ != 0) {
      countDisagrees_ = true;
      count_ = static_cast<int32_t>(std::min<uint64_t>(fileNodes, std::numeric_limits<int32_t>::max()));
    }
  }
  // The cache covers the nodes the file holds, whatever the header claims.
  const uint64_t held = std::min<uint64_t>(static_cast<uint64_t>(std::max(count_, 0)), WholeNodes());
  cache_ = std::make_unique<TreeNodeCache>(static_cast<uint16_t>(nodeSize_),
                                           held + TreeNodeCache::kChunkSlots, *budget_);
}

// Settles whether the tree is new or stored. kCreateEmpty empties an existing file, and a file of
// length 0 counts as new in any mode. A new tree's header is written at once, so a file that
// cannot be written shows up here and not at the first node.
bool DiskTree::Open(int mode) {
  int state = file_->State();
  if (state == PagedFile::kOpened && mode == kCreateEmpty) {
    if (file_->Create() != PagedFile::kOpened) state = PagedFile::kCannotOpen;
    created_ = state == PagedFile::kOpened;
  }
  if (state != PagedFile::kOpened && state != PagedFile::kCreated) {
    status_ = state;
    return false;
  }
  const uint64_t size = created_ || state == PagedFile::kCreated ? 0 : file_->GetSize();
  if (size == 0) {
    // A new (or empty) file gets the extended header.
    created_ = true;
    count_ = 0;
    root_ = 0;
    format_ = kExtendedFormat;
    freeHead_ = AVLNode::kNone;
    userValue_ = kNewUserValue;
    headerSize_ = kExtendedHeaderSize;
    compact_ = true;
    if (FlushHeader() != kOk) {
      status_ = kFileError;
      return false;
    }
    return true;
  }
  if (!ReadHeader(size)) {
    LogLine("tree file header error: " + file_->Path());
    // ReadHeader sets a status of its own for a wrong key length; any other failure becomes a file
    // error.
    if (status_ == kOk) status_ = kFileError;
    return false;
  }
  return true;
}

// Reads in two steps, because only the format field in the first part tells whether the user value
// and the extra bytes follow. The key length is compared last, so a mismatch is reported only for
// a header that could otherwise be read.
bool DiskTree::ReadHeader(uint64_t size) {
  uint8_t h[kExtendedHeaderSize];
  if (size < kOldHeaderSize || file_->Read(h, 0, kOldHeaderSize) != 0) return false;
  count_ = GetLE32(h);
  root_ = GetLE32(h + 4);
  format_ = GetLE32(h + 8);
  const auto keyLength = static_cast<uint16_t>(GetLittleEndian(h + 12, 2));
  freeHead_ = GetLE32(h + 16);
  compact_ = format_ == kExtendedFormat;
  headerSize_ = kOldHeaderSize;
  if (compact_) {
    if (size < kExtendedHeaderSize || file_->Read(h + 20, 20, 8) != 0) return false;
    userValue_ = GetLE32(h + 20);
    const int32_t extra = GetLE32(h + 24);
    // The sum is taken in 64 bits and held against the file size before the buffer is allocated,
    // so a damaged length cannot ask for more memory than the file has bytes.
    if (extra < 0 || kExtendedHeaderSize + static_cast<uint64_t>(extra) > size) return false;
    extra_.assign(static_cast<size_t>(extra), 0);
    if (extra > 0 && file_->Read(extra_.data(), kExtendedHeaderSize, extra) != 0) return false;
    headerSize_ = kExtendedHeaderSize + static_cast<uint32_t>(extra);
  }
  if (keyLength != keyLength_) {
    status_ = kKeyMismatch;
    return false;
  }
  return true;
}

// Nodes go out before the header, and both before Close. A tree that failed to open or was put
// into an error state writes nothing here.
DiskTree::~DiskTree() {
  if (status_ == kOk && file_) {
    FlushNodes();
    // The header goes out when it was held back or differs from the disk's copy.
    const std::vector<uint8_t> image = HeaderImage();
    std::vector<uint8_t> disk(image.size());
    if (headerPending_ || file_->Read(disk.data(), 0, static_cast<int32_t>(disk.size())) != 0 ||
        disk != image)
      FlushHeader();
    file_->Close();
  }
  status_ = kDestroyed;
}

// The counterpart of ReadHeader, with the same offsets; bytes that no field covers stay 0.
// ReadHeader has made headerSize_ large enough for the extra bytes, which are carried over
// unchanged.
std::vector<uint8_t> DiskTree::HeaderImage() const {
  std::vector<uint8_t> h(headerSize_, 0);
  PutLE32(h.data(), count_);
  PutLE32(h.data() + 4, root_);
  PutLE32(h.data() + 8, format_);
  PutLittleEndian(h.data() + 12, 2, keyLength_);
  PutLE32(h.data() + 16, freeHead_);
  if (compact_) {
    PutLE32(h.data() + 20, userValue_);
    PutLE32(h.data() + 24, static_cast<int32_t>(extra_.size()));
    std::copy(extra_.begin(), extra_.end(), h.begin() + kExtendedHeaderSize);
  }
  return h;
}

int32_t DiskTree::FlushHeader() {
  const std::vector<uint8_t> h = HeaderImage();
  if (file_->Write(h.data(), 0, static_cast<int32_t>(h.size())) != 0) return kFileError;
  headerPending_ = false;
  // The disagreement is settled only when the header just written describes the file's exact
  // length; a file with a node cut short keeps the mark until CheckLength.
  if (countDisagrees_ && count_ >= 0 && file_->GetSize() == Offset(count_)) countDisagrees_ = false;
  return kOk;
}

// When writing is held back, this only notes that a header is due and answers kOk; the write
// happens at the next FlushHeader, at the latest in the destructor.
int32_t DiskTree::WriteHeader() {
  if (!writeHeaderAtOnce_) {
    headerPending_ = true;
    return kOk;
  }
  return FlushHeader();
}

// Rounds down, unlike the count in the constructor: 50 bytes of 20-byte nodes give 2, the nodes
// that can be read in full.
uint64_t DiskTree::WholeNodes() {
  const uint64_t size = file_->GetSize();
  return size < headerSize_ ? 0 : (size - headerSize_) / nodeSize_;
}

int32_t DiskTree::ReadImage(int32_t i, uint8_t* image) {
  // The cache must be asked first: it may hold a changed image that has not reached the file yet.
  if (const uint8_t* cached = cache_->Get(i)) {
    std::memcpy(image, cached, nodeSize_);
    return kOk;
  }
  if (file_->Read(image, Offset(i), static_cast<int32_t>(nodeSize_)) != 0) return kFileError;
  cache_->Store(image, i, false);  // a refusal only means the next read goes to the file
  return kOk;
}

int32_t DiskTree::WriteImage(int32_t i, const uint8_t* image) {
  return file_->Write(image, Offset(i), static_cast<int32_t>(nodeSize_)) == 0 ? kOk : kFileError;
}

// With writeThrough_ off, an image the cache accepts is kept there as dirty and reaches the file
// in FlushNodes. With it on, or when the cache refuses, the image goes to the file now, and a
// cached copy is marked clean only once that write has succeeded.
int32_t DiskTree::StoreImage(int32_t i, const uint8_t* image) {
  const bool cached = cache_->Store(image, i, !writeThrough_) == kOk;
  if (cached && !writeThrough_) return kOk;
  const int32_t rc = WriteImage(i, image);
  if (rc == kOk && cached) cache_->MarkClean(i);
  return rc;
}

// Overwrites image_, so raw bytes that an earlier call left there are gone afterwards.
int32_t DiskTree::ReadNode(AVLNode& node, int32_t i) {
  if (IsInvalidIndex(i)) return kBadIndex;
  if (const int32_t rc = ReadImage(i, image_.data())) return rc;
  return node.Unpack(image_.data(), nodeSize_, keyLength_, compare_, compact_) ? kOk : kFileError;
}

int32_t DiskTree::WriteNode(const AVLNode& node, int32_t i) {
  if (status_ != kOk) return status_;
  if (i < 0 || i >= count_) return kOutOfRange;
  // The copy below takes exactly keyLength_ bytes from the key, so a key of another length has to
  // be refused first.
  if (node.key.Length() != keyLength_) return kRefused;
  uint8_t* p = image_.data();
  PutLE32(p, node.left);
  PutLE32(p + 4, node.right);
  // The balance takes one byte in the compact layout and four in the old one; the key follows
  // directly, at LinkSize.
  if (compact_)
    p[8] = static_cast<uint8_t>(node.balance);
  else
    PutLE32(p + 8, node.balance);
  std::memcpy(p + AVLNode::LinkSize(compact_), node.key.Bytes(), keyLength_);
  return StoreImage(i, p);
}

// Raises the count first, because WriteNode refuses indexes at or above it: writing index 7 with a
// count of 5 makes the count 8.
int32_t DiskTree::WriteNodeExtending(const AVLNode& node, int32_t i) {
  if (status_ != kOk) return status_;
  if (i < 0) return kOutOfRange;
  if (i >= count_) {
    count_ = i + 1;
    if (const int32_t rc = WriteHeader()) return rc;
  }
  return WriteNode(node, i);
}

// Leaves the head's image in the node scratch.
bool DiskTree::HeadIsFree() {
  return freeHead_ >= 0 && freeHead_ < count_ && ReadImage(freeHead_, image_.data()) == kOk &&
         GetLE32(image_.data()) == AVLNode::kFree;
}

// Tells which index TakeIndex would hand out, without taking it. Both use the same test of the
// head, so a damaged free list leads to count_ in both.
int32_t DiskTree::NextIndex() { return HeadIsFree() ? freeHead_ : count_; }

int32_t DiskTree::TakeIndex(int32_t& i) {
  if (freeHead_ != AVLNode::kNone) {
    // The head is taken only when it is a free node; a damaged list is dropped rather
    // than letting a new entry overwrite a live one.
    const int32_t head = freeHead_;
    if (HeadIsFree()) {
      i = head;
      // HeadIsFree has left the head's image in image_, so its right link can be read without
      // another load. With a list 5, 2 the caller gets 5 and the head becomes 2.
      freeHead_ = GetLE32(image_.data() + 4);
      return WriteHeader();
    }
    LogLine("free list error: head " + Num(head) + " dropped in " + file_->Path());
    freeHead_ = AVLNode::kNone;
  }
  if (count_ == std::numeric_limits<int32_t>::max()) return kOutOfRange;
  i = count_++;
  return WriteHeader();
}

// Key and status are tested before TakeIndex, so a refused key uses up no index. The node is only
// stored: linking it to a parent or making it the root is left to the caller.
int32_t DiskTree::AppendNode(const AVLKey& key, int32_t& i) {
  if (status_ != kOk) return status_;
  if (key.Length() != keyLength_) return kRefused;
  if (const int32_t rc = TakeIndex(i)) return rc;
  AVLNode leaf;
  leaf.key = AVLKey::Refer(key.Bytes(), key.Length(), compare_);
  return WriteNode(leaf, i);
}

// Puts the node at the front of the free list: with head 2, freeing 5 makes 5 point to 2 and the
// head 5. The node must already be unlinked from the tree, because its links are overwritten here;
// its key bytes stay.
int32_t DiskTree::FreeNode(int32_t i) {
  if (IsInvalidIndex(i)) return kBadIndex;
  if (const int32_t rc = ReadImage(i, image_.data())) return rc;
  uint8_t* p = image_.data();
  PutLE32(p, AVLNode::kFree);
  PutLE32(p + 4, freeHead_);
  if (compact_)
    p[8] = 0;
  else
    PutLE32(p + 8, 0);
  // The node is stored before the head moves to it, so a failed store leaves the old list head in
  // place.
  if (const int32_t rc = StoreImage(i, p)) return rc;
  freeHead_ = i;
  return WriteHeader();
}

int32_t DiskTree::FindParent(int32_t i) {
  AVLNode target;
  if (ReadNode(target, i) != kOk) return AVLNode::kNone;
  // Descend with node i's key; the scan below answers for a tree whose order is broken.
  AVLNode node;
  int32_t j = Root();
  // The step limit ends the descent if damaged links form a cycle. For the root the loop does not
  // run at all, so that case always costs the full scan below.
  for (int32_t steps = 0; j != AVLNode::kNone && j != i && steps <= kMaxHeight; ++steps) {
    if (ReadNode(node, j) != kOk) break;
    if (node.left == i || node.right == i) return j;
    const int c = target.key.Compare(node.key);
    if (c == 0) break;
    j = c < 0 ? node.left : node.right;
  }
  const auto held = static_cast<int32_t>(std::min<uint64_t>(WholeNodes(), static_cast<uint64_t>(count_)));
  for (int32_t p = 0; p < held; ++p) {
    // The right link of a free node is a list link and could equal i without making that node a
    // parent.
    if (ReadNode(node, p) != kOk || node.left == AVLNode::kFree) continue;
    if (node.left == i || node.right == i) return p;
  }
  return AVLNode::kNone;
}

// Cached images and the order table go first, since they describe nodes that the emptied file no
// longer has. The user value and the extra header bytes survive and go out again with the next
// header.
void DiskTree::Reset() {
  if (status_ != kOk) return;
  cache_->Clear();
  order_.reset();
  if (file_->Create() != 0) {
    status_ = kFileError;
    return;
  }
  count_ = 0;
  root_ = 0;
  freeHead_ = AVLNode::kNone;
  WriteHeader();
}

int32_t DiskTree::SetRoot(int32_t root) {
  if (status_ != kOk) return status_;
  root_ = root;
  return WriteHeader();
}

// The old format has no place for this value: HeaderImage leaves it out, so there it lasts only as
// long as this object.
int32_t DiskTree::SetUserValue(int32_t value) {
  if (status_ != kOk) return status_;
  userValue_ = value;
  return WriteHeader();
}

// Two layers lie above the disk: dirty images go from the cache into the paged file, then
// WriteBack empties the paged file's own window. WriteBack runs even if the first step failed, and
// the first error is the one returned.
int32_t DiskTree::FlushNodes() {
  if (status_ != kOk) return status_;
  const int32_t rc = cache_->WriteDirty([this](int32_t i, const uint8_t* image) {
    return WriteImage(i, image);
  });
  const int back = file_->WriteBack();
  return rc != kOk ? rc : back != 0 ? kFileError : kOk;
}

// Makes the count match the whole nodes of the file. The constructor may already have replaced a
// wrong count, so the length alone can look right; countDisagrees_ remembers that case. With 50
// bytes of 20-byte nodes the count becomes 2, and repair cuts the file after the second node.
// kCountReset tells the caller that the count was wrong.
int32_t DiskTree::CheckLength(CheckRecord& check) {
  if (status_ != kOk) return status_;
  if (const int32_t rc = FlushNodes()) return rc;
  const uint64_t size = file_->GetSize();
  if (!countDisagrees_ && count_ >= 0 && size == Offset(count_)) return kOk;
  countDisagrees_ = false;
  Report(check, false, "file length error");
  ++check.defects;
  const uint64_t whole = size < headerSize_ ? 0 : (size - headerSize_) / nodeSize_;
  count_ = static_cast<int32_t>(std::min<uint64_t>(whole, std::numeric_limits<int32_t>::max()));
  Report(check, false, "reset number of entries (" + Num(count_) + ")");
  if (check.repair) {
    // A node cut short at the end goes, so that the file matches its header again.
    if (file_->SetSize(Offset(count_)) != 0) return kFileError;
    if (const int32_t rc = FlushHeader()) return rc;
  }
  return kCountReset;
}

// Step 1: the links of every node, straight from the file (kept as they are, so that
// the free list's repair sees what to put right).
int32_t DiskTree::ReadLinks(Links& links, CheckRecord& check) {
  const auto n = static_cast<size_t>(count_);
  links.left.assign(n, AVLNode::kNone);
  links.right.assign(n, AVLNode::kNone);
  links.balance.assign(n, 0);
  links.readable.assign(n, 0);
  links.inTree.assign(n, 0);
  const size_t linkSize = AVLNode::LinkSize(compact_);
  auto valid = [this](int32_t link) { return link == AVLNode::kNone || (link >= 0 && link < count_); };
  for (int32_t i = 0; i < count_; ++i) {
    uint8_t* p = image_.data();
    if (file_->Read(p, Offset(i), static_cast<int32_t>(linkSize)) != 0) {
      ++check.defects;
      Report(check, false, "tree (" + Num(i) + "): load error");
      continue;
    }
    const auto k = static_cast<size_t>(i);
    links.readable[k] = 1;
    links.left[k] = GetLE32(p);
    links.right[k] = GetLE32(p + 4);
    // The cast to a signed byte matters: a stored 0xFF has to come out as -1, not 255.
    links.balance[k] = compact_ ? static_cast<int8_t>(p[8]) : GetLE32(p + 8);
    // kFree in left marks a free node and is no bad link; such a node still gets its right link
    // tested, as the next entry of the free list.
    if (links.left[k] != AVLNode::kFree && !valid(links.left[k])) {
      ++check.defects;
      Report(check, false, "tree (" + Num(i) + "): pointer error left=" + Num(links.left[k]));
    } else if (!valid(links.right[k])) {
      ++check.defects;
      Report(check, false, "tree (" + Num(i) + "): pointer error right=" + Num(links.right[k]));
    }
  }
  return kOk;
}

// The tree reached from the root: no node twice, no free node, keys in order, true
// balances, and exactly the used nodes in it.
void DiskTree::CheckShape(Links& links, CheckRecord& check, const std::vector<int32_t>& usage,
                          bool& rebuild) {
  int32_t errors = 0;
  auto fault = [&](int32_t i, const std::string& what) {
    ++errors;
    Report(check, false, "tree (" + Num(i) + "): " + what);
  };
  const auto n = static_cast<size_t>(count_);
  std::vector<int32_t> height(n, 0), kidLeft(n, AVLNode::kNone), kidRight(n, AVLNode::kNone);
  // Pushes node j and returns it if it may belong to the tree, else returns kNone so that it
  // counts as an empty subtree. Links out of range and unreadable nodes pass without a fault
  // because ReadLinks has counted them. The inTree test also ends cycles.
  auto enter = [&](int32_t j, std::vector<std::pair<int32_t, int>>& stack) {
    if (j < 0 || j >= count_ || !links.readable[static_cast<size_t>(j)]) return AVLNode::kNone;
    const auto k = static_cast<size_t>(j);
    if (links.inTree[k]) {
      fault(j, "reached twice");
      return AVLNode::kNone;
    }
    if (links.left[k] == AVLNode::kFree) {
      fault(j, "free node in tree");
      return AVLNode::kNone;
    }
    links.inTree[k] = 1;
    stack.emplace_back(j, 0);
    return j;
  };
  std::vector<std::pair<int32_t, int>> stack;
  std::vector<uint8_t> previous;
  std::vector<uint8_t> key(nodeSize_);
  if (count_ > 0 && root_ != AVLNode::kNone && (root_ < 0 || root_ >= count_)) {
    ++errors;
    Report(check, false, "tree: root error=" + Num(root_));
  } else if (count_ > 0) {
    enter(root_, stack);
  }
  // An in-order walk with its own stack, so damaged, very deep trees cannot exhaust the call
  // stack. Each node is seen three times: phase 0 enters the left child, phase 1 compares the key
  // with the previous one and enters the right child, phase 2 knows both heights and leaves.
  while (!stack.empty()) {
    const int32_t j = stack.back().first;
    const auto k = static_cast<size_t>(j);
    // The phase is advanced before enter is called, because a push may move the stack's elements.
    const int phase = stack.back().second++;
    if (phase == 0) {
      kidLeft[k] = enter(links.left[k], stack);
    } else if (phase == 1) {
      if (file_->Read(key.data(), Offset(j), static_cast<int32_t>(nodeSize_)) == 0) {
        const uint8_t* bytes = key.data() + AVLNode::LinkSize(compact_);
        // Equal neighbours are accepted; only a key smaller than its predecessor is a fault.
        if (!previous.empty() && compare_(previous.data(), bytes, keyLength_) > 0)
          fault(j, "key out of order");
        previous.assign(bytes, bytes + keyLength_);
      }
      kidRight[k] = enter(links.right[k], stack);
    } else {
      // Balance is right height minus left: with heights 1 and 2 the node gets height 3 and must
      // have stored +1.
      const int32_t hl = kidLeft[k] < 0 ? 0 : height[static_cast<size_t>(kidLeft[k])];
      const int32_t hr = kidRight[k] < 0 ? 0 : height[static_cast<size_t>(kidRight[k])];
      height[k] = 1 + std::max(hl, hr);
      if (links.balance[k] != hr - hl) fault(j, "balance error=" + Num(links.balance[k]));
      stack.pop_back();
    }
  }
  for (size_t i = 0; i < n; ++i) {
    const int32_t used = i < usage.size() ? usage[i] : AVLNode::kNone;
    if (used >= 0 && links.readable[i] && !links.inTree[i])
      fault(static_cast<int32_t>(i), "used but not in tree");
    // A tree node that nothing uses is freed below; the tree must then lose it.
    if (used == AVLNode::kNone && links.inTree[i]) rebuild = true;
  }
  check.defects += errors;
  if (errors) rebuild = true;
}

// Step 2: links the used nodes, in key order, into a balanced tree.
int32_t DiskTree::Rebuild(const std::vector<int32_t>& usage, CheckRecord& check) {
  Report(check, false, "rebuild tree...");
  std::vector<int32_t> list;
  std::vector<uint8_t> keys;
  const size_t linkSize = AVLNode::LinkSize(compact_);
  // Membership follows usage alone, not the old links, so nodes the damaged tree had lost come
  // back and unused ones drop out.
  for (int32_t i = 0; i < count_ && static_cast<size_t>(i) < usage.size(); ++i) {
    if (usage[static_cast<size_t>(i)] == AVLNode::kNone) continue;
    if (file_->Read(image_.data(), Offset(i), static_cast<int32_t>(nodeSize_)) != 0) continue;
    list.push_back(i);
    keys.insert(keys.end(), image_.begin() + static_cast<std::ptrdiff_t>(linkSize), image_.end());
  }
  // Sorts positions instead of keys: nodes 3, 5, 8 with keys c, a, b give the order 1, 2, 0, so
  // nodeAt yields 5, 8, 3. The stable sort keeps equal keys in order of node number.
  std::vector<int32_t> order(list.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = static_cast<int32_t>(k);
  auto keyOf = [&](int32_t k) { return keys.data() + static_cast<size_t>(k) * keyLength_; };
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
    return compare_(keyOf(a), keyOf(b), keyLength_) < 0;
  });
  file_->EnableWriteBehind();
  int32_t rc = kOk;
  auto nodeAt = [&](int32_t position) {
    return position < 0 ? AVLNode::kNone : list[static_cast<size_t>(order[static_cast<size_t>(position)])];
  };
  const int32_t root = LinkBalanced(
      0, static_cast<int32_t>(list.size()) - 1,
      [&](int32_t position, int32_t left, int32_t right, int8_t balance) {
        // Only the link part is written, so the keys stay untouched; 12 bytes are room enough for
        // either layout.
        uint8_t link[12] = {};
        PutLE32(link, nodeAt(left));
        PutLE32(link + 4, nodeAt(right));
        if (compact_)
          link[8] = static_cast<uint8_t>(balance);
        else
          PutLE32(link + 8, balance);
        return file_->Write(link, Offset(nodeAt(position)), static_cast<int32_t>(linkSize)) == 0
                   ? kOk
                   : kFileError;
      },
      rc);
  // Has to run even after an error, to end the write-behind; its own failure counts only if
  // nothing failed before.
  if (file_->DisableWriteBehind() != 0 && rc == kOk) rc = kFileError;
  // The links were written past the cache, so its images are out of date even if the rebuild
  // stopped halfway.
  cache_->Clear();
  if (rc != kOk) return rc;
  root_ = nodeAt(root);
  return FlushHeader();
}

// Steps 3 and 4: the free list holds exactly the nodes that nothing uses.
int32_t DiskTree::RepairFreeList(Links& links, CheckRecord& check, std::vector<int32_t>& usage) {
  std::vector<int32_t> kept;
  std::vector<uint8_t> onList(static_cast<size_t>(count_), 0);
  int32_t previous = AVLNode::kNone;
  for (int32_t j = freeHead_; j != AVLNode::kNone;) {
    // onList stops the walk at a node met before, so a circular list ends too.
    if (j < 0 || j >= count_ || onList[static_cast<size_t>(j)]) {
      ++check.defects;
      Report(check, true, previous == AVLNode::kNone
                              ? "free list error: head=" + Num(j)
                              : "free list error (" + Num(previous) + "): right=" + Num(j));
      break;
    }
    const auto k = static_cast<size_t>(j);
    onList[k] = 1;
    if (usage[k] == AVLNode::kNone) {
      if (links.left[k] != AVLNode::kFree) {
        ++check.defects;
        Report(check, true, "free list error (" + Num(j) + "): left=" + Num(links.left[k]));
      }
      // Marks a node already on the list, so the scan below does not add it again. The mark stays
      // in the caller's vector.
      usage[k] = -2;
      kept.push_back(j);
    } else {
      ++check.defects;
      Report(check, true, "free list error (" + Num(j) + "): first game=" + Num(usage[k]));
    }
    previous = j;
    // The right link of a live node leads into the tree, not along the list.
    if (!links.readable[k] || (usage[k] >= 0 && links.left[k] != AVLNode::kFree)) break;
    j = links.right[k];
  }
  std::vector<int32_t> pushed;
  for (int32_t i = 0; i < count_; ++i) {
    if (usage[static_cast<size_t>(i)] != AVLNode::kNone) continue;
    ++check.defects;
    Report(check, true, "free list error (" + Num(i) + "): not used but not in free bucket list");
    pushed.push_back(i);
  }
  if (!check.repair) return kOk;
  // Nodes pushed later come first, then the old list without the used nodes.
  std::vector<int32_t> list(pushed.rbegin(), pushed.rend());
  list.insert(list.end(), kept.begin(), kept.end());
  bool changed = false;
  for (size_t k = 0; k < list.size(); ++k) {
    const int32_t i = list[k];
    const int32_t next = k + 1 < list.size() ? list[k + 1] : AVLNode::kNone;
    const auto s = static_cast<size_t>(i);
    // Nodes whose links already fit are not rewritten. The values read earlier still hold here,
    // since a rebuild writes used nodes only.
    if (links.readable[s] && links.left[s] == AVLNode::kFree && links.right[s] == next) continue;
    uint8_t link[12] = {};
    PutLE32(link, AVLNode::kFree);
    PutLE32(link + 4, next);
    if (file_->Write(link, Offset(i), static_cast<int32_t>(AVLNode::LinkSize(compact_))) != 0)
      return kFileError;
    changed = true;
  }
  if (changed) cache_->Clear();
  freeHead_ = list.empty() ? AVLNode::kNone : list.front();
  return FlushHeader();
}

// Expects usage to hold kNone for each node that nothing uses; missing entries are filled with
// kNone too, so with repair on, a live node left out of it is freed. The rebuild comes before the
// free list so that the tree has let go of a node before it is listed as free. kOk does not mean
// that no defect was found: that is in check.defects.
int32_t DiskTree::CheckAndRepair(CheckRecord& check, std::vector<int32_t>& usage) {
  if (status_ != kOk) return status_;
  if (const int32_t rc = FlushNodes()) return rc;
  if (countDisagrees_ || count_ < 0 || static_cast<uint64_t>(count_) > WholeNodes()) {
    Report(check, false, "file length error");
    return kFileError;
  }
  usage.resize(static_cast<size_t>(count_), AVLNode::kNone);
  const int32_t before = check.defects;
  Links links;
  ReadLinks(links, check);
  bool rebuild = false;
  CheckShape(links, check, usage, rebuild);
  // Bad links found by ReadLinks raise only the defect count; the comparison with the starting
  // value turns them into a rebuild without counting defects from earlier checks.
  if (check.defects != before) rebuild = true;
  if (rebuild && check.repair)
    if (const int32_t rc = Rebuild(usage, check)) return rc;
  if (const int32_t rc = RepairFreeList(links, check, usage)) return rc;
  return kOk;
}

// Gives each node reachable from the root its position in key order. The table is installed only
// when complete, so after any failure, and for a tree without nodes, order_ is empty.
int32_t DiskTree::BuildOrderTable() {
  if (status_ != kOk) return status_;
  order_.reset();
  if (const int32_t rc = FlushNodes()) return rc;
  if (count_ <= 0) return kOk;
  if (static_cast<uint64_t>(count_) > WholeNodes()) return kFileError;
  const auto n = static_cast<size_t>(count_);
  std::unique_ptr<CompleteCache> table;
  std::vector<int32_t> left, right;
  std::vector<uint8_t> seen;
  try {
    table = std::make_unique<CompleteCache>(count_);
    left.resize(n);
    right.resize(n);
    seen.assign(n, 0);
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  auto valid = [this](int32_t link) { return link >= 0 && link < count_ ? link : AVLNode::kNone; };
  for (int32_t i = 0; i < count_; ++i) {
    if (const int32_t rc = ReadImage(i, image_.data())) return rc;
    left[static_cast<size_t>(i)] = valid(GetLE32(image_.data()));
    right[static_cast<size_t>(i)] = valid(GetLE32(image_.data() + 4));
  }
  std::vector<int32_t> stack;
  int32_t position = 0;
  int32_t i = valid(root_);
  // Goes left as far as possible, numbers the node on top of the stack, then turns to its right
  // child. Root 2 with children 0 and 1 gives node 0 position 0, node 2 position 1 and node 1
  // position 2.
  while (i != AVLNode::kNone || !stack.empty()) {
    for (; i != AVLNode::kNone; i = left[static_cast<size_t>(i)]) {
      // A node met twice means a cycle (or shared subtree): no order exists.
      if (seen[static_cast<size_t>(i)]++) return kFileError;
      stack.push_back(i);
    }
    i = stack.back();
    stack.pop_back();
    table->SetOrder(i, position++);
    i = right[static_cast<size_t>(i)];
  }
  order_ = std::move(table);
  return kOk;
}

}  // namespace zh
