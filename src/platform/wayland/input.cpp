// The seat: a key, a button or the pointer's motion over any of the saver's surfaces, in window
// pixels, kept for the message pump. The pointer is hidden over our surfaces while the cursor
// count is below 0 and the theme's arrow otherwise.
#include <linux/input-event-codes.h>
#include <unistd.h>
#include <wayland-cursor.h>

#include <cmath>

#include "platform/wayland/parts.h"

namespace wl {
namespace {

WaylandBackend* Owner(void* data) {
  return static_cast<WaylandBackend*>(data);
}

void KeymapCb(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
  Owner(data)->KeymapArrived(format, fd, size);  // the locker's; the saver only closes it
}
// Keys already down when the keyboard comes to us were pressed for something else.
void KeyEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
void KeyLeave(void* data, wl_keyboard*, uint32_t, wl_surface*) {
  Owner(data)->KeyFocusLost();  // a held key's repeats end with the focus
}
void Key(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
  Owner(data)->KeyPressed(key, state);
}
void Modifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched,
               uint32_t locked, uint32_t group) {
  Owner(data)->KeyModifiers(depressed, latched, locked, group);
}
void RepeatInfo(void* data, wl_keyboard*, int32_t rate, int32_t delay) {
  Owner(data)->KeyRepeatInfo(rate, delay);
}
const wl_keyboard_listener kKeyboardListener = {KeymapCb, KeyEnter,  KeyLeave,
                                                Key,      Modifiers, RepeatInfo};

void PointerEnterCb(void* data, wl_pointer*, uint32_t serial, wl_surface* s, wl_fixed_t x,
                    wl_fixed_t y) {
  Owner(data)->PointerEnter(serial, s, x, y);
}
void PointerLeave(void*, wl_pointer*, uint32_t, wl_surface*) {}
void PointerMotionCb(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
  Owner(data)->PointerMotion(x, y);
}
void PointerButtonCb(void* data, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t state) {
  Owner(data)->PointerButton(button, state);
}
void Axis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
void Frame(void*, wl_pointer*) {}
void AxisSource(void*, wl_pointer*, uint32_t) {}
void AxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void AxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}
// Filled member by member: newer libwayland versions add events the version bound never sends.
wl_pointer_listener MakePointerListener() {
  wl_pointer_listener l{};
  l.enter = PointerEnterCb;
  l.leave = PointerLeave;
  l.motion = PointerMotionCb;
  l.button = PointerButtonCb;
  l.axis = Axis;
  l.frame = Frame;
  l.axis_source = AxisSource;
  l.axis_stop = AxisStop;
  l.axis_discrete = AxisDiscrete;
  return l;
}
const wl_pointer_listener kPointerListener = MakePointerListener();

}  // namespace

void WaylandBackend::SeatCapabilities(uint32_t caps) {
  const bool keys = caps & WL_SEAT_CAPABILITY_KEYBOARD, mouse = caps & WL_SEAT_CAPABILITY_POINTER;
  if (keys && !keyboard_) {
    keyboard_ = wl_seat_get_keyboard(seat_);
    wl_keyboard_add_listener(keyboard_, &kKeyboardListener, this);
  } else if (!keys && keyboard_) {
    wl_keyboard_release(keyboard_);
    keyboard_ = nullptr;
    KeyboardGone();
  }
  if (mouse && !pointer_) {
    pointer_ = wl_seat_get_pointer(seat_);
    wl_pointer_add_listener(pointer_, &kPointerListener, this);
  } else if (!mouse && pointer_) {
    wl_pointer_release(pointer_);
    pointer_ = nullptr;
    // The surface it was over stays known: a pointer that comes next may move without entering
    // anew (the compositor's focus stayed). A surface since destroyed is simply not found.
  }
}

void WaylandBackend::PointerEnter(uint32_t serial, wl_surface* surface, wl_fixed_t x,
                                  wl_fixed_t y) {
  pointerSurface_ = surface;
  pointerSerial_ = serial;
  ApplyCursor();
  // Coming over one of our surfaces is a movement to where the pointer now is.
  PointerMotion(x, y);
}

void WaylandBackend::PointerMotion(wl_fixed_t x, wl_fixed_t y) {
  plat::Point origin;
  if (!window_ || !pointerSurface_ || !window_->Locate(pointerSurface_, &origin)) return;
  const double scale = Scale();
  pointerX_ = origin.x + static_cast<int32_t>(std::floor(wl_fixed_to_double(x) * scale));
  pointerY_ = origin.y + static_cast<int32_t>(std::floor(wl_fixed_to_double(y) * scale));
  Queue({Input::Kind::kMotion, pointerX_, pointerY_});
}

void WaylandBackend::PointerButton(uint32_t button, uint32_t state) {
  // A button reaches only the client under the pointer: ours, even when the pointer (a device
  // that just came) was never said to enter.
  if (state != WL_POINTER_BUTTON_STATE_PRESSED) return;
  // The system's button numbers: 1 left, 2 right, 4 middle.
  const int16_t code = button == BTN_RIGHT ? 2 : button == BTN_MIDDLE ? 4 : 1;
  Queue({Input::Kind::kButton, pointerX_, pointerY_, code});
}

void WaylandBackend::ApplyCursor() {
  if (!pointer_ || !pointerSurface_) return;
  if (cursorCount_ < 0) {
    wl_pointer_set_cursor(pointer_, pointerSerial_, nullptr, 0, 0);
    return;
  }
  if (!cursorTheme_) cursorTheme_ = wl_cursor_theme_load(nullptr, 24, shm_);
  wl_cursor* arrow = cursorTheme_ ? wl_cursor_theme_get_cursor(cursorTheme_, "left_ptr") : nullptr;
  if (!arrow || arrow->image_count == 0) return;  // no theme: the compositor's own stays
  wl_cursor_image* image = arrow->images[0];
  wl_buffer* buffer = wl_cursor_image_get_buffer(image);
  if (!buffer) return;
  if (!cursorSurface_) cursorSurface_ = wl_compositor_create_surface(compositor_);
  wl_surface_attach(cursorSurface_, buffer, 0, 0);
  wl_surface_damage_buffer(cursorSurface_, 0, 0, static_cast<int32_t>(image->width),
                           static_cast<int32_t>(image->height));
  wl_surface_commit(cursorSurface_);
  wl_pointer_set_cursor(pointer_, pointerSerial_, cursorSurface_,
                        static_cast<int32_t>(image->hotspot_x),
                        static_cast<int32_t>(image->hotspot_y));
}

}  // namespace wl
