#pragma once
// Clipping of the wire: against the near and far planes in clip space, then against the
// viewport's pixel area on the screen.
#include <cstdint>

#include "dx7/maths.h"
#include "dx7/types.h"

namespace dx7 {

// Clips the segment a-b (clip space) against 0 <= z <= w; false when nothing is left.
bool ClipDepth(Vec4& a, Vec4& b);

// The viewport as the pipeline uses it: clip space to screen pixels, and its pixel bounds.
struct ScreenMap {
  explicit ScreenMap(const D3DVIEWPORT7& vp);
  void ToScreen(const Vec4& p, float& sx, float& sy) const {
    sx = X + (1 + p.x / p.w) * W / 2;
    sy = Y + (1 - p.y / p.w) * H / 2;
  }
  float X, Y, W, H;
  int32_t x0, y0, x1, y1;  // the viewport's pixels: x0 <= x < x1, y0 <= y < y1
};

// Clips the screen segment (ax, ay)-(bx, by) to the viewport (Liang-Barsky); false when it
// misses. An end at v is drawn at pixel floor(v + 0.5), so the far sides are bounded at
// x1 - 0.5 and y1 - 0.5: a clipped end there can round one past the last pixel only when it
// lies exactly on that bound, which the target's clamp of rounded ends catches. The near sides
// are bounded at x0 and y0 themselves, which never round below the first pixel.
bool ClipToViewport(const ScreenMap& vp, float& ax, float& ay, float& bx, float& by);

}  // namespace dx7
