/*
 * Keeps a balanced search tree whose nodes live in storage and are worked on as local copies.
 * Inserts and deletes descend recursively, then repair links and balances on the way back, writing
 * only nodes that changed. Each level receives its subtree's link by reference, so a rotation
 * below shows up as a changed link above. Insert and Delete work on a copy of the root and set
 * root_ only after the recursion succeeds, but nodes written before an error stay written.
 */
#include "core/toolbox/avl_tree.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/services.h"

namespace zh {
namespace {
constexpr int32_t kArrayFull = -100;  // ends a range walk without an error
}  // namespace

// Reports and logs only: status_ stays as it was, so callers must pass the returned code on
// themselves.
int32_t AVLTree::Defect(const char* check, int line) {
  ReportInconsistency(check, "core/avl_tree", line);
  LogLine(std::string(check) + " core/avl_tree " + std::to_string(line));
  return kFileError;
}

int32_t AVLTree::Find(const AVLKey& key, AVLKey* nearest, int32_t& index, bool exact) {
  index = AVLNode::kNone;
  if (status_ != kOk) return status_;
  AVLNode node;
  int32_t last = AVLNode::kNone;
  // A descent is no longer than the tree is high, whatever the stored count says.
  const int32_t limit = std::min<int32_t>(GetEntryCount(), kMaxHeight);
  int32_t steps = 0;
  for (int32_t i = Root(); i != AVLNode::kNone; ++steps) {
    // steps counts the nodes already read. With 3 entries the limit is 3, so a fifth read is
    // refused.
    if (steps > limit) return Defect("Incons", __LINE__);
    if (const int32_t rc = ReadNode(node, i)) return rc;
    last = i;
    const int c = key.Compare(node.key);
    if (c == 0) {
      index = i;
      if (nearest) *nearest = node.key;
      return kOk;
    }
    i = c < 0 ? node.left : node.right;
  }
  if (!exact && last != AVLNode::kNone) {
    // node still holds the last one read, so its key is at hand without another read.
    index = last;
    if (nearest) *nearest = node.key;
  }
  return kNotFound;
}

// Rotates the subtree at `link` whose side `heavy` (-1 left, +1 right) is two levels
// higher than the other. `lowered` tells whether the subtree lost a level.
int32_t AVLTree::Rotate(int32_t& link, AVLNode& node, int heavy, bool& lowered) {
  // Both indexes are kept in locals because link is overwritten before the nodes are written.
  const int32_t n = link;
  const int32_t c = heavy < 0 ? node.left : node.right;
  AVLNode child;
  if (const int32_t rc = ReadNode(child, c)) return rc;
  if (child.balance == -heavy) {
    // Double rotation: the grandchild on the inner side becomes the subtree's root.
    const int32_t g = heavy < 0 ? child.right : child.left;
    AVLNode grand;
    if (const int32_t rc = ReadNode(grand, g)) return rc;
    if (heavy < 0) {
      // In key order c comes before grand and grand before n, so grand's left subtree fits to the
      // right of c and its right subtree to the left of n.
      child.right = grand.left, node.left = grand.right, grand.left = c, grand.right = n;
    } else {
      child.left = grand.right, node.right = grand.left, grand.right = c, grand.left = n;
    }
    // The balances depend on which of grand's subtrees was shorter. With heavy -1 and
    // grand.balance -1, node receives the shorter right subtree and ends at +1, while child ends
    // at 0.
    node.balance = static_cast<int8_t>(grand.balance == heavy ? -heavy : 0);
    child.balance = static_cast<int8_t>(grand.balance == -heavy ? heavy : 0);
    grand.balance = 0;
    lowered = true;
    link = g;
    if (const int32_t rc = WriteNode(node, n)) return rc;
    if (const int32_t rc = WriteNode(child, c)) return rc;
    return WriteNode(grand, g);
  }
  // Single rotation: the child becomes the subtree's root.
  if (heavy < 0) {
    node.left = child.right, child.right = n;
  } else {
    node.right = child.left, child.left = n;
  }
  if (child.balance == heavy) {
    node.balance = child.balance = 0;
    lowered = true;
  } else {  // a balanced child: only after a deletion
    // Let the light side have height h; both subtrees of the child then have h + 1. node keeps one
    // of them against h, child gets node's h + 2 against its own h + 1, and the total stays h + 3
    // as before.
    node.balance = static_cast<int8_t>(heavy);
    child.balance = static_cast<int8_t>(-heavy);
    lowered = false;
  }
  link = c;
  if (const int32_t rc = WriteNode(node, n)) return rc;
  return WriteNode(child, c);
}

int32_t AVLTree::InsertAt(int32_t& link, const AVLKey& key, int32_t& index, bool& grown,
                          int depth) {
  if (depth > kMaxHeight) return Defect("Incons", __LINE__);
  if (link == AVLNode::kNone) {
    // The leaf is stored before anything links to it; the parent's link is written as the
    // recursion returns.
    if (const int32_t rc = AppendNode(key, index)) return rc;
    link = index;
    grown = true;
    return kOk;
  }
  AVLNode node;
  if (const int32_t rc = ReadNode(node, link)) return rc;
  const int c = key.Compare(node.key);
  if (c == 0) {
    // An equal key changes no link and no balance, so the levels above write nothing.
    index = link;
    grown = false;
    return kOk;
  }
  const int side = c < 0 ? -1 : 1;
  int32_t& childLink = side < 0 ? node.left : node.right;
  // childLink refers into node and the recursion may change it, so the old value is needed to see
  // whether node must be written.
  const int32_t before = childLink;
  if (const int32_t rc = InsertAt(childLink, key, index, grown, depth + 1)) return rc;
  bool changed = childLink != before;
  if (grown) {
    // The shorter side grew, so the node becomes level at its old height and the levels above need
    // no new balance.
    if (node.balance == -side) {
      node.balance = 0;
      grown = false;
    } else if (node.balance == 0) {
      node.balance = static_cast<int8_t>(side);
    } else {
      bool lowered;
      grown = false;
      // Rotate reads the child from storage, so the deeper call must already have written it with
      // its new balance. After an insertion the rotation restores the old height, which is why
      // growth ends here and lowered goes unused.
      return Rotate(link, node, side, lowered);
    }
    changed = true;
  }
  return changed ? WriteNode(node, link) : kOk;
}

int32_t AVLTree::Insert(const AVLKey& key, int32_t& index) {
  index = AVLNode::kNone;
  if (status_ != kOk) return status_;
  int32_t root = Root();
  bool grown = false;
  int32_t rc = InsertAt(root, key, index, grown, 0);
  if (rc == kOk) {
    root_ = root;
    rc = Flush();
  }
  EndOperation();
  return rc;
}

// The subtree on `side` of the node at `link` lost a level.
int32_t AVLTree::AfterShrink(int32_t& link, AVLNode& node, int side, bool& shrunk) {
  // The higher side shrank, so the whole subtree is one level lower and the parent must be
  // adjusted as well.
  if (node.balance == side) {
    node.balance = 0;
    shrunk = true;
  } else if (node.balance == 0) {
    // A level node now leans to the other side, but its height is unchanged and the repair stops.
    node.balance = static_cast<int8_t>(-side);
    shrunk = false;
  } else {
    // The other side was already higher and now exceeds this one by two levels; Rotate tells
    // whether the subtree as a whole got lower.
    return Rotate(link, node, -side, shrunk);
  }
  return WriteNode(node, link);
}

// Unlinks the rightmost node of the subtree at `link`; its parent takes its left child.
int32_t AVLTree::DetachMax(int32_t& link, int32_t& max, AVLNode& maxNode, bool& shrunk,
                           int depth) {
  if (depth > kMaxHeight) return Defect("Incons", __LINE__);
  AVLNode node;
  if (const int32_t rc = ReadNode(node, link)) {
    Defect("AVLdel", __LINE__);
    // The read error keeps its own code; the one Defect returns is dropped.
    return rc;
  }
  if (node.right == AVLNode::kNone) {
    max = link;
    link = node.left;
    // The node is handed over in memory and not written, because the caller gives it new links and
    // a new balance first.
    maxNode = std::move(node);
    shrunk = true;
    return kOk;
  }
  const int32_t before = node.right;
  if (const int32_t rc = DetachMax(node.right, max, maxNode, shrunk, depth + 1)) return rc;
  if (shrunk) return AfterShrink(link, node, 1, shrunk);
  return node.right != before ? WriteNode(node, link) : kOk;
}

int32_t AVLTree::DeleteAt(int32_t& link, const AVLKey& key, bool& shrunk, int32_t& freed,
                          int depth) {
  if (depth > kMaxHeight) return Defect("Incons", __LINE__);
  if (link == AVLNode::kNone) return kNotFound;
  AVLNode node;
  if (const int32_t rc = ReadNode(node, link)) {
    Defect("AVLdel", __LINE__);
    return rc;
  }
  const int c = key.Compare(node.key);
  if (c == 0) {
    freed = link;
    if (node.left == AVLNode::kNone || node.right == AVLNode::kNone) {
      // With at most one child, that child (or kNone for a leaf) moves up, and the node itself
      // needs no write.
      link = node.left == AVLNode::kNone ? node.right : node.left;
      shrunk = true;
      return kOk;
    }
    // The in-order predecessor takes the deleted node's place in the tree and keeps its
    // own index; the deleted node's index is freed.
    int32_t left = node.left;
    int32_t pred = AVLNode::kNone;
    AVLNode predNode;
    if (const int32_t rc = DetachMax(left, pred, predNode, shrunk, depth + 1)) return rc;
    // left is used instead of node.left because DetachMax may have given that subtree another
    // root, or emptied it.
    predNode.left = left;
    predNode.right = node.right;
    predNode.balance = node.balance;
    link = pred;
    // link must already name the predecessor, since AfterShrink writes or rotates the node at that
    // index. The side is -1 because the predecessor came out of the left subtree.
    if (shrunk) return AfterShrink(link, predNode, -1, shrunk);
    return WriteNode(predNode, pred);
  }
  const int side = c < 0 ? -1 : 1;
  int32_t& childLink = side < 0 ? node.left : node.right;
  const int32_t before = childLink;
  if (const int32_t rc = DeleteAt(childLink, key, shrunk, freed, depth + 1)) return rc;
  if (shrunk) return AfterShrink(link, node, side, shrunk);
  return childLink != before ? WriteNode(node, link) : kOk;
}

int32_t AVLTree::Delete(const AVLKey& key) {
  if (!writable_) return kRefused;
  if (status_ != kOk) return status_;
  int32_t root = Root();
  bool shrunk = false;
  int32_t freed = AVLNode::kNone;
  int32_t rc = DeleteAt(root, key, shrunk, freed, 0);
  if (rc == kOk) {
    root_ = root;
    rc = Flush();
    // The slot is freed only after the tree has stopped linking to it and the header is flushed.
    // FreeNode runs even when Flush failed, and the first error is the one returned.
    if (const int32_t f = FreeNode(freed); rc == kOk) rc = f;
  }
  EndOperation();
  return rc;
}

int32_t AVLTree::Replace(const AVLKey& key, int32_t i) {
  AVLNode node;
  int32_t rc = ReadNode(node, i);
  if (rc == kOk) {
    if (key.Compare(node.key) != 0) {
      rc = kNotFound;
    } else {
      // Keys that compare equal have equal lengths but may differ in bytes under a custom
      // comparison, so the rewrite keeps both the order and the node's size.
      node.key = AVLKey(key.Bytes(), key.Length(), node.key.Comparer());
      rc = WriteNode(node, i);
    }
  }
  EndOperation();
  return rc;
}

int32_t AVLTree::GetKeyAt(int32_t i, AVLKey& key) {
  AVLNode node;
  if (const int32_t rc = ReadNode(node, i)) return rc;
  key = std::move(node.key);
  return kOk;
}

int32_t AVLTree::ForEach(const Visitor& visit) {
  if (status_ != kOk) return status_;
  std::vector<int32_t> stack;
  const int64_t limit = GetEntryCount();
  int64_t visits = 0;
  AVLNode node;
  int32_t i = Root();
  while (i != AVLNode::kNone || !stack.empty()) {
    for (; i != AVLNode::kNone; i = node.left) {
      // A cycle of left links is caught by this bound on the stack, one of right links by the
      // visit count below.
      if (stack.size() >= static_cast<size_t>(kMaxHeight)) return Defect("Incons", __LINE__);
      if (const int32_t rc = ReadNode(node, i)) return rc;
      stack.push_back(i);
    }
    i = stack.back();
    stack.pop_back();
    if (++visits > limit) return Defect("Incons", __LINE__);
    // The descent to the left has overwritten node, so the popped one is read again for its key
    // and right link.
    if (const int32_t rc = ReadNode(node, i)) return rc;
    if (const int32_t rc = visit(i, node.key)) return rc;
    i = node.right;
  }
  return kOk;
}

template <class Take>
int32_t AVLTree::RangeWalk(int32_t i, const AVLKey& low, const AVLKey& high, int depth,
                           int64_t& visits, Take& take) {
  if (i == AVLNode::kNone) return kOk;
  if (depth > kMaxHeight || ++visits > GetEntryCount()) return Defect("Incons", __LINE__);
  AVLNode node;
  if (const int32_t rc = ReadNode(node, i)) return rc;
  const int toLow = low.Compare(node.key);
  const int toHigh = high.Compare(node.key);
  // A subtree is entered only if it can hold keys of the range. For 10 to 20, a node with 25 leads
  // only to the left, and a node with 10 is taken and leads only to the right.
  if (toLow < 0)
    if (const int32_t rc = RangeWalk(node.left, low, high, depth + 1, visits, take)) return rc;
  if (toLow <= 0 && toHigh >= 0)
    if (const int32_t rc = take(i)) return rc;
  if (toHigh > 0) return RangeWalk(node.right, low, high, depth + 1, visits, take);
  return kOk;
}

int32_t AVLTree::CollectRange(SortedLONGArr& array, const AVLKey& low, const AVLKey& high) {
  if (status_ != kOk) return status_;
  int64_t visits = 0;
  // kArrayFull is non-zero, so it unwinds the recursion like an error, and it differs from the
  // result codes, so CollectRange can turn it back into kOk. A failing Append ends the walk the
  // same way.
  auto take = [&array](int32_t i) { return array.IsFull() || !array.Append(i) ? kArrayFull : 0; };
  const int32_t rc = RangeWalk(Root(), low, high, 0, visits, take);
  return rc == kArrayFull ? kOk : rc;
}

int32_t AVLTree::CountRange(const AVLKey& low, const AVLKey& high, int32_t& count) {
  count = 0;
  if (status_ != kOk) return status_;
  int64_t visits = 0;
  auto take = [&count](int32_t) {
    ++count;
    return 0;
  };
  return RangeWalk(Root(), low, high, 0, visits, take);
}

namespace {
constexpr const char* kDumpFace = "Times New Roman";
constexpr int kDumpFontWidth = 4;
constexpr int kDumpFontHeight = 10;
constexpr int kDumpLevelStep = 35;
}  // namespace

int32_t AVLTree::Dump(TreeDrawing& drawing) {
  drawing.SetFont(kDumpFace, kDumpFontWidth, kDumpFontHeight);
  const int width = drawing.Width();
  // For a width of 800 the root stands at 400, its children at 200 and 600, and theirs 100 to
  // either side of them.
  return DumpAt(drawing, Root(), width / 2, kDumpLevelStep, width / 4, 0);
}

int32_t AVLTree::DumpAt(TreeDrawing& drawing, int32_t i, int x, int y, int offset, int depth) {
  if (i == AVLNode::kNone) return kOk;
  if (depth > kMaxHeight) return Defect("Incons", __LINE__);
  AVLNode node;
  if (const int32_t rc = ReadNode(node, i)) return rc;
  drawing.DrawCentredText(x, y, node.key.Text() + " (" + std::to_string(i) + ")");
  const int childY = y + kDumpLevelStep;
  for (const auto& [child, childX] : {std::pair{node.left, x - offset}, std::pair{node.right, x + offset}}) {
    if (child == AVLNode::kNone) continue;
    drawing.DrawLine(x, y, childX, childY);
    if (const int32_t rc = DumpAt(drawing, child, childX, childY, offset / 2, depth + 1)) return rc;
  }
  return kOk;
}

}  // namespace zh
