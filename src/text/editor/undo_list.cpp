/*
 * Keeps an editor's edit history as a doubly linked chain from oldest_ to newest_, with current_
 * marking the last action still in effect. Recording reads the selection and its snapshot from the
 * editor, then either grows the current action or pushes a new one. Undo applies current_ and
 * steps to the older action; redo applies the next newer one and steps onto it. A null current_
 * over a filled chain means that everything has been undone.
 */
#include "text/editor/undo_list.h"

#include <utility>

#include "core/services.h"
#include "text/editor/text_editor.h"

namespace zh {

namespace {
constexpr const char* kSourcePath = "text/editor/undo_list.cpp";
}  // namespace

// ---- CTextAction ----

CTextAction::CTextAction(uint32_t position, std::unique_ptr<CTextDocument> saved)
    : position_(position), saved_(std::move(saved)) {}

CTextAction::~CTextAction() = default;

bool CTextAction::MergeDelete(std::unique_ptr<CTextDocument>&, uint32_t) { return false; }

bool CTextAction::ExtendInsert(uint32_t, uint32_t) { return false; }

// ---- CInsertTextAction ----

CInsertTextAction::CInsertTextAction(uint32_t position, uint32_t length, std::unique_ptr<CTextDocument> saved)
    : CTextAction(position, std::move(saved)), length_(length) {}

// A run at 10 of length 3 takes typing at 13 only. A pure deletion has length 0, so typing at its
// own position joins it and turns it into a replacement.
bool CInsertTextAction::ExtendInsert(uint32_t position, uint32_t length) {
  if (position_ + length_ != position) return false;
  length_ += length;
  return true;
}

bool CInsertTextAction::MergeDelete(std::unique_ptr<CTextDocument>& snapshot, uint32_t position) {
  // Only a pure deletion that the new one lies directly before, as with repeated
  // backspace; a recorded range with links keeps its link positions to itself.
  if (!snapshot || !saved_ || length_ != 0 || saved_->HasLinkData()) return false;
  // With "d" deleted at 3, a Backspace that removes "c" at 2 fits, since 3 - 1 = 2, and the record
  // becomes "cd" at 2. The first test keeps the unsigned subtraction from wrapping.
  if (position_ < snapshot->Length() || position_ - snapshot->Length() != position) return false;
  if (!saved_->Prepend(*snapshot)) return false;
  // The new piece is in front, so its link positions stay relative to the start.
  if (snapshot->HasLinkData()) saved_->CopyLinkDataFrom(*snapshot);
  position_ = position;
  snapshot.reset();
  return true;
}

// Swaps saved_ with the text at position_, so a second call reverses the first. If 3 characters
// replaced 5, undoing puts the 5 back, sets length_ to 5 and keeps the 3 for redo.
bool CInsertTextAction::Undo(TextEditor& editor) {
  if (!editor.Select(position_, length_, true)) return false;
  std::unique_ptr<CTextDocument> taken = editor.Snapshot();
  if (saved_) {
    // The exchange is all or nothing: a refused insertion leaves the text and this
    // action as they were.
    if (!editor.InsertDocument(*saved_)) return false;
    length_ = saved_->Length();
    editor.Select(position_, length_, true);
  } else {
    // Unrecorded, because a recording here would change the list while it is applying this action.
    editor.DeleteSelection(false);
    length_ = 0;
  }
  saved_ = std::move(taken);
  return true;
}

// ---- CChangeAttributeAction ----

bool CChangeAttributeAction::Undo(TextEditor& editor) {
  // A format change recorded without a selection has no snapshot. Answering true lets the list
  // step past it instead of getting stuck.
  if (!saved_) {
    ReportInconsistency("UNDO auf Attributewechsel mit Laenge 0", kSourcePath, __LINE__);
    return true;
  }
  // Changing formats leaves the number of characters alone, so the snapshot's length also measures
  // the range in the text.
  if (!editor.Select(position_, saved_->Length(), true)) return false;
  std::unique_ptr<CTextDocument> taken = editor.Snapshot();
  if (!editor.InsertDocument(*saved_)) return false;
  saved_ = std::move(taken);
  return true;
}

// ---- CUndoList ----

CUndoList::CUndoList(uint16_t maximum, TextEditor& editor) : editor_(editor), maximum_(maximum) {}

CUndoList::~CUndoList() { Clear(); }

void CUndoList::Clear() {
  while (newest_) {
    CTextAction* older = newest_->older_;
    delete newest_;
    newest_ = older;
  }
  oldest_ = current_ = nullptr;
  count_ = 0;
}

// Frees from the newest end back to current_. When current_ is null the whole chain goes, and
// oldest_ must be cleared with it.
void CUndoList::DropRedo() {
  while (newest_ && newest_ != current_) {
    CTextAction* older = newest_->older_;
    delete newest_;
    --count_;
    newest_ = older;
    if (newest_) newest_->newer_ = nullptr;
  }
  if (!newest_) oldest_ = nullptr;
}

void CUndoList::Push(std::unique_ptr<CTextAction> action) {
  if (!action) return;
  DropRedo();
  CTextAction* a = action.release();
  a->older_ = newest_;
  a->newer_ = nullptr;
  if (newest_) newest_->newer_ = a;
  newest_ = current_ = a;
  if (!oldest_) oldest_ = a;
  ++count_;
  ++pushed_;
  // With a maximum of 10, the eleventh action pushes out the first. With a maximum of 0 the new
  // action itself goes, which is why newest_ and current_ are checked too.
  while (count_ > maximum_ && oldest_) {
    CTextAction* gone = oldest_;
    oldest_ = gone->newer_;
    if (oldest_) oldest_->older_ = nullptr;
    if (newest_ == gone) newest_ = nullptr;
    if (current_ == gone) current_ = nullptr;
    delete gone;
    --count_;
  }
}

void CUndoList::RecordInsert(uint32_t length) {
  const uint32_t position = editor_.SelectionStart();
  std::unique_ptr<CTextDocument> replaced = editor_.Snapshot();
  if (count_ > 0 && !replaced && current_ && current_->ExtendInsert(position, length)) {
    // The undone actions hold positions in a text without this typing, so they can't be redone
    // after it.
    DropRedo();
    return;
  }
  Push(std::make_unique<CInsertTextAction>(position, length, std::move(replaced)));
}

void CUndoList::RecordDelete() {
  const uint32_t position = editor_.SelectionStart();
  std::unique_ptr<CTextDocument> deleted = editor_.Snapshot();
  // A refused merge leaves the snapshot in `deleted`, ready for the action pushed below.
  if (count_ > 0 && current_ && current_->MergeDelete(deleted, position)) {
    DropRedo();
    return;
  }
  Push(std::make_unique<CInsertTextAction>(position, 0, std::move(deleted)));
}

void CUndoList::RecordAttributeChange() {
  Push(std::make_unique<CChangeAttributeAction>(editor_.SelectionStart(), editor_.Snapshot()));
}

bool CUndoList::Undo() {
  if (!current_ || !current_->Undo(editor_)) return false;
  current_ = current_->older_;
  return true;
}

bool CUndoList::Redo() {
  if (current_ && current_ == newest_) return false;
  // After everything was undone there is no current action, and redo starts again at the oldest.
  CTextAction* next = current_ ? current_->newer_ : oldest_;
  if (!next || !next->Redo(editor_)) return false;
  current_ = next;
  return true;
}

}  // namespace zh
