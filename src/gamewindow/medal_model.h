// The medal dialog's value: sixteen boxes, box i + 1 standing for medal bit i. The
// dialog edits a copy and hands it back only on OK.
#pragma once

#include <cstdint>

namespace zh {

class MedalModel {
 public:
  static constexpr int kBoxes = 16;

  explicit MedalModel(uint16_t value = 0) : value_(value) {}

  uint16_t Value() const { return value_; }
  // Box 1..16.
  bool IsChecked(int box) const { return box >= 1 && box <= kBoxes && ((value_ >> (box - 1)) & 1); }
  void SetBox(int box, bool checked);
  void Clear() { value_ = 0; }

 private:
  uint16_t value_;
};

}  // namespace zh
