// The settings of the blunder check as its dialog shows and edits them: the side
// buttons, a time-or-depth choice that shows one of the two fields, the threshold,
// the way the engine's line is written, and the rules that tie the check boxes
// together while the user edits them.
#pragma once

#include <array>
#include <cstdint>

namespace zh {

class BlunderCheckParams;

class BlunderDialogModel {
 public:
  // The "Side" values of the four radio buttons ("white", "black", "the winner's
  // moves", "both sides"), in their order; the ply mask reads each as its own side's
  // moves.
  static constexpr std::array<int16_t, 4> kSideValues = {0, 1, 32, 2};

  // "Replace" can be edited only for a selection of the database window.
  BlunderDialogModel(const BlunderCheckParams& params, bool fromDatabase);

  // OK: the values back into the settings. With neither "Mainline" nor "Variations"
  // the main line is checked.
  void WriteBack(BlunderCheckParams& params) const;

  // The editing rules: "EraseAnnos" and "Variations" exclude each other; unchecking
  // "Variations" checks "Mainline" and unchecking "Mainline" checks "Variations".
  void SetEraseAnnos(bool on);
  void SetVariations(bool on);
  void SetMainline(bool on);

  bool EraseAnnos() const { return eraseAnnos_; }
  bool Variations() const { return variations_; }
  bool Mainline() const { return mainline_; }

  // The time choice shows the "Time" field, the depth choice the "PlyDepth" field.
  bool ShowsTime() const { return !byDepth; }
  bool ShowsDepth() const { return byDepth; }

  // The checked side button (index into kSideValues), -1 for none.
  int sideChecked = -1;
  bool byDepth = false;
  int32_t time = 10;
  int32_t plyDepth = 7;
  int32_t thresh = 60;
  // The engine's line as a comment (true) or as a variation.
  bool text = false;
  bool writeFullVar = true;
  bool training = false;
  bool replace = true;
  bool replaceEnabled = false;

 private:
  bool eraseAnnos_ = false;
  bool variations_ = true;
  bool mainline_ = true;
};

}  // namespace zh
