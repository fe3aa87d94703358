/*
 * Trims line segments in two stages, overwriting their ends in place. ClipDepth works in clip
 * space and comes first, because ScreenMap then divides by w, which is not negative once 0 <= z <=
 * w holds. ClipToViewport trims the resulting screen segment.
 */
#include "dx7/clipping.h"

#include <algorithm>

namespace dx7 {

bool ClipDepth(Vec4& a, Vec4& b) {
  auto clipPlane = [&](float da, float db) {  // keeps d >= 0
    if (da < 0 && db < 0) return false;
    if (da < 0 || db < 0) {
      // The distances have opposite signs here, so the divisor is not zero. With da = -1 and db =
      // 3, t is 0.25: the cut lies a quarter of the way to b.
      const float t = da / (da - db);
      Vec4 p{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z),
             a.w + t * (b.w - a.w)};
      (da < 0 ? a : b) = p;
    }
    return true;
  };
  if (!clipPlane(a.z, b.z)) return false;
  // Reads the ends as the near plane left them.
  return clipPlane(a.w - a.z, b.w - b.z);
}

ScreenMap::ScreenMap(const D3DVIEWPORT7& vp)
    : X(static_cast<float>(vp.dwX)),
      Y(static_cast<float>(vp.dwY)),
      W(static_cast<float>(vp.dwWidth)),
      H(static_cast<float>(vp.dwHeight)),
      x0(vp.dwX),
      y0(vp.dwY),
      x1(vp.dwX + vp.dwWidth),
      y1(vp.dwY + vp.dwHeight) {}

bool ClipToViewport(const ScreenMap& vp, float& ax, float& ay, float& bx, float& by) {
  const float x0 = ax, y0 = ay;
  float t0 = 0, t1 = 1;
  const float ddx = bx - x0, ddy = by - y0;
  const float lo[2] = {static_cast<float>(vp.x0), static_cast<float>(vp.y0)};
  const float hi[2] = {static_cast<float>(vp.x1) - 0.5f, static_cast<float>(vp.y1) - 0.5f};
  if (ax >= lo[0] && ax <= hi[0] && bx >= lo[0] && bx <= hi[0] && ay >= lo[1] && ay <= hi[1] &&
      by >= lo[1] && by <= hi[1]) {
    // Both ends inside: the loop below would keep t0 = 0 and t1 = 1 exactly (each ratio is
    // at most 0 or at least 1, as rounding keeps order), so its result is worked out directly,
    // by the same expressions.
    ax = x0 + t0 * ddx, ay = y0 + t0 * ddy, bx = x0 + t1 * ddx, by = y0 + t1 * ddy;
    return true;
  }
  const float p0[2] = {x0, y0}, dd[2] = {ddx, ddy};
  for (int k = 0; k < 2; ++k) {
    for (int side = 0; side < 2; ++side) {
      // Negative p means the segment enters across this bound and may raise t0; positive p means
      // it leaves and may lower t1. From x = -10 to 10 with the bound at 0, p = -20 and q = -10,
      // so t0 becomes 0.5.
      const float p = side ? dd[k] : -dd[k];
      const float q = side ? hi[k] - p0[k] : p0[k] - lo[k];
      if (p == 0) {
        if (q < 0) return false;
      } else {
        const float r = q / p;
        if (p < 0)
          t0 = std::max(t0, r);
        else
          t1 = std::min(t1, r);
      }
    }
  }
  if (t0 > t1) return false;
  ax = x0 + t0 * ddx, ay = y0 + t0 * ddy, bx = x0 + t1 * ddx, by = y0 + t1 * ddy;
  return true;
}

}  // namespace dx7
