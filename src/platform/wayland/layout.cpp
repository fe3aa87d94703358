/*
 * Builds sorted, disjoint spans for each axis once, in the constructor; placing a rectangle then
 * sums span lengths up to its edges.
 */
#include "platform/wayland/layout.h"

#include <algorithm>
#include <climits>

namespace wl {

PicturePlane::PicturePlane(const std::vector<plat::Rect>& outputs) {
  for (const plat::Rect& r : outputs) {
    if (r.right <= r.left || r.bottom <= r.top) continue;
    x_.emplace_back(r.left, r.right);
    y_.emplace_back(r.top, r.bottom);
  }
  Merge(x_);
  Merge(y_);
}

// Once sorted by start, a span can only touch or overlap the last merged one.
void PicturePlane::Merge(Spans& spans) {
  std::sort(spans.begin(), spans.end());
  Spans merged;
  for (const auto& s : spans) {
    if (!merged.empty() && s.first <= merged.back().second)
      merged.back().second = std::max(merged.back().second, s.second);
    else
      merged.push_back(s);
  }
  spans = std::move(merged);
}

// With spans {0,100} and {150,250}, 170 maps to 100 + 20 = 120, and 130, in the gap, to 100.
int32_t PicturePlane::Map(const Spans& spans, int32_t v) {
  int64_t at = 0;
  for (const auto& [a, b] : spans) {
    if (v <= b) {
      at += std::max<int64_t>(0, int64_t{v} - a);
      break;
    }
    at += int64_t{b} - a;
  }
  // Summed lengths can exceed INT32_MAX, so the total is capped, not wrapped.
  return static_cast<int32_t>(std::min<int64_t>(at, INT32_MAX));
}

plat::Rect PicturePlane::Bounds() const {
  return {0, 0, x_.empty() ? 0 : Map(x_, x_.back().second),
          y_.empty() ? 0 : Map(y_, y_.back().second)};
}

plat::Rect PicturePlane::Place(const plat::Rect& output) const {
  return {Map(x_, output.left), Map(y_, output.top), Map(x_, output.right), Map(y_, output.bottom)};
}

}  // namespace wl
