// The outputs: their modes, positions and scales as wl_output and xdg_output tell them, and what
// changes while the saver runs (an output plugged in is covered, one taken away dropped).
#include <algorithm>
#include <string>

#include "platform/wayland/parts.h"
#include "xdg-output-unstable-v1-client-protocol.h"

namespace wl {
namespace {

struct Binding {
  WaylandBackend* backend;
  Output* output;
};

void Geometry(void* data, wl_output*, int32_t x, int32_t y, int32_t mmW, int32_t, int32_t,
              const char*, const char*, int32_t) {
  Output* o = static_cast<Binding*>(data)->output;
  o->x = x, o->y = y, o->widthMm = mmW;
}
void Mode(void* data, wl_output*, uint32_t flags, int32_t w, int32_t h, int32_t refresh) {
  if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
  Output* o = static_cast<Binding*>(data)->output;
  o->width = w, o->height = h, o->refreshMilliHz = refresh;
}
void Done(void* data, wl_output*) {
  auto* b = static_cast<Binding*>(data);
  b->backend->OutputReady(*b->output);
}
void Scale(void* data, wl_output*, int32_t factor) {
  static_cast<Binding*>(data)->output->scale = std::max(factor, 1);
}
void Name(void*, wl_output*, const char*) {}
void Description(void*, wl_output*, const char*) {}
// Filled member by member: newer libwayland versions add events the version bound never sends.
wl_output_listener MakeOutputListener() {
  wl_output_listener l{};
  l.geometry = Geometry;
  l.mode = Mode;
  l.done = Done;
  l.scale = Scale;
  l.name = Name;
  l.description = Description;
  return l;
}
const wl_output_listener kOutputListener = MakeOutputListener();

void LogicalPosition(void* data, zxdg_output_v1*, int32_t x, int32_t y) {
  Output* o = static_cast<Binding*>(data)->output;
  o->logicalX = x, o->logicalY = y, o->logical = true;
}
void LogicalSize(void* data, zxdg_output_v1*, int32_t w, int32_t h) {
  Output* o = static_cast<Binding*>(data)->output;
  o->logicalW = w, o->logicalH = h;
}
void XdgDone(void*, zxdg_output_v1*) {}  // version 3 ends with wl_output.done instead
void XdgName(void* data, zxdg_output_v1*, const char* name) {
  if (name) static_cast<Binding*>(data)->output->label = name;
}
void XdgDescription(void*, zxdg_output_v1*, const char*) {}
const zxdg_output_v1_listener kXdgOutputListener = {LogicalPosition, LogicalSize, XdgDone, XdgName,
                                                    XdgDescription};

}  // namespace

plat::Rect Output::Logical() const {
  if (logical && logicalW > 0 && logicalH > 0)
    return {logicalX, logicalY, logicalX + logicalW, logicalY + logicalH};
  // Without xdg_output: the mode's size over the scale, at the position wl_output gives.
  const int32_t s = std::max(scale, 1);
  return {x, y, x + width / s, y + height / s};
}

double Output::DeviceScale(bool fractional) const {
  if (!fractional) return std::max(scale, 1);
  if (preferred120 > 0) return preferred120 / 120.0;
  const int32_t modeSide = std::max(width, height), logicalSide = std::max(logicalW, logicalH);
  if (logical && logicalSide > 0 && modeSide > 0)
    return static_cast<double>(modeSide) / logicalSide;
  return std::max(scale, 1);
}

void WaylandBackend::AddOutput(uint32_t name, uint32_t version) {
  auto o = std::make_unique<Output>();
  o->name = name;
  o->label = "output-" + std::to_string(name);  // until xdg_output names it
  // Version 2 sends done and scale; 4 its name too, which the saver does not need.
  o->output = static_cast<wl_output*>(
      wl_registry_bind(registry_, name, &wl_output_interface, std::min(version, 2u)));
  auto* binding = new Binding{this, o.get()};  // lives as long as the output's proxy
  wl_output_add_listener(o->output, &kOutputListener, binding);
  if (outputManager_) {
    o->xdg = zxdg_output_manager_v1_get_xdg_output(outputManager_, o->output);
    zxdg_output_v1_add_listener(o->xdg, &kXdgOutputListener, binding);
  }
  outputs_.push_back(std::move(o));
}

void WaylandBackend::RemoveOutput(uint32_t name) {
  auto it = std::find_if(outputs_.begin(), outputs_.end(),
                         [&](const std::unique_ptr<Output>& o) { return o->name == name; });
  if (it == outputs_.end()) return;
  std::unique_ptr<Output> gone = std::move(*it);
  outputs_.erase(it);
  if (window_) window_->DropOutput(gone.get());
  outputsChanged_ = true;
  delete static_cast<Binding*>(wl_output_get_user_data(gone->output));
  if (gone->xdg) zxdg_output_v1_destroy(gone->xdg);
  wl_output_destroy(gone->output);
}

void WaylandBackend::OutputReady(Output& o) {
  o.done = true;
  // Surfaces and pictures change in the message pump, never in the middle of a frame.
  outputsChanged_ = true;
}

}  // namespace wl
