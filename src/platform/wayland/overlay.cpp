// What is drawn over the window's picture (the locker's prompt): painted onto each slot just
// before it is shown, what it covered kept beside, and put back before the slot is drawn on
// again, so that the DirectDraw layer, which erases only what it drew itself, finds the slot as
// it left it. The compositor is told of the overlay's box now and of where it was on the buffer
// shown before.
#include <algorithm>

#include "platform/wayland/parts.h"

namespace wl {
namespace {

using plat::Empty;
void Damage(wl_surface* surface, const plat::Rect& r, const plat::Rect& part) {
  const plat::Rect d = plat::Intersect(r, part);
  if (Empty(d)) return;
  wl_surface_damage_buffer(surface, d.left - part.left, d.top - part.top, d.right - d.left,
                           d.bottom - d.top);
}

}  // namespace

void WaylandWindow::PaintOverlay(Slot& slot, Surface& s) {
  Overlay* overlay = owner_.overlay();
  const plat::Rect part = plat::Intersect(s.rect, {0, 0, width_, height_});
  const plat::Rect box = overlay ? plat::Intersect(overlay->Box(s.rect), part) : plat::Rect{};
  if (!Empty(s.overlayBox)) Damage(s.surface, s.overlayBox, part);
  s.overlayBox = Empty(box) ? plat::Rect{} : box;
  if (Empty(box)) return;
  Slot::Under u{box, {}};
  u.pixels.reserve(static_cast<size_t>(box.right - box.left) * (box.bottom - box.top));
  for (int32_t y = box.top; y < box.bottom; ++y)
    u.pixels.insert(u.pixels.end(), slot.image.Row(y) + box.left, slot.image.Row(y) + box.right);
  slot.under.push_back(std::move(u));
  overlay->Paint(slot.image, box);
  Damage(s.surface, box, part);
}

void WaylandWindow::RestoreUnder(Slot& slot) {
  // Latest first: boxes drawn twice on one slot give back the oldest pixels last.
  for (auto it = slot.under.rbegin(); it != slot.under.rend(); ++it) {
    const plat::Rect& r = it->rect;
    const int32_t w = r.right - r.left;
    for (int32_t y = r.top; y < r.bottom; ++y)
      std::copy_n(it->pixels.data() + static_cast<size_t>(y - r.top) * w, w,
                  slot.image.Row(y) + r.left);
  }
  slot.under.clear();
}

void WaylandWindow::CopyFromPresented(Slot& to, const std::vector<plat::Rect>& rects) {
  const Slot& from = *slots_[static_cast<size_t>(presented_)];
  if (&from == &to) return;
  for (const plat::Rect& r : rects) {
    for (int32_t y = r.top; y < r.bottom; ++y)
      std::copy(from.image.Row(y) + r.left, from.image.Row(y) + r.right, to.image.Row(y) + r.left);
    // Where the overlay lies on the slot copied from, the picture under it.
    for (const Slot::Under& u : from.under) {
      const plat::Rect c = plat::Intersect(u.rect, r);
      if (Empty(c)) continue;
      const int32_t w = u.rect.right - u.rect.left;
      for (int32_t y = c.top; y < c.bottom; ++y)
        std::copy_n(
            u.pixels.data() + static_cast<size_t>(y - u.rect.top) * w + (c.left - u.rect.left),
            c.right - c.left, to.image.Row(y) + c.left);
    }
  }
}

}  // namespace wl
