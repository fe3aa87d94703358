#include "dx7/target.h"

#include <algorithm>
#include <cmath>

namespace dx7 {
void Target::Create(int32_t w, int32_t h) {
  image_ = plat::Image(w, h, 0);
  ink_.assign(static_cast<size_t>(h), Span{});
  cleared_.assign(static_cast<size_t>(h), Span{});
  MarkAllDirty();
}

void Target::Fill(const plat::Rect& r, uint32_t pixel, bool tracking) {
  for (int32_t y = r.top; y < r.bottom; ++y) {
    Span& ink = ink_[static_cast<size_t>(y)];
    Span& cleared = cleared_[static_cast<size_t>(y)];
    uint32_t* row = image_.Row(y);
    if (pixel == 0 && tracking) {
      // Only what may hold ink needs clearing; the rest is black already.
      const int32_t a = std::max(ink.x0, r.left), b = std::min(ink.x1, r.right);
      if (a < b) {
        std::fill(row + a, row + b, 0u);
        cleared.Add(a, b);
      }
      if (r.left <= ink.x0 && r.right >= ink.x1)
        ink = Span{};
      else if (r.left <= ink.x0 && r.right > ink.x0)
        ink.x0 = r.right;
      else if (r.right >= ink.x1 && r.left < ink.x1)
        ink.x1 = r.left;
    } else {
      std::fill(row + r.left, row + r.right, pixel);
      cleared.Add(r.left, r.right);
      if (pixel != 0)
        ink.Add(r.left, r.right);
      else if (r.left <= ink.x0 && r.right >= ink.x1)
        ink = Span{};
    }
  }
}

Target::Segment Target::Round(float ax, float ay, float bx, float by, uint32_t pixel) const {
  // Rounded ends, clamped once: every pixel between lies between them, so the loops need no
  // bounds checks.
  const int32_t maxX = image_.width - 1, maxY = image_.height - 1;
  auto px = [](float v) { return static_cast<int32_t>(std::floor(v + 0.5f)); };
  return {std::clamp(px(ax), 0, maxX), std::clamp(px(ay), 0, maxY), std::clamp(px(bx), 0, maxX),
          std::clamp(px(by), 0, maxY), pixel};
}

void Target::Line(const Segment& seg) {
  // Stepping is 16.16 fixed point along the minor axis.
  const int32_t x0 = seg.x0, y0 = seg.y0, x1 = seg.x1, y1 = seg.y1;
  const uint32_t pixel = seg.pixel;
  const int32_t dx = x1 - x0, dy = y1 - y0;
  const int32_t n = std::max(std::abs(dx), std::abs(dy));
  const size_t pitch = static_cast<size_t>(image_.width);
  uint32_t* base = image_.pixels.data();
  if (n == 0) {
    Plot(x0, y0, pixel);
    return;
  }
  if (std::abs(dx) >= std::abs(dy)) {
    // One pixel per column, stored without branches; the rows' ink is then bounded from the
    // line's equation, a pixel or two wider than drawn, which only costs a little more copying.
    const int64_t step = (int64_t{dy} << 16) / n;
    int64_t fy = (int64_t{y0} << 16) + 0x8000;
    const int32_t sx = dx > 0 ? 1 : -1;
    int32_t x = x0;
    for (int32_t i = 0; i <= n; ++i, x += sx, fy += step) {
      base[static_cast<size_t>(fy >> 16) * pitch + static_cast<size_t>(x)] = pixel;
    }
    const int32_t lo = std::min(x0, x1), hi = std::max(x0, x1);
    if (dy == 0) {
      ink_[static_cast<size_t>(y0)].Add(lo, hi + 1);
    } else {
      const double perRow = static_cast<double>(dx) / dy;
      for (int32_t r = std::min(y0, y1); r <= std::max(y0, y1); ++r) {
        const double xa = x0 + (r - y0 - 0.5) * perRow, xb = x0 + (r - y0 + 0.5) * perRow;
        const int32_t a = std::max(lo, static_cast<int32_t>(std::floor(std::min(xa, xb))) - 1);
        const int32_t b = std::min(hi, static_cast<int32_t>(std::ceil(std::max(xa, xb))) + 1);
        ink_[static_cast<size_t>(r)].Add(a, b + 1);
      }
    }
  } else {
    const int64_t step = (int64_t{dx} << 16) / n;
    int64_t fx = (int64_t{x0} << 16) + 0x8000;
    const int32_t sy = dy > 0 ? 1 : -1;
    int32_t y = y0;
    for (int32_t i = 0; i <= n; ++i, y += sy, fx += step) {
      const int32_t x = static_cast<int32_t>(fx >> 16);
      base[static_cast<size_t>(y) * pitch + static_cast<size_t>(x)] = pixel;
      ink_[static_cast<size_t>(y)].Add(x, x + 1);
    }
  }
}

void Target::ForgetDirty() {
  std::fill(cleared_.begin(), cleared_.end(), Span{});
}

void Target::MarkAllDirty() {
  for (Span& s : cleared_) s = Span{0, image_.width};
}

}  // namespace dx7
