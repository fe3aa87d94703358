// What the window's surfaces are to the compositor: a fullscreen xdg_toplevel each (the saver),
// a lock surface each (the locker, ext-session-lock-v1), or a background layer surface each (a
// locker's picture, wlr-layer-shell); and the session lock itself. The lock is ended only by
// Unlock: losing the connection, a crash or a kill leave the session locked, as the protocol
// promises to whoever never asks for the unlock otherwise.
#include "ext-session-lock-v1-client-protocol.h"
#include "platform/wayland/parts.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace wl {
namespace {

// The frames after a configure that are damaged whole: a second's worth, for a compositor that
// has the view where it shows it only a while after placing it anew (sway 1.7, under load: with
// three such frames an output still showed the desktop after 2 s in 2 starts of 20).
constexpr int kWholeFramesAfterConfigure = 60;

void SurfaceConfigure(void* data, xdg_surface* xdg, uint32_t serial) {
  xdg_surface_ack_configure(xdg, serial);
  auto* s = static_cast<WaylandWindow::Surface*>(data);
  s->configured = true;
  s->unanswered = true;
  // Each configure says anew where the view is: one that is no longer fullscreen there shows
  // elsewhere, or in part.
  s->placed = s->sizeAsked;
  s->wholeFrames = kWholeFramesAfterConfigure;
  // The toplevel answers a configure of another size or fullscreen state (a compositor may hold
  // the view back until then), and the first; one that changes less (activated) needs none.
  if (s->topW == 0 || s->askedW != s->topAskedW || s->askedH != s->topAskedH ||
      s->sizeAsked != s->topFullscreen)
    s->topDue = true;
}
const xdg_surface_listener kXdgSurfaceListener = {SurfaceConfigure};

// The view covers where it is shown only once the compositor makes it fullscreen (before that: a
// first configure that leaves the size to us, a tiled one on the way, it may show elsewhere, or
// part of it). Its size is normally the output's, which the buffer already has; another one (a
// kiosk's view across every output) gives the surface another part of the picture, in the pump.
void ToplevelConfigure(void* data, xdg_toplevel*, int32_t w, int32_t h, wl_array* states) {
  auto* s = static_cast<WaylandWindow::Surface*>(data);
  bool fullscreen = false;
  const auto* state = static_cast<const uint32_t*>(states->data);
  for (size_t i = 0; i < states->size / sizeof(uint32_t); ++i)
    fullscreen = fullscreen || state[i] == XDG_TOPLEVEL_STATE_FULLSCREEN;
  s->sizeAsked = fullscreen && w > 0 && h > 0;
  if (w <= 0 || h <= 0 || (w == s->askedW && h == s->askedH)) return;
  s->askedW = w, s->askedH = h;
  s->owner->FollowOutputs();
}
void ToplevelClose(void* data, xdg_toplevel*) {
  static_cast<WaylandWindow::Surface*>(data)->owner->Queue({Input::Kind::kClose});
}
void ToplevelBounds(void*, xdg_toplevel*, int32_t, int32_t) {}
void ToplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}
// Filled member by member: newer libwayland versions add events the version bound never sends.
xdg_toplevel_listener MakeToplevelListener() {
  xdg_toplevel_listener l{};
  l.configure = ToplevelConfigure;
  l.close = ToplevelClose;
  l.configure_bounds = ToplevelBounds;
  l.wm_capabilities = ToplevelCapabilities;
  return l;
}
const xdg_toplevel_listener kToplevelListener = MakeToplevelListener();

// A lock or layer surface must show a buffer of exactly the size configured.
void Sized(WaylandWindow::Surface& s, uint32_t w, uint32_t h) {
  s.configured = true;
  s.unanswered = true;
  s.placed = true;  // a lock or layer surface's configure places it on its output
  s.configW = static_cast<int32_t>(w), s.configH = static_cast<int32_t>(h);
  s.owner->Configured(s.output, s.configW, s.configH);
}
void LockSurfaceConfigure(void* data, ext_session_lock_surface_v1* ls, uint32_t serial, uint32_t w,
                          uint32_t h) {
  ext_session_lock_surface_v1_ack_configure(ls, serial);
  Sized(*static_cast<WaylandWindow::Surface*>(data), w, h);
}
const ext_session_lock_surface_v1_listener kLockSurfaceListener = {LockSurfaceConfigure};

