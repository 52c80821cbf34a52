/*
 * Edits the text annotations of one move, or of the game's start, in eight language slots.
 * RunAnnotationCommand finds the place through PrepareAnnotation, copies the annotation set, loads
 * its texts into an AnnotationTexts and hands that to the edit callback. Only when the callback
 * returns true do the texts go into the copy and the copy into the game. The remembered language
 * index is the caller's and is updated on success alone.
 */
#include "app/annotation_texts.h"

#include <algorithm>

#include "shell/message_ids.h"
#include "database/game/annotation_set.h"
#include "database/game/game_body.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "database/game/move_tree.h"

namespace zh {

namespace {

// The key matters for kind 32 only; a kind other than 130 and 32 is read as the text after the
// move, and SetTextOf falls back the same way.
const std::string& TextOf(const AnnotationSet& set, int kind, int key, int slot) {
  switch (kind) {
    case kTextBeforeKind:
      return set.GetTextBefore(slot);
    case kKeyedTextKind:
      return set.GetText32(key, slot);
    default:
      return set.GetTextAfter(slot);
  }
}

void SetTextOf(AnnotationSet& set, int kind, int key, int slot, const std::string& text) {
  switch (kind) {
    case kTextBeforeKind:
      set.SetTextBefore(text, 0, slot);
      break;
    case kKeyedTextKind:
      set.SetText32(text, key, slot);
      break;
    default:
      set.SetTextAfter(text, 0, slot);
      break;
  }
}

}  // namespace

int AnnotationTexts::SlotOf(int languageIndex) {
  // The remainder of a negative number is negative in C++, so -1 gives -1 and then 7, while 10
  // gives 2.
  const int r = languageIndex % kSlots;
  return r < 0 ? r + kSlots : r;
}

void AnnotationTexts::LoadTexts(const AnnotationSet& set, int kind, int key, int rememberedIndex) {
  for (int slot = 0; slot < kSlots; ++slot) texts_[static_cast<size_t>(slot)] = TextOf(set, kind, key, slot);
  current_ = SlotOf(rememberedIndex);
}

void AnnotationTexts::SelectLanguage(int index) {
  if (index >= 0 && index < kSlots && HasText(index)) {
    current_ = index;
    return;
  }
  // Reached for an index outside 0..7 or an empty slot. With no text at all the loop ends without
  // a change, so the slot set by LoadTexts stays current.
  for (int slot = 0; slot < kSlots; ++slot) {
    if (HasText(slot)) {
      current_ = slot;
      return;
    }
  }
}

void AnnotationTexts::StoreTexts(AnnotationSet& set, int kind, int key) const {
  for (int slot = 0; slot < kSlots; ++slot) SetTextOf(set, kind, key, slot, texts_[static_cast<size_t>(slot)]);
}

std::pair<int, int> PlaceOnScreen(std::pair<int, int> point, std::pair<int, int> size, int mode,
                                  std::pair<int, int> screen) {
  if (mode != 3) return point;
  const int x = std::max(0, std::min(point.first, screen.first - size.first));
  // The outer max wins when the window is larger than the screen. With height 300 on a screen of
  // 1000, y 900 becomes 700; with height 1200 the min gives -200 and the result is 0.
  const int y = std::max(0, std::min(point.second, screen.second - size.second));
  return {x, y};
}

AnnotationRequest PrepareAnnotation(const GameCursor& cursor, int kind) {
  AnnotationRequest r;
  r.ply = cursor.Ply() - 1;
  // Before the first move there is no move to stand in front of, so a text before becomes a text
  // after. Kind 32 keeps its kind here.
  r.kind = r.ply < 0 && kind == kTextBeforeKind ? kTextAfterKind : kind;
  r.titleId = r.ply < 0 ? msg::M_ANNO_GAME_START : r.kind == kTextAfterKind ? msg::M_ANNO_AFTER : msg::M_ANNO_BEFORE;
  return r;
}

bool RunAnnotationCommand(GameCursor& cursor, int kind, int key, int& rememberedIndex,
                          const std::function<bool(const AnnotationRequest&, AnnotationTexts&)>& edit) {
  const AnnotationRequest request = PrepareAnnotation(cursor, kind);
  GameMove* move = request.ply >= 0 ? const_cast<GameMove*>(cursor.GetMove(request.ply)) : nullptr;
  TQGame* game = cursor.Game();
  if ((request.ply >= 0 && (move == nullptr || move->IsEmpty())) || game == nullptr) return false;
  const AnnotationSet* existing = move != nullptr ? move->annotations : game->body.GameAnnotations();
  // The dialog edits a copy; a move without a set gets one only when OK stores text.
  AnnotationSet edited = existing != nullptr ? *existing : AnnotationSet();
  AnnotationTexts texts;
  texts.LoadTexts(edited, request.kind, key, rememberedIndex);
  // The raw index is passed on: a remembered 10 makes slot 2 current in LoadTexts, but here it is
  // out of range and the first slot with text wins, slot 2 staying only when all are empty.
  texts.SelectLanguage(rememberedIndex);
  if (!edit || !edit(request, texts)) return false;
  texts.StoreTexts(edited, request.kind, key);
  // OK with nothing written where no set existed counts as success, yet creates no empty set in
  // the game.
  if (existing == nullptr && edited.IsEmpty()) {
    rememberedIndex = texts.GetLanguage();
    return true;
  }
  // These getters are called only now, after OK, so a cancelled dialog leaves the move or game as
  // it was.
  AnnotationSet* target = move != nullptr ? GetAnnotations(*move) : game->body.GetGameAnnotations();
  if (target == nullptr) return false;
  *target = edited;
  rememberedIndex = texts.GetLanguage();
  return true;
}

}  // namespace zh
