// Where the compositor puts the saver's surfaces. Each is asked to be fullscreen on its output,
// and most compositors make it just that; a kiosk that extends one view across its outputs
// configures every toplevel to the whole layout instead, and shows them all at the layout's
// top-left, the one mapped last over the others. So each surface shows the part of the picture
// that lies where it is shown, at the size it was configured to, and a frame is reported for
// the outputs the compositor says the surface is on (wl_surface.enter and leave).
#include <algorithm>

#include "platform/wayland/parts.h"

namespace wl {
namespace {

Output* OutputOf(const WaylandBackend& b, wl_output* proxy) {
  for (const auto& o : b.Outputs())
    if (o->output == proxy) return o.get();
  return nullptr;
}

void Entered(void* data, wl_surface*, wl_output* proxy) {
  auto* s = static_cast<WaylandWindow::Surface*>(data);
  const Output* o = OutputOf(*s->owner, proxy);
  s->told = true;
  if (o && std::find(s->on.begin(), s->on.end(), o->name) == s->on.end()) s->on.push_back(o->name);
}
void Left(void* data, wl_surface*, wl_output* proxy) {
  auto* s = static_cast<WaylandWindow::Surface*>(data);
  const Output* o = OutputOf(*s->owner, proxy);
  if (o) std::erase(s->on, o->name);
}
// Filled member by member: newer libwayland versions add events the version bound never sends.
wl_surface_listener MakeSurfaceListener() {
  wl_surface_listener l{};
  l.enter = Entered;
  l.leave = Left;
  return l;
}
const wl_surface_listener kSurfaceListener = MakeSurfaceListener();

// The output's rectangle in the picture's pixels (where the picture's plane puts it).
plat::Rect InPicture(const WaylandBackend& b, const Output& o) {
  return b.ToPicture(b.Place(o));
}

}  // namespace

void FollowOutputs(WaylandWindow::Surface& s) {
  wl_surface_add_listener(s.surface, &kSurfaceListener, &s);
}

plat::Rect SurfacePlace(const WaylandBackend& b, const Output& o, const WaylandWindow::Surface* s) {
  const plat::Rect layout = b.Layout();
  const plat::Rect placed = b.Place(o);  // where the output lies in the picture's plane
  int32_t x = placed.left, y = placed.top;
  int32_t w = placed.right - placed.left, h = placed.bottom - placed.top;
  if (s && s->askedW > 0 && s->askedH > 0 && (s->askedW != w || s->askedH != h)) {
    w = s->askedW, h = s->askedH;
    // The whole layout's size: the view spans every output, from the layout's top-left.
    if (w == layout.right - layout.left && h == layout.bottom - layout.top) x = 0, y = 0;
  }
  return {x, y, x + w, y + h};
}

bool FitsConfigured(const WaylandBackend& b, const WaylandWindow::Surface& s, int32_t w,
                    int32_t h) {
  if (s.askedW <= 0 || s.askedH <= 0) return true;
  // A fullscreen toplevel may show less than it was configured to, never more.
  if (s.viewport) return s.destW <= s.askedW && s.destH <= s.askedH;
  const plat::Rect most = b.ToPicture({0, 0, s.askedW, s.askedH});
  return w <= most.right && h <= most.bottom;
}

std::vector<ShownPart> ShownParts(const WaylandBackend& b, const WaylandWindow::Surface& s,
                                  const plat::Rect& part) {
  std::vector<ShownPart> shown;
  if (b.role() != Role::kSaver) {
    shown.push_back({s.output->label, part});
    return shown;
  }
  for (const auto& o : b.Outputs()) {
    if (!o->done || std::find(s.on.begin(), s.on.end(), o->name) == s.on.end()) continue;
    const plat::Rect over = Intersect(part, InPicture(b, *o));
    if (!Empty(over)) shown.push_back({o->label, over});
  }
  // Until the compositor says where it shows the surface (after its first frames): over its own
  // output.
  if (!s.told) {
    const plat::Rect over = Intersect(part, InPicture(b, *s.output));
    shown.push_back({s.output->label, Empty(over) ? part : over});
  }
  return shown;
}

}  // namespace wl
