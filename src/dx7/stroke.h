#pragma once
// A line's pixels on an image: a target's own, or the window it is presented on. Inline, so
// that each caller's loop over its lines keeps the stroke in it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "dx7/damage.h"
#include "platform/api/image.h"

namespace dx7 {
namespace stroke {

inline size_t PitchOf(const plat::Image& img) {
  return static_cast<size_t>(img.view ? img.pitch : img.width);
}

// The loops step pointers rather than work out each pixel's place from its row and column:
// stroking lines is most of a saver pass.
template <int kDx>  // one pixel a column, the column stepping by kDx
void Columns(uint32_t* p, size_t pitch, int64_t fy, int64_t step, int32_t count, uint32_t pixel) {
#pragma GCC unroll 4
  for (int32_t i = 0; i < count; ++i, p += kDx, fy += step) {
    p[static_cast<size_t>(fy >> 16) * pitch] = pixel;
  }
}

// One pixel a row, the row pointer stepping by `pitch` (negative going up).
inline void Rows(uint32_t* row, ptrdiff_t pitch, int64_t fx, int64_t step, int32_t count,
                 uint32_t pixel) {
#pragma GCC unroll 4
  for (int32_t i = 0; i < count; ++i, row += pitch, fx += step) row[fx >> 16] = pixel;
}

}  // namespace stroke

// The pixels alone; what they damage is the caller's to record.
inline void Stroke(plat::Image& img, const Segment& seg) {
  // Stepping is 16.16 fixed point along the minor axis.
  const int32_t x0 = seg.x0, y0 = seg.y0, x1 = seg.x1, y1 = seg.y1;
  const int32_t dx = x1 - x0, dy = y1 - y0;
  const int32_t n = std::max(std::abs(dx), std::abs(dy));
  const size_t pitch = stroke::PitchOf(img);
  if (std::abs(dx) >= std::abs(dy)) {
    const int64_t step = n ? (int64_t{dy} << 16) / n : 0;
    const int64_t fy = (int64_t{y0} << 16) + 0x8000;
    uint32_t* p = img.Row(0) + x0;
    if (dx > 0)
      stroke::Columns<1>(p, pitch, fy, step, n + 1, seg.pixel);
    else
      stroke::Columns<-1>(p, pitch, fy, step, n + 1, seg.pixel);
  } else {
    const int64_t step = (int64_t{dx} << 16) / n;
    const auto rowPitch = static_cast<ptrdiff_t>(pitch);
    stroke::Rows(img.Row(y0), dy > 0 ? rowPitch : -rowPitch, (int64_t{x0} << 16) + 0x8000, step,
                 n + 1, seg.pixel);
  }
}

}  // namespace dx7
