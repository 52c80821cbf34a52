// A surface that a tree draws itself on for debugging: a font by face and size, text
// centred on a point and straight lines, in the surface's units.
#pragma once

#include <string>

namespace zh {

class TreeDrawing {
 public:
  virtual ~TreeDrawing() = default;
  virtual int Width() const = 0;
  virtual void SetFont(const std::string& face, int width, int height) = 0;
  virtual void DrawCentredText(int x, int y, const std::string& text) = 0;
  virtual void DrawLine(int x1, int y1, int x2, int y2) = 0;
};

}  // namespace zh
