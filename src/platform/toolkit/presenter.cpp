/*
 * Waits out the pacer's due time on the backend's clock, before a paced frame or within the loop's
 * pause, and merges changed rectangles into bands.
 */
#include "platform/toolkit/presenter.h"

#include <algorithm>
#include <climits>

namespace toolkit {

void Presenter::AwaitFrame() {
  const uint64_t due = pacer_.TakeDue();
  if (due > clock_.Now()) clock_.SleepUntil(due);
}

void Presenter::Sleep(uint32_t ms) {
  const uint64_t now = clock_.Now();
  const uint64_t until = now + uint64_t{ms} * clock_.PerSecond() / 1000;
  clock_.SleepUntil(std::max(until, pacer_.TakeDue()));
}

void Presenter::Bands(const std::vector<plat::Rect>& rects, int32_t w, int32_t h,
                      std::vector<plat::Rect>& out) {
  out.clear();
  for (const plat::Rect& r : rects) {
    const int32_t x0 = std::max(r.left, 0), y0 = std::max(r.top, 0);
    const int32_t x1 = std::min(r.right, w), y1 = std::min(r.bottom, h);
    if (x0 >= x1 || y0 >= y1) continue;
    // With bands of 32 rows, rows 3 to 4 and 10 to 32 merge into 3 to 32: bottom is exclusive, so
    // 31 / 32 is still band 0. Just the last output is compared, so input order matters.
    if (!out.empty() && y1 - y0 < kBand && out.back().top / kBand == y0 / kBand &&
        (out.back().bottom - 1) / kBand == (y1 - 1) / kBand) {
      plat::Rect& b = out.back();
      b = {std::min(b.left, x0), std::min(b.top, y0), std::max(b.right, x1),
           std::max(b.bottom, y1)};
    } else {
      out.push_back({x0, y0, x1, y1});
    }
  }
}

}  // namespace toolkit
