/*
 * Turns clip-space triangles into pixels. Edges are clipped in depth, mapped to the screen,
 * clipped to the viewport and rounded into segments; solid triangles are filled row by row
 * instead, without depth clipping.
 */
#include "dx7/raster.h"

#include <algorithm>
#include <cmath>

namespace dx7 {

bool LineSegment(const ScreenMap& vp, const Target& t, Vec4 a, Vec4 b, uint32_t pixel,
                 Target::Segment& out) {
  if (!ClipDepth(a, b)) return false;
  float ax, ay, bx, by;
  vp.ToScreen(a, ax, ay);
  vp.ToScreen(b, bx, by);
  if (!ClipToViewport(vp, ax, ay, bx, by)) return false;
  out = t.Round(ax, ay, bx, by, pixel);
  return true;
}

void EmitLine(const ScreenMap& vp, const Target& t, Vec4 a, Vec4 b, uint32_t pixel,
              SegmentBatch& out) {
  Target::Segment s;
  if (LineSegment(vp, t, a, b, pixel, s)) out.Add(s);
}

void FillTriangle(const ScreenMap& vp, Target& t, const Vec4 clip[3], uint32_t pixel) {
  float sx[3], sy[3];
  for (int k = 0; k < 3; ++k) vp.ToScreen(clip[k], sx[k], sy[k]);
  // A top at 2.3 gives ceil(1.8) = 2, the first row whose centre, 2.5, lies below it.
  const int32_t ya =
      std::max(vp.y0, static_cast<int32_t>(std::ceil(std::min({sy[0], sy[1], sy[2]}) - 0.5f)));
  const int32_t yb =
      std::min(vp.y1 - 1, static_cast<int32_t>(std::floor(std::max({sy[0], sy[1], sy[2]}) - 0.5f)));
  for (int32_t y = ya; y <= yb; ++y) {
    const float cy = static_cast<float>(y) + 0.5f;
    float xl = 1e30f, xr = -1e30f;
    for (int e = 0; e < 3; ++e) {
      const int f = (e + 1) % 3;
      // An edge includes its upper end but not its lower one, so a row centre exactly on a side
      // corner meets one edge there, not two. Level edges never pass, which keeps the division
      // below from being by zero.
      if ((sy[e] <= cy && sy[f] > cy) || (sy[f] <= cy && sy[e] > cy)) {
        const float xx = sx[e] + (cy - sy[e]) * (sx[f] - sx[e]) / (sy[f] - sy[e]);
        xl = std::min(xl, xx), xr = std::max(xr, xx);
      }
    }
    const int32_t xa = std::max(vp.x0, static_cast<int32_t>(std::ceil(xl - 0.5f)));
    const int32_t xb = std::min(vp.x1 - 1, static_cast<int32_t>(std::floor(xr - 0.5f)));
    for (int32_t x = xa; x <= xb; ++x) t.Plot(x, y, pixel);
  }
}

}  // namespace dx7
