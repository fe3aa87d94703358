/*
 * Cuts a window's rectangle into one part per monitor: the monitors are ordered, clipped to the
 * window, and parts lying within another are dropped.
 */
#include "platform/sdl/layout.h"

#include <algorithm>

namespace sdl {
namespace {

bool Inside(const plat::Rect& a, const plat::Rect& b) {
  return a.left >= b.left && a.top >= b.top && a.right <= b.right && a.bottom <= b.bottom;
}

}  // namespace

std::vector<plat::Rect> MonitorParts(const std::vector<Monitor>& monitors,
                                     const plat::Rect& window) {
  std::vector<const Monitor*> order;
  for (const Monitor& m : monitors) order.push_back(&m);
  // The order also settles ties below: of two equal parts, the primary monitor's is the one kept.
  std::stable_partition(order.begin(), order.end(), [](const Monitor* m) { return m->primary; });
  std::vector<plat::Rect> clipped;
  for (const Monitor* m : order) {
    const plat::Rect r = plat::Intersect(m->area, window);
    if (!plat::Empty(r)) clipped.push_back(r);
  }
  std::vector<plat::Rect> parts;
  for (size_t i = 0; i < clipped.size(); ++i) {
    bool covered = false;
    // Parts already dropped are compared too, which changes nothing: whatever contains them
    // contains this one as well. With 1920x1080 and 1280x720 both at 0,0, only the larger stays.
    for (size_t j = 0; j < clipped.size() && !covered; ++j) {
      if (j == i || !Inside(clipped[i], clipped[j])) continue;
      // Of two equal parts the first one stays.
      covered = !(clipped[i] == clipped[j]) || j < i;
    }
    if (!covered) parts.push_back(clipped[i]);
  }
  if (parts.size() < 2) parts.clear();
  return parts;
}

}  // namespace sdl
