// The undo records of an editor's text. Typing, deleting and format changes are kept
// as actions that hold a snapshot of the text they replaced; undoing and redoing an
// action is one and the same exchange of that snapshot with the text at its place.
#pragma once

#include <cstdint>
#include <memory>

#include "text/document/text_document.h"

namespace zh {

class TextEditor;

class CTextAction {
 public:
  CTextAction(uint32_t position, std::unique_ptr<CTextDocument> saved);
  virtual ~CTextAction();
  CTextAction(const CTextAction&) = delete;
  CTextAction& operator=(const CTextAction&) = delete;

  // Each answers false, changing nothing, when the editor refuses the exchange.
  virtual bool Undo(TextEditor&) { return true; }
  virtual bool Redo(TextEditor&) { return true; }
  // Takes the snapshot of a deletion just before this one; on false the snapshot
  // stays with the caller.
  virtual bool MergeDelete(std::unique_ptr<CTextDocument>& snapshot, uint32_t position);
  // Takes typing that goes on at the end of this action's run.
  virtual bool ExtendInsert(uint32_t position, uint32_t length);

  uint32_t Position() const { return position_; }
  const CTextDocument* Saved() const { return saved_.get(); }

 protected:
  friend class CUndoList;
  CTextAction* newer_ = nullptr;
  CTextAction* older_ = nullptr;
  uint32_t position_;
  std::unique_ptr<CTextDocument> saved_;
};

// Characters put into the text (length, 0 for a pure deletion) in place of the saved
// snapshot (null when nothing was replaced).
class CInsertTextAction final : public CTextAction {
 public:
  CInsertTextAction(uint32_t position, uint32_t length, std::unique_ptr<CTextDocument> saved);

  bool Undo(TextEditor& editor) override;
  bool Redo(TextEditor& editor) override { return Undo(editor); }
  bool MergeDelete(std::unique_ptr<CTextDocument>& snapshot, uint32_t position) override;
  bool ExtendInsert(uint32_t position, uint32_t length) override;

  uint32_t Length() const { return length_; }

 private:
  uint32_t length_;
};

// A format change of a range; the snapshot holds the range as it was.
class CChangeAttributeAction final : public CTextAction {
 public:
  using CTextAction::CTextAction;

  bool Undo(TextEditor& editor) override;
  bool Redo(TextEditor& editor) override { return Undo(editor); }
};

class CUndoList {
 public:
  CUndoList(uint16_t maximum, TextEditor& editor);
  ~CUndoList();
  CUndoList(const CUndoList&) = delete;
  CUndoList& operator=(const CUndoList&) = delete;

  void Clear();
  // Deletes the actions that could be redone.
  void DropRedo();
  // Links the action in as the newest and current one; beyond the maximum the oldest
  // action goes.
  void Push(std::unique_ptr<CTextAction> action);

  // After `length` characters were typed at the caret in place of the selection.
  // Called before the selection goes, so that its snapshot can be taken.
  void RecordInsert(uint32_t length);
  // Before the selection is deleted.
  void RecordDelete();
  // Before the format of the selection changes.
  void RecordAttributeChange();

  // Each answers whether an action was applied.
  bool Undo();
  bool Redo();

  uint16_t Count() const { return count_; }
  uint16_t Maximum() const { return maximum_; }
  const CTextAction* Oldest() const { return oldest_; }
  const CTextAction* Current() const { return current_; }
  const CTextAction* Newest() const { return newest_; }
  // Actions pushed since the list was made; a recording that merged into the current
  // action pushes none.
  uint64_t Pushed() const { return pushed_; }

 private:
  TextEditor& editor_;
  CTextAction* oldest_ = nullptr;
  CTextAction* current_ = nullptr;
  CTextAction* newest_ = nullptr;
  uint16_t maximum_;
  uint16_t count_ = 0;
  uint64_t pushed_ = 0;
};

}  // namespace zh
