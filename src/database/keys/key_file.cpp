/*
 * Keeps a tree of titled entries in a paged file of fixed-size nodes that point to each other by
 * number. Reads and writes of nodes in an open key pass through ReadNode and WriteNode, which
 * choose between the header in memory, the node cache and the file. Adding to a list first finds a
 * slot, then shifts later items along the chain of list nodes; truncating and renumbering first
 * collect and check the entries concerned, then write. header_ and nodeCount_ are shared by nearly
 * all of it, and a node operation may change them, so a copy of the header goes stale once a node
 * is allocated or freed. Once status_ is not 0, node reads and writes fail.
 */
#include "database/keys/key_file.h"

#include <algorithm>
#include <cstring>

#include "core/toolbox/code_pages.h"
#include "core/services.h"

namespace zh {

namespace {

struct KindExtension {
  int32_t kind;
  const char* extension;
};

constexpr KindExtension kKeyExtensions[] = {
    {16, "ckm"},        {32, "ckp"},       {64, "cke"},       {128, "cku"},        {256, "ckb"},
    {0x200000, "ckn"}, {0x400000, "ck1"}, {0x800000, "ck2"}, {0x1000000, "ck3"},
};

// Bit 23 of an item tells the two sorts apart: 0x800005 is sub-entry 5, 0x000005 is game 5.
bool IsSubEntry(uint32_t item) { return (item & kSubEntryBit) != 0; }

}  // namespace

// The 512 spare places leave room for nodes added after opening: 1000 nodes under a limit of 5000
// give 1512 places. The sum is made in 64 bits so that it cannot wrap, and a negative limit counts
// as 0.
uint32_t NodeCacheSize(uint32_t nodeCount) {
  const int64_t limit = std::max<int64_t>(0, Settings().keyNodeCacheLimit);
  return static_cast<uint32_t>(std::min<int64_t>(limit, int64_t{nodeCount} + 512));
}

const char* KeyFileExtension(int32_t kind) {
  // The kind must match exactly, so a sum of two table values, such as 48, gets the default.
  for (const auto& k : kKeyExtensions)
    if (k.kind == kind) return k.extension;
  return "cko";
}

// "cko" becomes "cpo" and "ck1" becomes "cp1"; an extension shorter than two letters comes back
// unchanged.
std::string CompanionExtension(const std::string& keyExtension) {
  std::string companion = keyExtension;
  if (companion.size() >= 2) companion[1] = 'p';
  return companion;
}

// A failed open does not throw: the object exists with a nonzero status_, so callers look at
// Status() before using the key.
KeyFile::KeyFile(const std::string& databasePath, bool create, int cacheMode, int32_t kind)
    : cacheMode_(cacheMode) {
  file_ = PagedFileForExtension(databasePath, KeyFileExtension(kind), create, kBufferSize,
                                kLookBack, PagedFile::kRandom);
  Open(create);
}

// A write error here has nowhere to go; a caller who must know of it calls Flush() first and looks
// at the result.
KeyFile::~KeyFile() {
  if (status_ == 0) Flush();
}

void KeyFile::Open(bool create) {
  const int state = file_->State();
  if (state == PagedFile::kMissing || state == PagedFile::kCannotOpen) {
    status_ = state;
    return;
  }
  file_->EnableWriteBehind();
  const uint64_t size = file_->GetSize();
  // An empty file is filled only when `create` is set; otherwise it has no header to read and
  // counts as unreadable.
  if (size == 0) {
    status_ = create && InitNewFile() == 0 ? 0 : kUnreadable;
    return;
  }
  KeyNode head;
  if (file_->Read(head.bytes, 0, kKeyNodeSize) != 0 || head.Type() != kKeyHeaderNode) {
    status_ = kUnreadable;
    return;
  }
  // The file's whole nodes are the key: a stored count that differs from them is
  // damage, and so is a node cut short at the file's end, which is no node (reading it
  // would go past the file's end). Nodes behind a lowered count stay readable, and new
  // nodes go after the last whole node, never over a live node or leaving a gap.
  const uint64_t fileNodes = size / kKeyNodeSize;
  // Below two nodes the root list node is missing. The upper bound is 0x800000 nodes, because the
  // highest node number that leaves bit 23 free is 0x7FFFFF.
  if (fileNodes < 2 || fileNodes > uint64_t{kMaxKeyNumber} + 1) {
    status_ = kUnreadable;
    return;
  }
  const auto count = static_cast<uint32_t>(fileNodes);
  // A file of 8050 bytes has 100 whole nodes and 50 bytes over, so it disagrees even when the
  // header says 100.
  countDisagrees_ = head.Field(11) != count || size % kKeyNodeSize != 0;
  header_ = head;
  // Only the header in memory is corrected here; the file gets the new count with the next header
  // write.
  header_.SetField(11, count);
  nodeCount_ = count;
  if (cacheMode_ != kNoCache) cache_.Resize(NodeCacheSize(count));
}

int KeyFile::InitNewFile() {
  header_ = KeyNode{};
  header_.bytes[0] = kKeyHeaderNode;
  header_.SetLinkA(1);
  header_.SetField(8, 1);  // the root is the only entry
  nodeCount_ = 2;
  header_.SetField(11, nodeCount_);
  // Link B stays 0, which is the number of the header: ReadChain demands that the first list node
  // names its entry, and for the root that is entry 0.
  KeyNode root;
  root.bytes[0] = kKeyListNode;
  if (WriteToFile(0, header_) || WriteToFile(1, root)) return Fail(kWriteFailed);
  return file_->WriteBack() ? Fail(kWriteFailed) : 0;
}

void KeyFile::SetCacheMode(bool writeThrough) {
  // This must come before the mode changes, while the cache may still hold nodes that the file
  // does not have.
  Flush();
  cacheMode_ = writeThrough ? kWriteThrough : kWriteBack;
}

int KeyFile::WriteToFile(uint32_t n, const KeyNode& node) {
  return file_->Write(node.bytes, uint64_t{n} * kKeyNodeSize, kKeyNodeSize) ? Fail(kWriteFailed)
                                                                              : 0;
}

// The node is read into a local copy and handed over only after the type check, which is what
// leaves the caller's node alone on failure. The check runs on cached nodes too, since a node is
// cached before its type is known to fit.
int KeyFile::ReadNode(uint32_t n, KeyNode& node, int expectedType) {
  if (status_ != 0) return Fail(kReadFailed);
  if (n >= nodeCount_) return Fail(kOutOfRange);
  KeyNode read;
  if (n == 0) {
    // header_ is the current header at all times; the file's copy can be behind it in write-back
    // mode.
    read = header_;
  } else if (cache_.Holds(n)) {
    read = cache_.Get(n);
  } else {
    if (file_->Read(read.bytes, uint64_t{n} * kKeyNodeSize, kKeyNodeSize) != 0)
      return Fail(kReadFailed);
    cache_.Put(n, read, false);
  }
  if (read.Type() > kKeyListNode || (expectedType != kAnyKeyNode && read.Type() != expectedType))
    return Fail(kWrongType);
  node = read;
  return 0;
}

// The header's count field is always set from nodeCount_, so a caller who writes back an older
// copy of the header cannot lower the count. Its other fields, such as the free chain head, are
// taken from the caller as they are.
int KeyFile::WriteNode(uint32_t n, const KeyNode& node) {
  if (status_ != 0) return Fail(kWriteFailed);
  if (n > kMaxKeyNumber) return Fail(kFileFull);
  if (n == 0) {
    header_ = node;
    header_.SetField(11, nodeCount_);
  } else if (n >= nodeCount_) {
    nodeCount_ = n + 1;
    header_.SetField(11, nodeCount_);
    // This calls WriteNode again with node 0, which takes the first branch, so the nesting ends
    // there.
    if (int rc = WriteHeader()) return rc;
  }
  const KeyNode& stored = n == 0 ? header_ : node;
  if (n == 0) countDisagrees_ = false;  // the header takes the count from the file
  // A node beyond the cache's size has no place to wait in, so it goes straight to the file even
  // in write-back mode.
  if (cacheMode_ == kWriteBack && n < cache_.Size()) {
    cache_.Put(n, stored, true);
    return 0;
  }
  cache_.Put(n, stored, false);
  return WriteToFile(n, stored);
}

// The order matters: writing the cached nodes puts them into the paged file, which is then written
// back itself. With a bad status there is nothing to write, and that counts as success.
int KeyFile::Flush() {
  if (status_ != 0) return 0;
  if (int rc = cache_.WriteChanged([this](uint32_t n, const KeyNode& node) {
        return WriteToFile(n, node);
      }))
    return rc;
  return file_->WriteBack() ? Fail(kWriteFailed) : 0;
}

// Takes the head off the free chain: with 9 -> 7 -> 0 it hands out 9 and link B of the header
// becomes 7. The node's own bytes are not touched, so the caller must write it before anything
// reads it as a list or an entry.
int KeyFile::AllocNode(uint32_t& n) {
  const uint32_t head = header_.LinkB();
  if (head != 0) {
    KeyNode freed;
    // A head that is not a freed node would hand out a live node.
    if (int rc = ReadNode(head, freed, kFreeKeyNode)) return rc;
    const uint32_t next = freed.LinkA();
    // A next of 0 ends the chain and is valid. A node that names itself would be handed out again
    // and again.
    if (next >= nodeCount_ || next == head) return Fail(kBadValue);
    header_.SetLinkB(next);
    n = head;
  } else {
    // A count of 0x800000 means that number 0x7FFFFF, the last one possible, is in use.
    if (nodeCount_ > kMaxKeyNumber) return Fail(kFileFull);
    n = nodeCount_++;
    header_.SetField(11, nodeCount_);
  }
  return WriteHeader();
}

// The node is written with its link to the old head before the header points to it, so a failed
// node write leaves the header's chain head as it was. The caller must have unlinked the node
// already, and must not free it twice: a head freed again would link to itself, which AllocNode
// refuses.
int KeyFile::FreeNode(uint32_t n) {
  if (n == 0 || n >= nodeCount_) return Fail(kOutOfRange);
  KeyNode freed;
  freed.SetLinkA(header_.LinkB());
  if (int rc = WriteNode(n, freed)) return rc;
  header_.SetLinkB(n);
  return WriteHeader();
}

// Link A is the first list node in both the header and a key entry, so list code can treat them
// alike. Link B and bytes 8-10 mean other things in the header, hence the special cases for entry
// 0 elsewhere.
int KeyFile::ReadEntry(uint32_t entry, KeyNode& node) {
  return ReadNode(entry, node, entry == 0 ? kKeyHeaderNode : kKeyEntryNode);
}

// Items are gathered only up to the first 0, but the chain is followed to its end, so empty nodes
// at the tail are still listed. Items lie without gaps, which lets callers find item k in chain[k
// / 24] at slot k % 24.
int KeyFile::ReadChain(uint32_t entry, const KeyNode& entryNode, std::vector<uint32_t>& chain,
                       std::vector<uint32_t>* items) {
  chain.clear();
  bool ended = false;
  uint32_t previous = entry;
  for (uint32_t n = entryNode.LinkA(); n != 0;) {
    // A chain without a loop cannot have more nodes than the file.
    if (chain.size() >= nodeCount_) return Fail(kCycle);
    KeyNode list;
    if (int rc = ReadNode(n, list, kKeyListNode)) return rc;
    // Each list node names the node it hangs behind; a node in two chains does not.
    if (list.LinkB() != previous) return Fail(kBadValue);
    chain.push_back(n);
    for (int i = 0; items && !ended && i < kKeyItemsPerNode; ++i) {
      const uint32_t item = list.Item(i);
      if (item == 0)
        ended = true;
      else
        items->push_back(item);
    }
    previous = n;
    n = list.LinkA();
  }
  return 0;
}

int KeyFile::ReadItems(uint32_t entry, std::vector<uint32_t>& items) {
  items.clear();
  KeyNode node;
  std::vector<uint32_t> chain;
  if (int rc = ReadEntry(entry, node)) return rc;
  return ReadChain(entry, node, chain, &items);
}

// Walks with its own stack instead of recursion, so a deep tree does not use up the call stack. An
// entry comes before its sub-entries. On failure `entries` may be partly filled.
int KeyFile::CollectEntries(uint32_t entry, bool recursive, std::vector<EntryList>& entries) {
  entries.clear();
  if (entry >= nodeCount_) return Fail(kOutOfRange);
  std::vector<bool> seen(nodeCount_);
  std::vector<uint32_t> stack{entry};
  seen[entry] = true;
  while (!stack.empty()) {
    EntryList list{stack.back(), {}, {}};
    stack.pop_back();
    KeyNode node;
    if (int rc = ReadEntry(list.entry, node)) return rc;
    if (int rc = ReadChain(list.entry, node, list.chain, &list.items)) return rc;
    for (uint32_t item : list.items) {
      if (!recursive || !IsSubEntry(item)) continue;
      const uint32_t sub = item & kMaxKeyNumber;
      if (sub == 0 || sub >= nodeCount_) return Fail(kOutOfRange);
      // Entries are marked when they are pushed, so one that is listed twice fails here, whether
      // through a loop or through two lists.
      if (seen[sub]) return Fail(kCycle);
      seen[sub] = true;
      stack.push_back(sub);
    }
    entries.push_back(std::move(list));
  }
  return 0;
}

// `after` must be the last node of the chain, or the entry itself when it has no list, because its
// link A is overwritten. Both are read before the allocation, so a bad number or type fails while
// nothing has changed. The new node is left without items.
int KeyFile::AppendListNode(uint32_t entry, uint32_t after, uint32_t& node) {
  KeyNode entryNode, afterNode;
  if (int rc = ReadEntry(entry, entryNode)) return rc;
  if (after != entry)
    if (int rc = ReadNode(after, afterNode, kKeyListNode)) return rc;
  if (int rc = AllocNode(node)) return rc;
  KeyNode list;
  list.bytes[0] = kKeyListNode;
  list.SetLinkB(after);
  if (int rc = WriteNode(node, list)) return rc;
  if (after != entry) {
    afterNode.SetLinkA(node);
    if (int rc = WriteNode(after, afterNode)) return rc;
  }
  // Read again: for the root the header has just changed.
  if (int rc = ReadEntry(entry, entryNode)) return rc;
  if (after == entry) entryNode.SetLinkA(node);
  // In the header these bytes count the key entries, so the root must not store a last list node
  // there.
  if (entry != 0) entryNode.SetLastList(node);
  return WriteNode(entry, entryNode);
}

// Searches backwards from the last list node for the last item that is a sub-entry or a game not
// above `value`, and answers the slot behind it. With items sub, 3, 7, 9 and value 7 the slot is
// 3, so an equal number goes in behind the old one. The slot can be 24, one past the node, which
// ShiftInsert carries on into the next node. Node 0 means that the entry has no list yet.
int KeyFile::FindGameSlot(uint32_t entry, const KeyNode& entryNode, uint32_t value,
                          uint32_t& node, int& slot) {
  node = 0;
  slot = 0;
  uint32_t following = 0;
  uint32_t n = entryNode.LastList();
  if (entry == 0) {
    // The root keeps no last list node: its list (mostly sub-entries) is walked.
    std::vector<uint32_t> chain;
    if (int rc = ReadChain(entry, entryNode, chain, nullptr)) return rc;
    n = chain.empty() ? 0 : chain.back();
  }
  if (n == 0) return entryNode.LinkA() == 0 ? 0 : Fail(kBadValue);
  for (uint32_t steps = 0;; ++steps) {
    if (steps >= nodeCount_) return Fail(kCycle);
    KeyNode list;
    if (int rc = ReadNode(n, list, kKeyListNode)) return rc;
    // Going backwards, each node must also point forward to the one just left; otherwise the two
    // directions describe different chains.
    if (following != 0 && list.LinkA() != following) return Fail(kBadValue);
    for (int i = kKeyItemsPerNode - 1; i >= 0; --i) {
      const uint32_t item = list.Item(i);
      if (item != 0 && (IsSubEntry(item) || item <= value)) {
        node = n;
        slot = i + 1;
        return 0;
      }
    }
    // Link B of the first list node names the entry, so the walk has reached the front and `value`
    // belongs in slot 0.
    if (list.LinkB() == entry) {
      if (entryNode.LinkA() != n) return Fail(kBadValue);
      node = n;
      return 0;
    }
    following = n;
    n = list.LinkB();
  }
}

// Answers the first slot that holds a game or is free, which keeps sub-entries ahead of the games.
// When sub-entries fill every slot, the answer is slot 24 of the last node; without a list it is
// node 0.
int KeyFile::FindSubEntrySlot(uint32_t entry, const KeyNode& entryNode, uint32_t& node,
                              int& slot) {
  std::vector<uint32_t> chain;
  if (int rc = ReadChain(entry, entryNode, chain, nullptr)) return rc;
  node = chain.empty() ? 0 : chain.back();
  slot = kKeyItemsPerNode;
  for (uint32_t n : chain) {
    KeyNode list;
    if (int rc = ReadNode(n, list, kKeyListNode)) return rc;
    for (int i = 0; i < kKeyItemsPerNode; ++i) {
      if (!IsSubEntry(list.Item(i))) {
        node = n;
        slot = i;
        return 0;
      }
    }
  }
  return 0;
}

// Puts `item` in the slot and moves each later item up one, across nodes if needed. In a full
// node, inserting at slot 22 moves the old 22 to slot 23 and carries the old 23 into slot 0 of the
// next node.
int KeyFile::ShiftInsert(uint32_t entry, uint32_t node, int slot, uint32_t item) {
  // First the nodes the shift reaches: up to the first free slot or the chain's end.
  std::vector<std::pair<uint32_t, KeyNode>> touched;
  for (uint32_t n = node, previous = 0; n != 0;) {
    if (touched.size() >= nodeCount_) return Fail(kCycle);
    KeyNode list;
    if (int rc = ReadNode(n, list, kKeyListNode)) return rc;
    if (previous != 0 && list.LinkB() != previous) return Fail(kBadValue);
    touched.emplace_back(n, list);
    bool hasFree = false;
    // Only the first node starts at `slot`; a slot of 24 finds nothing free there and goes on to
    // the next node.
    for (int i = touched.size() == 1 ? slot : 0; i < kKeyItemsPerNode && !hasFree; ++i)
      hasFree = list.Item(i) == 0;
    if (hasFree) break;
    previous = n;
    n = list.LinkA();
  }
  uint32_t carry = item;
  int from = slot;
  for (auto& [n, list] : touched) {
    for (int i = from; i < kKeyItemsPerNode && carry != 0; ++i) {
      const uint32_t old = list.Item(i);
      list.SetItem(i, carry);
      // Carrying a 0 means that a free slot has been filled, which ends the shift.
      carry = old;
    }
    if (int rc = WriteNode(n, list)) return rc;
    from = 0;
    if (carry == 0) return 0;
  }
  // Something is still carried, so all the nodes read were full and the last of them is the
  // chain's end; with no list at all, the new node hangs on the entry.
  uint32_t added;
  const uint32_t after = touched.empty() ? entry : touched.back().first;
  if (int rc = AppendListNode(entry, after, added)) return rc;
  KeyNode list;
  // The node is read back because AppendListNode has already given it its type and back link,
  // which must be kept.
  if (int rc = ReadNode(added, list, kKeyListNode)) return rc;
  list.SetItem(0, carry);
  return WriteNode(added, list);
}

// Neither mode looks for an item that is already in the list. Mode 0 leaves the parent link of the
// sub-entry as it is; AddEntry sets that link itself.
int KeyFile::AddToKey(uint32_t entry, uint32_t value, int mode) {
  uint32_t item;
  if (mode == 0) {
    KeyNode sub;
    if (value == 0 || value == entry) return Fail(kBadValue);
    if (int rc = ReadNode(value, sub, kKeyEntryNode)) return rc;
    item = value | kSubEntryBit;
  } else if (mode == 1) {
    if (value == 0 || value > kMaxKeyNumber) return Fail(kBadValue);
    item = value;
  } else {
    return Fail(kBadValue);
  }
  KeyNode entryNode;
  if (int rc = ReadEntry(entry, entryNode)) return rc;
  uint32_t node;
  int slot;
  int rc = mode == 0 ? FindSubEntrySlot(entry, entryNode, node, slot)
                     : FindGameSlot(entry, entryNode, value, node, slot);
  return rc ? rc : ShiftInsert(entry, node, slot, item);
}

// The entry is written before the parent lists it, so the parent's list does not point to a node
// that is not yet an entry.
int KeyFile::AddEntry(uint32_t parent, const std::string& title, uint32_t& entry) {
  KeyNode parentNode;
  if (int rc = ReadEntry(parent, parentNode)) return rc;
  if (int rc = AllocNode(entry)) return rc;
  KeyNode node;
  node.bytes[0] = kKeyEntryNode;
  node.bytes[1] = 2;  // the title is kept in the display set
  node.SetLinkB(parent);
  // At most 67 bytes are copied into the zeroed node, so a stored title ends with a 0 byte; a
  // longer one is cut.
  const std::string display = Utf8ToDisplay(title);
  std::memcpy(node.bytes + kKeyTitleOffset, display.data(),
              std::min<size_t>(display.size(), kKeyTitleSize - 1));
  if (int rc = WriteNode(entry, node)) return rc;
  if (int rc = AddToKey(parent, entry, 0)) return rc;
  // The field has 24 bits, so the count stops at 0xFFFFFF instead of wrapping to 0.
  header_.SetField(8, std::min<uint32_t>(header_.Field(8) + 1, 0xFFFFFF));
  return WriteHeader();
}

// Finds the first game above `lastKept` and removes everything from there on. A cut at item 50 is
// slot 2 of chain[2], which is cleared from that slot; a cut at item 48 is slot 0 of chain[2], so
// chain[1] becomes the last node.
int KeyFile::TruncateOne(const EntryList& list, uint32_t lastKept) {
  size_t cut = 0;
  while (cut < list.items.size() && (IsSubEntry(list.items[cut]) || list.items[cut] <= lastKept))
    ++cut;
  if (cut == list.items.size()) return 0;
  const size_t index = cut / kKeyItemsPerNode;
  const int slot = static_cast<int>(cut % kKeyItemsPerNode);
  uint32_t newLast = 0;
  if (slot == 0) {
    // The node holding the cut goes too: clear the link into it.
    KeyNode before;
    if (index == 0) {
      if (int rc = ReadEntry(list.entry, before)) return rc;
    } else if (int rc = ReadNode(list.chain[index - 1], before, kKeyListNode)) {
      return rc;
    }
    // Unlinking comes before freeing. For the root, `before` is a copy of the header, and writing
    // it after FreeNode would bring back the old head of the free chain.
    before.SetLinkA(0);
    const uint32_t beforeNumber = index == 0 ? list.entry : list.chain[index - 1];
    if (int rc = WriteNode(beforeNumber, before)) return rc;
    newLast = index == 0 ? 0 : beforeNumber;
  } else {
    KeyNode node;
    if (int rc = ReadNode(list.chain[index], node, kKeyListNode)) return rc;
    for (int i = slot; i < kKeyItemsPerNode; ++i) node.SetItem(i, 0);
    node.SetLinkA(0);
    if (int rc = WriteNode(list.chain[index], node)) return rc;
    newLast = list.chain[index];
  }
  for (size_t i = slot == 0 ? index : index + 1; i < list.chain.size(); ++i)
    if (int rc = FreeNode(list.chain[i])) return rc;
  if (list.entry == 0) return 0;
  // Read only now, because its link A may have been cleared above.
  KeyNode entryNode;
  if (int rc = ReadEntry(list.entry, entryNode)) return rc;
  entryNode.SetLastList(newLast);
  return WriteNode(list.entry, entryNode);
}

// The result tells the phase: reasons from the collecting step start at 0, those from the cutting
// step at 7, capped at 13. Reason 3 while cutting gives -10.
int KeyFile::TruncateGames(uint32_t entry, uint32_t lastKept, int flags) {
  auto report = [](int rc, int offset) {
    const int code = -std::min(13, offset + (rc & 0xFF));
    ReportInconsistency(std::to_string(code), kSourceName, kSourceLine);
    return code;
  };
  // All lists are read and checked before the first cut. The chains share no nodes, so cutting one
  // leaves those collected for the others valid.
  std::vector<EntryList> entries;
  if (int rc = CollectEntries(entry, (flags & kTruncateRecursive) != 0, entries))
    return report(rc, 0);
  for (const EntryList& list : entries)
    if (int rc = TruncateOne(list, lastKept)) return report(rc, 7);
  return 0;
}

// `seen` covers the whole walk, not just the path down, so a sub-entry met a second time is an
// error and its games are not counted twice. At depth 0 only the entry's own games count.
int KeyFile::CountRecursive(uint32_t entry, int depth, std::vector<bool>& seen,
                            int32_t& count) {
  std::vector<uint32_t> items;
  if (int rc = ReadItems(entry, items)) return rc;
  for (uint32_t item : items) {
    if (!IsSubEntry(item)) {
      ++count;
      continue;
    }
    const uint32_t sub = item & kMaxKeyNumber;
    if (depth <= 0) continue;
    if (sub >= nodeCount_) return Fail(kOutOfRange);
    if (seen[sub]) return Fail(kCycle);
    seen[sub] = true;
    if (int rc = CountRecursive(sub, depth - 1, seen, count)) return rc;
  }
  return 0;
}

int KeyFile::CountGames(uint32_t entry, int32_t& count, int depth) {
  count = 0;
  if (depth < 0) return 0;
  if (entry >= nodeCount_) return Fail(kOutOfRange);
  std::vector<bool> seen(nodeCount_);
  seen[entry] = true;
  return CountRecursive(entry, depth, seen, count);
}

// `skip` and `count` run on through all levels, so skipping and filling follow one order: a
// sub-entry, then its contents, then the next item. `skip` is the caller's variable and is counted
// down: 5 with only 3 matches leaves 2.
int KeyFile::CollectRecursive(uint32_t entry, int32_t* list, int max, int depth, int& skip,
                              int& count, int flags, std::vector<bool>& seen) {
  std::vector<uint32_t> items;
  if (int rc = ReadItems(entry, items)) return rc;
  auto take = [&](uint32_t item) {
    if (skip > 0)
      --skip;
    else
      list[count++] = static_cast<int32_t>(item);
  };
  for (uint32_t item : items) {
    if (count >= max) return 0;
    if (!IsSubEntry(item)) {
      // Sub-entries stand before games, so nothing wanted follows in this list. Only this entry's
      // list ends; the level above goes on with its next item.
      if (!(flags & 1)) return 0;
      take(item);
      continue;
    }
    if (flags & 2) take(item);
    const uint32_t sub = item & kMaxKeyNumber;
    // The count is tested again because taking the sub-entry itself may have filled the list.
    if (depth <= 0 || count >= max) continue;
    if (sub >= nodeCount_) return Fail(kOutOfRange);
    if (seen[sub]) return Fail(kCycle);
    seen[sub] = true;
    if (int rc = CollectRecursive(sub, list, max, depth - 1, skip, count, flags, seen)) return rc;
  }
  return 0;
}

// `list` needs room for `max` items. `count` starts at 0 here, while `skip` is used as the caller
// left it.
int KeyFile::CollectGames(uint32_t entry, int32_t* list, int max, int depth, int& skip,
                          int& count, int flags) {
  count = 0;
  if (entry >= nodeCount_) return Fail(kOutOfRange);
  std::vector<bool> seen(nodeCount_);
  seen[entry] = true;
  return CollectRecursive(entry, list, max, depth, skip, count, flags, seen);
}

std::string KeyFile::GetEntryTitle(uint32_t entry) {
  KeyNode node;
  if (entry == 0 || ReadNode(entry, node, kKeyEntryNode) != 0) return {};
  const char* title = reinterpret_cast<const char*>(node.bytes + kKeyTitleOffset);
  // A title that fills all 68 bytes has no 0 at its end, so the length is bounded.
  std::string text(title, strnlen(title, kKeyTitleSize));
  // The low two bits of byte 1 say how the title is stored. AddEntry writes 2, which needs no
  // conversion before DisplayToUtf8.
  switch (node.bytes[1] & 3) {
    case 0:
      ConvertStoredText(text);
      break;
    case 1:
      ConvertStoredTextFull(text);
      break;
    default:
      break;
  }
  return DisplayToUtf8(text);
}

int32_t KeyFile::GetParentEntry(uint32_t entry) {
  KeyNode node;
  if (entry == 0) return 0;
  if (ReadNode(entry, node, kKeyEntryNode) != 0) return -1;
  return static_cast<int32_t>(node.LinkB());
}

int KeyFile::SetGameBound(uint32_t n) {
  header_.SetField(14, std::min(n, 0xFFFFFFu));
  return WriteHeader();
}

// Works in two passes, so a bad number in any list is found before the first write. Sub-entries
// keep their places at the front; with a map of 0, 3, -1, 1 the list sub, 1, 2, 3 becomes sub, 1,
// 3, 0.
int KeyFile::RenumberGames(const std::vector<int32_t>& map) {
  std::vector<EntryList> entries;
  if (int rc = CollectEntries(0, true, entries)) return rc;
  for (const EntryList& list : entries) {
    for (uint32_t item : list.items) {
      if (IsSubEntry(item)) continue;
      if (item >= map.size()) return Fail(kOutOfRange);
      const int32_t renumbered = map[item];
      if (renumbered != -1 && (renumbered < 1 || renumbered > int32_t{kMaxKeyNumber}))
        return Fail(kBadValue);
    }
  }
  for (const EntryList& list : entries) {
    std::vector<uint32_t> items;
    std::vector<uint32_t> games;
    for (uint32_t item : list.items) {
      if (IsSubEntry(item))
        items.push_back(item);
      else
        games.push_back(static_cast<uint32_t>(map[item]));
    }
    // Deleted games (-1) sort last as unsigned values and become 0, ending the list.
    std::sort(games.begin(), games.end());
    for (uint32_t game : games) items.push_back(game == 0xFFFFFFFFu ? 0 : game);
    // The new list has as many items as the old one, deleted games being zeros, so each index has
    // its node in the chain. Nodes left empty stay linked, and the entry's last list node stays
    // right.
    for (size_t index = 0; index * kKeyItemsPerNode < items.size(); ++index) {
      KeyNode node;
      if (int rc = ReadNode(list.chain[index], node, kKeyListNode)) return rc;
      KeyNode changed = node;
      for (int i = 0; i < kKeyItemsPerNode; ++i) {
        const size_t k = index * kKeyItemsPerNode + i;
        if (k < items.size()) changed.SetItem(i, items[k]);
      }
      if (std::memcmp(changed.bytes, node.bytes, kKeyNodeSize) != 0)
        if (int rc = WriteNode(list.chain[index], changed)) return rc;
    }
  }
  uint32_t deleted = 0;
  // Starts at 1 because 0 is not a game number.
  for (size_t i = 1; i < map.size(); ++i) deleted += map[i] == -1;
  const uint32_t bound = GetGameBound();
  // The bound falls by the number of deleted games, 100 with 3 deleted giving 97, and stops at 0
  // instead of wrapping.
  return SetGameBound(bound > deleted ? bound - deleted : 0);
}

}  // namespace zh