void LayerConfigure(void* data, zwlr_layer_surface_v1* l, uint32_t serial, uint32_t w, uint32_t h) {
  zwlr_layer_surface_v1_ack_configure(l, serial);
  Sized(*static_cast<WaylandWindow::Surface*>(data), w, h);
}
// The output goes (its global's removal drops the surface) or the locker is done with it.
void LayerClosed(void* data, zwlr_layer_surface_v1*) {
  static_cast<WaylandWindow::Surface*>(data)->configured = false;
}
const zwlr_layer_surface_v1_listener kLayerListener = {LayerConfigure, LayerClosed};

void Locked(void* data, ext_session_lock_v1*) {
  static_cast<WaylandBackend*>(data)->LockEvent(LockState::kLocked);
}
void Finished(void* data, ext_session_lock_v1*) {
  auto* b = static_cast<WaylandBackend*>(data);
  b->LockEvent(b->Lock() == LockState::kLocked ? LockState::kEnded : LockState::kRefused);
}
const ext_session_lock_v1_listener kLockListener = {Locked, Finished};

}  // namespace

void GiveRole(WaylandBackend& b, WaylandWindow::Surface& s, Output& o, const std::string& title) {
  s.owner = &b;
  switch (b.role()) {
    case Role::kSaver:
      s.xdg = xdg_wm_base_get_xdg_surface(b.Shell(), s.RoleSurface());
      xdg_surface_add_listener(s.xdg, &kXdgSurfaceListener, &s);
      s.toplevel = xdg_surface_get_toplevel(s.xdg);
      xdg_toplevel_add_listener(s.toplevel, &kToplevelListener, &s);
      xdg_toplevel_set_title(s.toplevel, title.c_str());
      xdg_toplevel_set_app_id(s.toplevel, "velmora");
      xdg_toplevel_set_fullscreen(s.toplevel, o.output);
      FollowOutputs(s);
      break;
    case Role::kLock:
      s.lockSurface =
          ext_session_lock_v1_get_lock_surface(b.SessionLock(), s.RoleSurface(), o.output);
      ext_session_lock_surface_v1_add_listener(s.lockSurface, &kLockSurfaceListener, &s);
      break;
    case Role::kBackground:
      s.layer =
          zwlr_layer_shell_v1_get_layer_surface(b.LayerShell(), s.RoleSurface(), o.output,
                                                ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND, "wallpaper");
      // The whole output, under nothing and moved by nothing.
      zwlr_layer_surface_v1_set_anchor(
          s.layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                       ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
      zwlr_layer_surface_v1_set_exclusive_zone(s.layer, -1);
      zwlr_layer_surface_v1_add_listener(s.layer, &kLayerListener, &s);
      break;
  }
}

void DropRole(WaylandWindow::Surface& s) {
  if (s.toplevel) xdg_toplevel_destroy(s.toplevel);
  if (s.xdg) xdg_surface_destroy(s.xdg);
  if (s.lockSurface) ext_session_lock_surface_v1_destroy(s.lockSurface);
  if (s.layer) zwlr_layer_surface_v1_destroy(s.layer);
  s.toplevel = nullptr, s.xdg = nullptr, s.lockSurface = nullptr, s.layer = nullptr;
}

void WaylandBackend::BeginLock() {
  if (lock_ || !lockManager_) return;
  lock_ = ext_session_lock_manager_v1_lock(lockManager_);
  ext_session_lock_v1_add_listener(lock_, &kLockListener, this);
  lockState_ = LockState::kAsked;
  wl_display_flush(display_);
}

void WaylandBackend::Unlock() {
  if (!lock_) return;
  // Unlocking is allowed only once the compositor said locked; a lock it ended is destroyed.
  if (lockState_ == LockState::kLocked)
    ext_session_lock_v1_unlock_and_destroy(lock_);
  else
    ext_session_lock_v1_destroy(lock_);
  lock_ = nullptr;
  lockState_ = LockState::kNone;
  // Until the compositor has read it, the unlock is not done.
  wl_display_roundtrip(display_);
}

void WaylandBackend::Configured(Output* o, int32_t w, int32_t h) {
  if (!o || w <= 0 || h <= 0) return;
  const plat::Rect l = o->Logical();
  if (l.right - l.left == w && l.bottom - l.top == h) return;
  // The compositor's size rules: the layout follows it (in the pump, not in the middle of a
  // frame).
  o->logicalX = l.left, o->logicalY = l.top, o->logicalW = w, o->logicalH = h;
  o->logical = true;
  outputsChanged_ = true;
}

}  // namespace wl
