#pragma once
// What a framebuffer records as it is drawn on, so that a copy-out brings only what changed:
// per row, the columns cleared since the last copy (black unless inked again) and the columns
// that may hold ink (non-black).
#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

namespace dx7 {

struct Span {
  int32_t x0 = INT32_MAX, x1 = INT32_MIN;  // half-open; empty when x0 >= x1
  bool Empty() const { return x0 >= x1; }
  void Add(int32_t a, int32_t b) {
    x0 = std::min(x0, a);
    x1 = std::max(x1, b);
  }
};

// A line between two pixel positions, both ends drawn.
struct Segment {
  int32_t x0, y0, x1, y1;
  uint32_t pixel;
};

class Damage {
 public:
  void Reset(int32_t height) {
    ink_.assign(static_cast<size_t>(height), Span{});
    cleared_.assign(static_cast<size_t>(height), Span{});
  }
  Span Cleared(int32_t y) const { return cleared_[static_cast<size_t>(y)]; }
  Span Ink(int32_t y) const { return ink_[static_cast<size_t>(y)]; }
  void Ink(int32_t y, int32_t a, int32_t b) { ink_[static_cast<size_t>(y)].Add(a, b); }
  // Row y filled from left to right (half-open) with pixel; with tracking, a black fill clears
  // only what may hold ink. Returns the columns to write, empty when none.
  Span Fill(int32_t y, int32_t left, int32_t right, uint32_t pixel, bool tracking);
  // The columns a line may ink, bounded from its equation a pixel or two wider than drawn,
  // which only costs a little more copying.
  void InkLine(const Segment& s);
  void ForgetCleared();          // copied out: nothing cleared is pending
  void ClearAll(int32_t width);  // every column of every row is to be copied
  void InkAll(int32_t width);    // every column may hold ink

 private:
  std::vector<Span> ink_, cleared_;
};

}  // namespace dx7
