#pragma once
// A 32-bit drawing target that remembers, row by row, which columns may hold ink (non-black)
// and which changed since they were last copied out, so clears and copies touch only those.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "platform/api/image.h"
#include "platform/api/types.h"

namespace dx7 {

struct Span {
  int32_t x0 = INT32_MAX, x1 = INT32_MIN;  // half-open; empty when x0 >= x1
  bool Empty() const { return x0 >= x1; }
  void Add(int32_t a, int32_t b) {
    x0 = std::min(x0, a);
    x1 = std::max(x1, b);
  }
};

class Target {
 public:
  void Create(int32_t w, int32_t h);
  plat::Image& Pixels() { return image_; }
  const plat::Image& Pixels() const { return image_; }
  int32_t Width() const { return image_.width; }
  int32_t Height() const { return image_.height; }

  // r already clipped to the target. With tracking, a black fill clears only what may hold ink.
  void Fill(const plat::Rect& r, uint32_t pixel, bool tracking = true);
  void Plot(int32_t x, int32_t y, uint32_t pixel) {
    image_.Row(y)[x] = pixel;
    ink_[static_cast<size_t>(y)].Add(x, x + 1);
  }
  // A line between two pixel positions that both lie inside the target, both ends drawn. Its
  // pixels depend only on the rounded ends, so equal segments draw the same pixels.
  struct Segment {
    int32_t x0, y0, x1, y1;
    uint32_t pixel;
  };
  Segment Round(float ax, float ay, float bx, float by, uint32_t pixel) const;
  void Line(const Segment& s);
  void Line(float ax, float ay, float bx, float by, uint32_t pixel) {
    Line(Round(ax, ay, bx, by, pixel));
  }
  // What a copy-out must bring to the screen: the columns cleared since the last one (black in
  // the target unless inked again) and those that may hold ink.
  Span Cleared(int32_t y) const { return cleared_[static_cast<size_t>(y)]; }
  Span Ink(int32_t y) const { return ink_[static_cast<size_t>(y)]; }
  void ForgetDirty();
  void MarkAllDirty();

 private:
  plat::Image image_;
  std::vector<Span> ink_, cleared_;
};

}  // namespace dx7
