// The eight language slots of a move's text annotation as the annotation dialog edits
// them, and the game window's annotation command around the dialog.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace zh {

class AnnotationSet;
class GameCursor;

// Annotation kinds the dialog edits.
inline constexpr int kTextAfterKind = 2;
inline constexpr int kKeyedTextKind = 32;
inline constexpr int kTextBeforeKind = 130;

class AnnotationTexts {
 public:
  static constexpr int kSlots = 8;

  // The slot of a remembered language index: its remainder by 8 in 0..7.
  static int SlotOf(int languageIndex);

  // The texts of the kind (kind 32: also of the key) into the slots; the current slot
  // is the remembered index's.
  void LoadTexts(const AnnotationSet& set, int kind, int key, int rememberedIndex);
  // The slot of `index` when it holds text; else the first slot holding text; else
  // nothing changes. The chosen slot becomes current.
  void SelectLanguage(int index);
  // Every slot into the set; an empty slot removes its language's entry.
  void StoreTexts(AnnotationSet& set, int kind, int key) const;

  int GetLanguage() const { return current_; }
  void SetCurrent(int slot) { current_ = SlotOf(slot); }
  const std::string& Text(int slot) const { return texts_[static_cast<size_t>(SlotOf(slot))]; }
  void SetText(int slot, std::string text) { texts_[static_cast<size_t>(SlotOf(slot))] = std::move(text); }
  bool HasText(int slot) const { return !Text(slot).empty(); }

 private:
  std::array<std::string, kSlots> texts_;
  int current_ = 0;
};

// mode 3: the point moved left and up so that a window of the size ends inside the
// screen, never beyond its top left corner; other modes: the point as given.
std::pair<int, int> PlaceOnScreen(std::pair<int, int> point, std::pair<int, int> size, int mode,
                                  std::pair<int, int> screen);

// What the annotation command shows: the title's message id and the kind it edits.
struct AnnotationRequest {
  int ply = 0;          // the move's ply, -1 at the game's start
  int kind = kTextAfterKind;
  int titleId = 0;
};
AnnotationRequest PrepareAnnotation(const GameCursor& cursor, int kind);

// The command: the set of the move (or of the game's start; a new one when there is
// none), the dialog run by `edit` on the texts (true for OK), and on OK the set put
// back and `rememberedIndex` set to the dialog's slot. `edit` gets the request too.
bool RunAnnotationCommand(GameCursor& cursor, int kind, int key, int& rememberedIndex,
                          const std::function<bool(const AnnotationRequest&, AnnotationTexts&)>& edit);

}  // namespace zh
