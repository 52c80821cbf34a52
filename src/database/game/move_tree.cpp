/*
 * Grows, cuts, copies and re-checks lines of moves and the variations hanging from them. A line
 * holds its entries in one array, an entry points to a list, and the list holds lines again, so
 * counting, copying, freeing and folding recurse along that chain. The entries carry plain
 * pointers: assigning one moves no ownership by itself, and the code around it must free, blank or
 * restore pointers so that each set or list keeps one owner. Room for entries and lines is subject
 * to one shared growth counter, and a failure comes back as 5.
 */
#include "database/game/move_tree.h"

#include <algorithm>
#include <new>
#include <string>

#include "core/rules/movelist.h"
#include "core/rules/notation.h"
#include "database/game/annotation_set.h"
#include "shell/text_case.h"

namespace zh {

namespace {

int g_growthLimit = -1;

// Uses up one permitted growth per call. With a limit of 2 the first two calls succeed and the
// third fails, and it goes on failing because the counter stays at 0. A negative limit is never
// counted down.
bool GrowthAllowed() {
  if (g_growthLimit < 0) return true;
  if (g_growthLimit == 0) return false;
  --g_growthLimit;
  return true;
}

// Next multiple of four: 5 gives 8, 8 stays 8.
int RoundUp4(int n) {
  return (n + 3) & ~3;
}

// A legal move from `position` that stands for `entry`: the entry itself, or the
// same piece reaching the same square from elsewhere. False when there is none.
bool FindLegalStandIn(const Position& position, GameMove& entry) {
  MoveList legal;
  legal.GenerateLegal(position);
  // The exact squares are tried first, so an entry that is still legal is never redirected to
  // another piece. For a promotion the piece must match too, after clamping into the queen to rook
  // range.
  for (const MoveCode& m : legal)
    if (m.from == entry.from && m.to == entry.to &&
        (!(m.kind & kPromotion) || m.promotion == std::clamp<int>(entry.promotion, kQueen, kRook)))
      return true;
  // Only the origin square is rewritten here. If several like pieces reach the square, the first
  // one generated wins.
  for (const MoveCode& m : legal)
    if (m.to == entry.to && position.board[m.from] == entry.piece) {
      entry.from = m.from;
      return true;
    }
  return false;
}

// Re-validates `line` from index `first` on, starting from `position` (before that
// entry): keeps what stays legal (variations first, from the same position), cuts the
// rest, completes and re-texts every kept move.
void Revalidate(MoveLine& line, int first, Position position, NotationFormatter* formatter) {
  for (int j = first; j < line.Count(); ++j) {
    GameMove& entry = *line.GetMove(j);
    if (VariationList* list = entry.variations) {
      // Runs backwards because Remove shifts the later lines down. The position has not been
      // advanced yet, and it is passed by value, so each variation plays on its own copy.
      for (int k = list->Count() - 1; k >= 0; --k) {
        MoveLine& v = *list->GetLine(k);
        Revalidate(v, 0, position, formatter);
        if (v.IsEmpty()) list->Remove(k);
      }
      if (list->Count() == 0) FreeVariations(entry);
    }
    if (!FindLegalStandIn(position, entry)) {
      line.Truncate(j);
      return;
    }
    // The order matters: Complete gets the position before the move, FormatMove the one after it,
    // and the next round needs the advanced position.
    entry.Complete(position);
    position.DoGameMove(entry);
    if (formatter) entry.SetText(formatter->FormatMove(position, entry));
  }
}

bool FoldVariations(VariationList& list, int depth, int limit);

// Folds the lists of a line's moves; answers whether any of them ended folded.
bool FoldLine(MoveLine& line, int depth, int limit, bool* met = nullptr) {
  bool marked = false;
  for (GameMove& m : line) {
    if (!m.variations) continue;
    if (met) *met = true;
    // The |= still calls the function once marked is true, so the flags of every list get set.
    marked |= FoldVariations(*m.variations, depth, limit);
  }
  return marked;
}

// Sets the fold bit from depth limit on, then opens the list again if it is one line of at most
// five moves with nothing folded below. With limit 1, a list at depth 1 holding one line of three
// moves stays open, while one holding two lines folds and makes its parent count as having
// something folded deeper.
bool FoldVariations(VariationList& list, int depth, int limit) {
  if (depth < limit)
    list.flags &= ~1;
  else
    list.flags |= 1;
  bool deeper = false;
  for (int i = 0; i < list.Count(); ++i) deeper |= FoldLine(*list.GetLine(i), depth + 1, limit);
  if (list.Count() == 1 && list.GetLine(0)->Count() <= 5 && !deeper) list.flags &= ~1;
  return (list.flags & 1) || deeper;
}

}  // namespace

void SetMoveLineGrowthLimit(int n) {
  g_growthLimit = n;
}

void FreeAnnotations(GameMove& move) {
  delete move.annotations;
  move.annotations = nullptr;
}

void FreeVariations(GameMove& move) {
  delete move.variations;
  move.variations = nullptr;
}

// Both pointers must be freed before the assignment overwrites them.
void ResetMove(GameMove& move) {
  FreeAnnotations(move);
  FreeVariations(move);
  move = GameMove();
}

void DeepCopyMove(GameMove& dst, const GameMove& src) {
  // Freeing dst first would destroy the source if both were the same entry.
  if (&dst == &src) return;
  FreeAnnotations(dst);
  FreeVariations(dst);
  dst.CopyMoveOnly(src);
  if (src.annotations) dst.annotations = new AnnotationSet(*src.annotations);
  if (src.variations) {
    dst.variations = new VariationList;
    dst.variations->DeepCopy(*src.variations);
  }
}

void CopyAnnotations(GameMove& dst, const GameMove& src) {
  if (!src.annotations || &dst == &src) return;
  FreeAnnotations(dst);
  dst.annotations = new AnnotationSet(*src.annotations);
}

// Null when memory runs out, so callers have to test the result.
AnnotationSet* GetAnnotations(GameMove& move) {
  if (!move.annotations) move.annotations = new (std::nothrow) AnnotationSet;
  return move.annotations;
}

int AddVariation(GameMove& move, const MoveLine& line) {
  if (!move.variations) move.variations = new (std::nothrow) VariationList;
  if (!move.variations) return 5;
  return move.variations->Add(line);
}

int SetSymbols(GameMove& move, MoveSymbols symbols) {
  const uint32_t v = symbols.Pack() & 0xFFFFFF;
  // Avoids creating a set just to store nothing.
  if (!v && !move.annotations) return 0;
  AnnotationSet* set = GetAnnotations(move);
  if (!set) return 5;
  set->SetSymbols(v);
  if (set->IsEmpty()) FreeAnnotations(move);
  return 0;
}

MoveSymbols GetSymbols(const GameMove& move) {
  return MoveSymbols::Unpack(move.annotations ? move.annotations->GetSymbols() : 0);
}

// With "Good" stored and "better is Rd1" added, style 0 gives "Good better is Rd1" and style 1
// "Good. Better is Rd1".
void AddComment(GameMove& move, const std::string& text, bool after, int style) {
  if (text.empty()) return;
  AnnotationSet* set = GetAnnotations(move);
  if (!set) return;
  const std::string& old = after ? set->GetTextAfter(kAllLanguages) : set->GetTextBefore(kAllLanguages);
  // Style 1 joins a sentence: a remark worded in lower case for its own place begins
  // with a capital letter once it follows another sentence.
  const std::string joined =
      old.empty() ? text : style ? old + ". " + CapitalizeSentenceStart(text) : old + " " + text;
  if (after)
    set->SetTextAfter(joined, 0, kAllLanguages);
  else
    set->SetTextBefore(joined, 0, kAllLanguages);
}

void AddCommentMark(GameMove& move, const std::string& mark) {
  if (mark.empty()) return;
  const std::string& old = CommentAfter(move);
  // Every occurrence is tested, since an early one may be part of a longer word. The mark "book"
  // is not found in "bookish", but it is in "see book."
  for (size_t at = old.find(mark); at != std::string::npos; at = old.find(mark, at + 1)) {
    const size_t end = at + mark.size();
    const bool wordStart = at == 0 || old[at - 1] == ' ';
    const bool wordEnd = end == old.size() || old[end] == ' ' || old[end] == '.';
    if (wordStart && wordEnd) return;
  }
  AddComment(move, mark, true, 0);
}

const std::string& CommentAfter(const GameMove& move) {
  return move.annotations ? move.annotations->GetTextAfter(kAllLanguages) : AnnotationSet::EmptyText();
}

MoveLine::MoveLine(int capacity) {
  if (capacity > 0) Reserve(capacity);
}

MoveLine::~MoveLine() {
  FreeEntries(0, count_);
}

MoveLine::MoveLine(MoveLine&& o) noexcept
    : moves_(std::move(o.moves_)), count_(o.count_), capacity_(o.capacity_) {
  // The counts must go to 0 with the array, because the destructor walks count_ entries.
  o.count_ = o.capacity_ = 0;
}

MoveLine& MoveLine::operator=(MoveLine&& o) noexcept {
  if (this != &o) Adopt(o);
  return *this;
}

// Leaves count_ alone; the caller adjusts it.
void MoveLine::FreeEntries(int from, int to) {
  for (int i = from; i < to; ++i) ResetMove(moves_[i]);
}

int MoveLine::Grow(int n) {
  if (!GrowthAllowed()) return 5;
  const int capacity = RoundUp4(n);
  std::unique_ptr<GameMove[]> moves(new (std::nothrow) GameMove[capacity]);
  if (!moves) return 5;
  // A shallow copy: the sets and lists now belong to the new entries, and the old array goes
  // without freeing them. Until this point a failure leaves the line as it was.
  std::copy(moves_.get(), moves_.get() + count_, moves.get());
  moves_ = std::move(moves);
  capacity_ = static_cast<uint16_t>(capacity);
  return 0;
}

int MoveLine::Reserve(int n) {
  if (n <= 0) {
    FreeEntries(0, count_);
    moves_.reset();
    count_ = capacity_ = 0;
    return 0;
  }
  if (n <= capacity_) return 0;
  // 0xFFFC is the largest multiple of four that fits the 16-bit capacity; 0xFFFD would round up to
  // 0x10000 and be stored as 0.
  if (n > 0xFFFC) return 5;
  return Grow(n);
}

// A full line of 4 asks for 8, a full line of 100 asks for 150 and gets 152.
int MoveLine::Append(const GameMove& move) {
  // Growing by half keeps a long line from being copied every few moves.
  if (count_ == capacity_ &&
      (count_ >= 0xFFFC || Reserve(std::min(0xFFFC, std::max(count_ + 4, count_ + count_ / 2)))))
    return 5;
  moves_[count_++] = move;
  return 0;
}

int MoveLine::AppendMoveCode(MoveCode code) {
  GameMove m = GameMove::FromSquares(code.from, code.to, code.promotion);
  m.kind = code.kind;
  return Append(m);
}

int MoveLine::TruncateAndAppend(const GameMove& move, int i) {
  // Cutting at least one entry leaves a free slot, so Append has to grow only when nothing was
  // cut. That is why a failed growth loses no entries.
  if (i < count_) Truncate(std::max(i, 0));
  return Append(move);
}

int MoveLine::Truncate(int i, bool freeArray) {
  if (!moves_) return 1;
  i = std::max(i, 0);
  if (i < count_) FreeEntries(i, count_);
  if (freeArray) {
    moves_.reset();
    count_ = capacity_ = 0;
  } else {
    count_ = static_cast<uint16_t>(std::min<int>(count_, i));
  }
  return 0;
}

GameMove* MoveLine::GetMove(int i) {
  static GameMove empty;
  if (i >= 0 && i < capacity_) return &moves_[i];
  // All lines share this entry, so it is blanked on each use to drop what an earlier caller wrote
  // into it.
  empty = GameMove();
  return &empty;
}

const GameMove* MoveLine::GetMove(int i) const {
  return const_cast<MoveLine*>(this)->GetMove(i);
}

void MoveLine::Adopt(MoveLine& other) {
  if (this == &other) return;
  FreeEntries(0, count_);
  moves_ = std::move(other.moves_);
  count_ = other.count_;
  capacity_ = other.capacity_;
  other.count_ = other.capacity_ = 0;
}

int MoveLine::MoveFrom(MoveLine& src, int i) {
  Truncate(0);
  return AppendMoveFrom(src, i);
}

int MoveLine::AppendMoveFrom(MoveLine& src, int i) {
  i = std::max(i, 0);
  if (i >= src.count_) return 0;
  // Reserving everything up front means a failure moves nothing.
  if (Reserve(count_ + src.count_ - i)) return 5;
  for (int k = i; k < src.count_; ++k) {
    moves_[count_++] = src.moves_[k];
    // Blanked without freeing, because the entry just appended owns the pointers now.
    src.moves_[k] = GameMove();
  }
  src.count_ = static_cast<uint16_t>(i);
  return 0;
}

int MoveLine::DeepCopyFrom(const MoveLine& src, int i) {
  Truncate(0);
  i = std::max(i, 0);
  if (i >= src.count_) return 0;
  if (Reserve(src.count_ - i)) return 5;
  // DeepCopyMove frees what the target slot points to, so slots past the count must hold the empty
  // move, as Truncate leaves them.
  for (int k = i; k < src.count_; ++k) DeepCopyMove(moves_[count_++], src.moves_[k]);
  return 0;
}

void MoveLine::ClearPointers() {
  for (int i = 0; i < count_; ++i) moves_[i] = GameMove();
  count_ = 0;
}

// A line of 10 with a 4-move variation at entry 3 gives 14 from entry 0, but 6 from entry 4.
int MoveLine::CountMoves(int i) const {
  int n = 0;
  for (int k = std::max(i, 0); k < count_; ++k) {
    ++n;
    if (const VariationList* list = moves_[k].variations)
      for (int v = 0; v < list->Count(); ++v) n += list->GetLine(v)->CountMoves(0);
  }
  return n;
}

int MoveLine::RemoveAnnotations(int first, int last, int type, bool withVariations) {
  const int end = std::min(last, int(count_));
  for (int k = std::max(first, 0); k < end; ++k) {
    GameMove& m = moves_[k];
    if (m.annotations) {
      if (type == -1)
        FreeAnnotations(m);
      else
        m.annotations->RemoveType(type);
    }
    if (!m.variations) continue;
    if (withVariations) {
      FreeVariations(m);
    } else {
      // The range applies to this line only; variations are treated from their first move.
      for (int v = 0; v < m.variations->Count(); ++v)
        m.variations->GetLine(v)->RemoveAnnotations(0, kPlyLimit, type, false);
    }
  }
  return end;
}

// Only adds bits, so the caller chooses the starting value.
void MoveLine::CollectMedals(uint16_t& bits) const {
  for (const GameMove& m : *this) {
    if (m.annotations) bits |= static_cast<uint16_t>(m.annotations->GetMedal());
    if (m.variations)
      for (int v = 0; v < m.variations->Count(); ++v) m.variations->GetLine(v)->CollectMedals(bits);
  }
}

// Answers whether a move of this line has variations at all, not whether anything ended folded.
bool MoveLine::SetFolding(int depth, int limit) {
  bool met = false;
  FoldLine(*this, depth, limit, &met);
  return met;
}

// Here last is inclusive, and index keeps its value when nothing matches.
bool MoveLine::FindMove(int first, int last, int piece, int from, int to, int& index) const {
  for (int k = std::max(first, 0); k <= last && k < count_; ++k) {
    const GameMove& m = moves_[k];
    if ((piece == 0 || m.piece == piece) && (from == -1 || m.from == from) && (to == -1 || m.to == to)) {
      index = k;
      return true;
    }
  }
  return false;
}

// Looks at this line's own moves, not into variations.
EvalValue MoveLine::LastEvaluation() const {
  for (int k = count_ - 1; k >= 0; --k)
    if (moves_[k].annotations && moves_[k].annotations->HasEngineEval())
      return moves_[k].annotations->GetEngineEval();
  EvalValue none;
  none.kind = kEvalNone;
  return none;
}

void MoveLine::ComputeTexts(const Position& start, NotationFormatter& formatter) {
  Position p = start;
  for (GameMove& m : *this) {
    p.DoGameMove(m);
    m.SetText(formatter.FormatMove(p, m));
  }
}

DisplayText MoveLine::Text(int fromPly, int toPly, NotationFormatter& formatter, bool withTexts) const {
  DisplayText t;
  const int end = std::min(toPly, int(count_));
  for (int p = std::max(fromPly, 0); p < end; ++p) {
    if (!t.empty()) t += ' ';
    // The first ply gets the prefix, later ones a number when startSide plus ply is even: from ply
    // 3 with startSide 0, ply 4 is numbered and ply 5 is not.
    if (p == fromPly)
      t += formatter.FormatMovePrefix(p);
    else if ((formatter.startSide + p) % 2 == 0)
      t += formatter.FormatMoveNumber(p);
    t += withTexts ? moves_[p].Text() : DisplayText(moves_[p].LongText());
  }
  if (t.empty()) t += "--";
  return t;
}

int MoveLine::ReplaceMove(const Position& position, const GameMove& move, int i,
                          NotationFormatter* formatter) {
  if (i >= count_) return Append(move);
  GameMove& entry = moves_[i];
  // The assignment overwrites both pointers, so they are saved and put back. The variations of
  // entry i need no new check, as they start from the unchanged position before it.
  AnnotationSet* annotations = entry.annotations;
  VariationList* variations = entry.variations;
  entry = move;
  entry.annotations = annotations;
  entry.variations = variations;
  Position after = position;
  after.DoGameMove(entry);
  Revalidate(*this, i + 1, after, formatter);
  return 0;
}

int VariationList::Add(const MoveLine& line) {
  MoveLine copy;
  // The copy is completed before the list is touched, so a failure here leaves the list unchanged.
  if (copy.DeepCopyFrom(line, 0)) return 5;
  return AddMoved(std::move(copy));
}

int VariationList::AddMoved(MoveLine&& line) {
  // The growth seam of the lines holds for the list of variations as well.
  if (lines_.size() == lines_.capacity()) {
    if (!GrowthAllowed()) return 5;
    // Growing relocates the lines, so pointers obtained from GetLine do not survive it.
    lines_.reserve(lines_.size() + 4);
  }
  lines_.push_back(std::move(line));
  return 0;
}

int VariationList::Remove(int i) {
  if (lines_.empty()) return 1;
  if (i < 0 || i >= Count()) return 0;
  // Later lines move down one index. An index out of range is no error and answers 0 as well.
  lines_.erase(lines_.begin() + i);
  return 0;
}

MoveLine* VariationList::GetLine(int i) {
  static MoveLine empty;
  if (i >= 0 && i < Count()) return &lines_[i];
  // Clears whatever an earlier caller appended to the shared line.
  empty.Truncate(0);
  return &empty;
}

const MoveLine* VariationList::GetLine(int i) const {
  return const_cast<VariationList*>(this)->GetLine(i);
}

void VariationList::DeepCopy(const VariationList& other) {
  if (this == &other) return;
  lines_.clear();
  for (const MoveLine& l : other.lines_) Add(l);
  flags = other.flags;
}

bool VariationList::SetFolding(int depth, int limit) {
  return FoldVariations(*this, depth, limit);
}

}  // namespace zh
