// The values of the analysis dialog: filled from the analysis settings, edited by
// the dialog's controls, written back on OK. The dialog window only binds its
// controls to this model.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace zh {

class AnalysisParams;

class AnalysisDialogModel {
 public:
  // The "Sides" values of the five radio buttons ("white", "black", "both", "the
  // loser's", "the winner's"), in their order; the ply mask reads each as its own
  // side's moves.
  static constexpr std::array<int16_t, 5> kSidesValues = {0, 1, 2, 16, 32};
  static constexpr int16_t kMinThreshold = 3;

  // Fill: from the database window (the start move hidden, "Replace" editable) or
  // from the game window (the reverse).
  AnalysisDialogModel(const AnalysisParams& params, bool fromDatabase);

  // OK: the values back into the settings.
  void WriteBack(AnalysisParams& params) const;
  // The browse button: a file dialog for a database; a chosen file becomes the path,
  // "Reference" enabled and checked. False when nothing was chosen.
  bool BrowseReference();
  // A path chosen for the reference database.
  void ChooseReference(const std::string& path);

  // The check boxes.
  bool verbose = true;
  bool graphical = true;
  bool training = false;
  bool reference = false;
  bool referenceEnabled = true;
  // The checked "Sides" radio button (index into kSidesValues), -1 for none.
  int sidesChecked = -1;
  // The numeric fields.
  int32_t plyDepth = 30;
  int32_t threshold = 30;
  int32_t startMove = 999;
  bool startMoveVisible = true;
  bool startMoveLabelEnabled = true;
  // "Replace" on (its first radio button) or off, and whether both can be used.
  bool replace = false;
  bool replaceEnabled = false;
  std::string referencePath;

 private:
  bool fromDatabase_;
};

}  // namespace zh
