/*
 * Keeps two column ranges per row as drawing goes on: Fill updates both and tells its caller which
 * columns to write, while InkLine only widens the ink. A range may be too wide but must not be too
 * narrow, or a copy would miss pixels. Rows index the vectors unchecked, so Reset must have sized
 * them first.
 */
#include "dx7/damage.h"

#include <cmath>
#include <cstdlib>

namespace dx7 {

Span Damage::Fill(int32_t y, int32_t left, int32_t right, uint32_t pixel, bool tracking) {
  Span& ink = ink_[static_cast<size_t>(y)];
  Span& cleared = cleared_[static_cast<size_t>(y)];
  if (pixel == 0 && tracking) {
    // Only what may hold ink needs clearing; the rest is black already.
    const int32_t a = std::max(ink.x0, left), b = std::min(ink.x1, right);
    Span write;
    if (a < b) {
      write = Span{a, b};
      cleared.Add(a, b);
    }
    // One span cannot hold a hole, so a fill strictly inside leaves the ink as it was. With ink 10
    // to 50, a black fill of 0 to 20 writes 10 to 20 and leaves ink 20 to 50.
    if (left <= ink.x0 && right >= ink.x1)
      ink = Span{};
    else if (left <= ink.x0 && right > ink.x0)
      ink.x0 = right;
    else if (right >= ink.x1 && left < ink.x1)
      ink.x1 = left;
    return write;
  }
  cleared.Add(left, right);
  if (pixel != 0)
    ink.Add(left, right);
  else if (left <= ink.x0 && right >= ink.x1)
    ink = Span{};
  return Span{left, right};
}

void Damage::InkLine(const Segment& seg) {
  const int32_t x0 = seg.x0, y0 = seg.y0, x1 = seg.x1, y1 = seg.y1;
  const int32_t dx = x1 - x0, dy = y1 - y0;
  if (std::abs(dx) >= std::abs(dy)) {
    const int32_t lo = std::min(x0, x1), hi = std::max(x0, x1);
    if (dy == 0) {
      ink_[static_cast<size_t>(y0)].Add(lo, hi + 1);
    } else {
      const double perRow = static_cast<double>(dx) / dy;
      for (int32_t r = std::min(y0, y1); r <= std::max(y0, y1); ++r) {
        // Where the line crosses half a row above and below r. From (0,0) to (9,3), row 1 gives
        // 1.5 and 4.5, widened to columns 0 to 6.
        const double xa = x0 + (r - y0 - 0.5) * perRow, xb = x0 + (r - y0 + 0.5) * perRow;
        const int32_t a = std::max(lo, static_cast<int32_t>(std::floor(std::min(xa, xb))) - 1);
        const int32_t b = std::min(hi, static_cast<int32_t>(std::ceil(std::max(xa, xb))) + 1);
        ink_[static_cast<size_t>(r)].Add(a, b + 1);
      }
    }
  } else {
    const int32_t n = std::abs(dy);
    const int64_t step = (int64_t{dx} << 16) / n;
    // 16.16 fixed point: the added half makes the shift round to the nearest column. The division
    // by n is defined, since |dy| exceeds |dx| here.
    int64_t fx = (int64_t{x0} << 16) + 0x8000;
    const int32_t sy = dy > 0 ? 1 : -1;
    int32_t y = y0;
    for (int32_t i = 0; i <= n; ++i, y += sy, fx += step) {
      const auto x = static_cast<int32_t>(fx >> 16);
      ink_[static_cast<size_t>(y)].Add(x, x + 1);
    }
  }
}

void Damage::ForgetCleared() {
  std::fill(cleared_.begin(), cleared_.end(), Span{});
}

void Damage::ClearAll(int32_t width) {
  for (Span& s : cleared_) s = Span{0, width};
}

void Damage::InkAll(int32_t width) {
  for (Span& s : ink_) s = Span{0, width};
}

}  // namespace dx7
