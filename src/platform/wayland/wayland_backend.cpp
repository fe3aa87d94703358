// The Wayland backend itself: the connection and its globals, the system services, the message
// pump, frame pacing and the end of the program.
#include "platform/wayland/wayland_backend.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "ext-session-lock-v1-client-protocol.h"
#include "fractional-scale-v1-client-protocol.h"
#include "platform/linux/clock.h"
#include "platform/wayland/layout.h"
#include "platform/wayland/parts.h"
#include "runtime/error.h"
#include "viewporter-client-protocol.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace wl {
namespace {

void Ping(void*, xdg_wm_base* shell, uint32_t serial) {
  xdg_wm_base_pong(shell, serial);
}
const xdg_wm_base_listener kShellListener = {Ping};

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
            uint32_t version) {
  auto* b = static_cast<WaylandBackend*>(data);
  (void)registry;
  if (std::strcmp(interface, wl_output_interface.name) == 0) b->AddOutput(name, version);
}
void GlobalRemove(void* data, wl_registry*, uint32_t name) {
  static_cast<WaylandBackend*>(data)->RemoveOutput(name);
}

// The globals the saver needs, bound at the connection's start.
struct Globals {
  wl_registry* registry = nullptr;
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  xdg_wm_base* shell = nullptr;
  wl_seat* seat = nullptr;
  zxdg_output_manager_v1* outputs = nullptr;
  ext_session_lock_manager_v1* lock = nullptr;
  zwlr_layer_shell_v1* layers = nullptr;
  wp_viewporter* viewporter = nullptr;
  wl_subcompositor* subcompositor = nullptr;
  wp_fractional_scale_manager_v1* fractional = nullptr;
};
void BindGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                uint32_t version) {
  auto* g = static_cast<Globals*>(data);
  auto bind = [&](const wl_interface* i, uint32_t want) {
    return wl_registry_bind(registry, name, i, std::min(version, want));
  };
  // damage_buffer needs version 4 of the compositor.
  if (std::strcmp(interface, wl_compositor_interface.name) == 0 && version >= 4)
    g->compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
  else if (std::strcmp(interface, wl_shm_interface.name) == 0)
    g->shm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
  else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0)
    g->shell = static_cast<xdg_wm_base*>(bind(&xdg_wm_base_interface, 2));
  else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !g->seat)
    g->seat = static_cast<wl_seat*>(bind(&wl_seat_interface, 5));
  else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0)
    g->outputs = static_cast<zxdg_output_manager_v1*>(bind(&zxdg_output_manager_v1_interface, 2));
  else if (std::strcmp(interface, ext_session_lock_manager_v1_interface.name) == 0)
    g->lock =
        static_cast<ext_session_lock_manager_v1*>(bind(&ext_session_lock_manager_v1_interface, 1));
  else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0)
    g->layers = static_cast<zwlr_layer_shell_v1*>(bind(&zwlr_layer_shell_v1_interface, 1));
  else if (std::strcmp(interface, wp_viewporter_interface.name) == 0)
    g->viewporter = static_cast<wp_viewporter*>(bind(&wp_viewporter_interface, 1));
  else if (std::strcmp(interface, wl_subcompositor_interface.name) == 0)
    g->subcompositor = static_cast<wl_subcompositor*>(bind(&wl_subcompositor_interface, 1));
  else if (std::strcmp(interface, wp_fractional_scale_manager_v1_interface.name) == 0)
    g->fractional = static_cast<wp_fractional_scale_manager_v1*>(
        bind(&wp_fractional_scale_manager_v1_interface, 1));
}
void IgnoreRemove(void*, wl_registry*, uint32_t) {}

}  // namespace

namespace {

// Binds the globals the saver needs (the first round trip); false with the reason when the
// compositor does not answer.
bool BindGlobals(wl_display* display, const std::string& handed, Globals* g, std::string* why) {
  g->registry = wl_display_get_registry(display);
  static const wl_registry_listener kFirst = {BindGlobal, IgnoreRemove};
  wl_registry_add_listener(g->registry, &kFirst, g);
  if (wl_display_roundtrip(display) >= 0) return true;
  *why = handed.empty() ? "the Wayland compositor closed the connection"
                        : "the Wayland connection handed over in WAYLAND_SOCKET (" + handed +
                              ") does not answer";
  return false;
}

// Whether the compositor offers what the role needs; the saver's role becomes the background's
// where it offers the layer shell but no xdg-shell (a locker's connection).
bool RoleOffered(const Globals& g, Role* role, std::string* why) {
  if (*role == Role::kSaver && !g.shell && g.layers) *role = Role::kBackground;
  if (!g.compositor || !g.shm) {
    *why = "the Wayland compositor offers no wl_shm or wl_compositor 4";
    return false;
  }
  if (*role == Role::kSaver && !g.shell) {
    *why = "the Wayland compositor offers no xdg-shell";
    return false;
  }
  if (*role == Role::kLock && !g.lock) {
    *why =
        "the Wayland compositor cannot lock the session: it offers no ext-session-lock-v1 "
        "(sway 1.8 and later, Hyprland, river, niri and labwc do; GNOME and KDE Plasma do not "
        "yet)";
    return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<WaylandBackend> WaylandBackend::Connect(int argc, char** argv, std::string* why,
                                                        Role role) {
  // A connection handed over in WAYLAND_SOCKET (a locker's, for its background) comes first:
  // libwayland takes it, and removes the variable, before it looks at WAYLAND_DISPLAY.
  const char* socket = std::getenv("WAYLAND_SOCKET");
  const std::string handed = socket ? socket : "";
  wl_display* display = wl_display_connect(nullptr);
  if (!display) {
    if (!handed.empty())
      *why = "cannot use the Wayland connection handed over in WAYLAND_SOCKET (" + handed +
             "): " + std::strerror(errno);
    else
      *why = std::string("cannot connect to the Wayland compositor '") +
             (std::getenv("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY") : "") +
             "': " + std::strerror(errno);
    return nullptr;
  }
  std::unique_ptr<WaylandBackend> b(new WaylandBackend);
  b->display_ = display;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) b->arguments_ += ' ';
    b->arguments_ += argv[i];
  }
  Globals g;
  if (!BindGlobals(display, handed, &g, why) || !RoleOffered(g, &role, why)) return nullptr;
  b->role_ = role;
  b->lockManager_ = g.lock;
  b->layerShell_ = g.layers;
  b->compositor_ = g.compositor;
  b->shm_ = g.shm;
  b->shell_ = g.shell;
  b->seat_ = g.seat;
  b->outputManager_ = g.outputs;
  b->viewporter_ = g.viewporter;
  b->subcompositor_ = g.subcompositor;
  b->fractionalScales_ = g.fractional;
  if (b->shell_) xdg_wm_base_add_listener(b->shell_, &kShellListener, nullptr);
  // A second registry follows the outputs from here on, those there now included.
  wl_registry_destroy(g.registry);
  b->registry_ = wl_display_get_registry(display);
  static const wl_registry_listener kOutputs = {Global, GlobalRemove};
  wl_registry_add_listener(b->registry_, &kOutputs, b.get());
  if (b->seat_) {
    static const wl_seat_listener kSeat = {
        [](void* d, wl_seat*, uint32_t caps) {
          static_cast<WaylandBackend*>(d)->SeatCapabilities(caps);
        },
        [](void*, wl_seat*, const char*) {}};
    wl_seat_add_listener(b->seat_, &kSeat, b.get());
  }
  if (!b->WaitForOutputs(why)) return nullptr;
  return b;
}

bool WaylandBackend::WaitForOutputs(std::string* why) {
  // Two round trips: the outputs are bound in the first, their properties come in the second.
  for (int i = 0; i < 3; ++i) wl_display_roundtrip(display_);
  auto anyReady = [&] {
    for (const auto& o : outputs_)
      if (o->done) return true;
    return false;
  };
  // A locker announces each output only once it shows its own surface there: a background waits
  // for the first (and covers the others as they come).
  for (uint64_t until = lnx::MonotonicNs() + 10'000'000'000u;
       role_ == Role::kBackground && !anyReady() && lnx::MonotonicNs() < until;) {
    if (!Pump(100)) {
      *why = "the Wayland compositor closed the connection";
      return false;
    }
  }
  if (!anyReady()) {
    *why = "the Wayland compositor has no output to show the saver on";
    return false;
  }
  double refresh = 0;
  for (const auto& o : outputs_) {
    if (o->done && o->refreshMilliHz > 0) {
      refresh = o->refreshMilliHz / 1000.0;
      break;
    }
  }
  pacer_.SetRefreshRate(refresh);
  return true;
}

WaylandBackend::~WaylandBackend() {
  if (display_) wl_display_disconnect(display_);
}

void WaylandBackend::ConnectionLost() {
  // A locker closes its background's connection when the session is unlocked: the picture's
  // work is done.
  if (role_ == Role::kBackground) EndProgram(0);
  std::fputs("velmora: the Wayland compositor closed the connection\n", stderr);
  std::fflush(stderr);
  _exit(1);
}

plat::Hwnd WaylandBackend::FindWindowA(const char*, const char* title) {
  if (!title) return 0;
  // No other client's window can be seen here. The windows that are one a session (the saver,
  // the dialog through Xwayland), wherever they show, hold the session's lock: held by another
  // start, it stands for its window, as on X11 (the handle only says that one was found).
  return session_.HeldElsewhere() ? 2 : 0;
}

int32_t WaylandBackend::ShowCursor(int32_t show) {
  cursorCount_ += show ? 1 : -1;
  ApplyCursor();
  return cursorCount_;
}

namespace {

PicturePlane Plane(const std::vector<std::unique_ptr<Output>>& outputs) {
  std::vector<plat::Rect> ready;
  for (const auto& o : outputs)
    if (o->done) ready.push_back(o->Logical());
  return PicturePlane(ready);
}

}  // namespace

plat::Rect WaylandBackend::Layout() const {
  return Plane(outputs_).Bounds();
}

plat::Rect WaylandBackend::Place(const Output& o) const {
  return Plane(outputs_).Place(o.Logical());
}

double WaylandBackend::Scale() const {
  const bool fractional = Fractional();
  double scale = 0;
  for (const auto& o : outputs_) {
    if (!o->done) continue;
    const double s = o->DeviceScale(fractional);
    if (fractional)
      scale = std::max(scale, s);
    else if (scale == 0)
      scale = s;
    else if (scale != s)
      return 1;  // mixed: the compositor scales the picture for the others
  }
  return std::max(scale, 1.0);
}

plat::Rect WaylandBackend::ToPicture(const plat::Rect& r) const {
  const double s = Scale();
  auto px = [s](int32_t v) { return static_cast<int32_t>(std::lround(v * s)); };
  return {px(r.left), px(r.top), px(r.right), px(r.bottom)};
}

plat::ScreenMetrics WaylandBackend::Screen() {
  const plat::Rect l = Layout();
  const plat::Rect picture = ToPicture({0, 0, l.right - l.left, l.bottom - l.top});
  plat::ScreenMetrics m;
  m.widthPx = picture.right;
  m.heightPx = picture.bottom;
  for (const auto& o : outputs_) {
    if (!o->done || o->widthMm <= 0 || o->width <= 0) continue;
    const double dpi = o->width * 25.4 / o->widthMm;
    const float tpp = static_cast<float>(std::clamp(std::lround(1440.0 / dpi), 1L, 30L));
    m.twipsPerPixelX = m.twipsPerPixelY = tpp;
    break;
  }
  return m;
}

std::unique_ptr<plat::NativeWindow> WaylandBackend::CreateNativeWindow(
    const plat::WindowSpec& design, plat::WindowEvents* events) {
  // The saver is one a session; a locker's picture is its own (a locker may start one an
  // output), and the locker has a lock of its own.
  const bool single = role_ == Role::kSaver && design.onePerSession;
  // Of two starts at once, the one that does not get the lock ends as if it had found the
  // other's window.
  if (single && !session_.Take()) EndProgram(0);
  if (window_) vb::Raise(vb::kInvalidCall, "the Wayland saver shows one window only");
  auto w = std::make_unique<WaylandWindow>(*this, design, events);
  window_ = w.get();
  return w;
}

plat::NativeWindow* WaylandBackend::OurWindow(plat::Hwnd w) {
  return window_ && w == WaylandWindow::kHandle ? window_ : nullptr;
}

void WaylandBackend::Forget(WaylandWindow* w) {
  if (window_ == w) window_ = nullptr;
}

bool WaylandBackend::Pump(int32_t timeoutMs) {
  if (wl_display_dispatch_pending(display_) < 0) return false;
  while (wl_display_prepare_read(display_) != 0) {
    if (wl_display_dispatch_pending(display_) < 0) return false;
  }
  if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
    wl_display_cancel_read(display_);
    return false;
  }
  pollfd fds[1 + static_cast<size_t>(Wake::kCount)] = {{wl_display_get_fd(display_), POLLIN, 0}};
  nfds_t n = 1;
  for (const int fd : wakeFds_)
    if (fd >= 0) fds[n++] = {fd, POLLIN, 0};
  const pollfd& p = fds[0];
  int r;
  do r = poll(fds, n, timeoutMs);
  while (r < 0 && errno == EINTR);
  for (nfds_t i = 1; r > 0 && i < n; ++i)
    if (fds[i].revents) woken_ = true;
  if (r <= 0 || !p.revents) {
    wl_display_cancel_read(display_);
    return r >= 0;
  }
  if (p.revents & (POLLERR | POLLHUP) && !(p.revents & POLLIN)) {
    wl_display_cancel_read(display_);
    return false;
  }
  if (wl_display_read_events(display_) < 0) return false;
  return wl_display_dispatch_pending(display_) >= 0;
}

void WaylandBackend::DoEvents() {
  if (!Pump(0)) ConnectionLost();
  RepeatKeys();
  if (std::exchange(outputsChanged_, false) && window_) window_->OutputsChanged();
  // The handlers run here only, as they would in the system's pump; one may end the program.
  while (!input_.empty()) {
    const Input in = input_.front();
    input_.pop_front();
    if (!window_) continue;
    plat::WindowEvents* events = window_->Events();
    switch (in.kind) {
      case Input::Kind::kKey:
        events->OnKeyDown(in.code, 0);
        break;
      case Input::Kind::kButton:
        events->OnMouseDown(in.code, 0, in.x, in.y);
        break;
      case Input::Kind::kMotion:
        events->OnMouseMove(0, 0, in.x, in.y);
        break;
      case Input::Kind::kClose:
        events->OnCloseRequest();
        break;
      case Input::Kind::kResized:
        events->OnResized();
        break;
    }
  }
}

bool WaylandBackend::WaitForMessage(int32_t timeoutMs) {
  if (!input_.empty()) return true;
  if (!Pump(timeoutMs)) ConnectionLost();
  return true;
}

uint64_t WaylandBackend::NowMs() {
  return lnx::MonotonicNs() / 1000000u;
}

void WaylandBackend::FrameCommitted() {
  framePending_ = true;
  // The next frame is drawn once it is due as well as shown: a display faster than the frame
  // rate shows each frame for more than one refresh.
  pacer_.Defer(lnx::MonotonicNs(), 1000000000u);
}

void WaylandBackend::WaitForFrames(uint64_t until) {
  // The pause the loop asked for, and then until every output has shown the last frame: the
  // next one is drawn just before it can be shown. An output whose frame is two of the pacer's
  // periods late (turned off, say) holds no other back; while none shows frames, the wait lasts
  // until one does, input comes (which the next pass's pump handles) or the wake descriptor is
  // readable.
  const auto late = static_cast<uint64_t>(pacer_.PeriodMs() * 2e6);
  until = std::max(until, pacer_.TakeDue());
  for (;;) {
    const uint64_t now = lnx::MonotonicNs();
    const FrameState state =
        framePending_ && window_ ? window_->Frames(now, late) : FrameState::kShown;
    if (now >= until && (state == FrameState::kShown || !input_.empty() || woken_)) break;
    // One wake-up a frame: the callback ends the wait, normally after the pause is over.
    int32_t ms = 1000;
    const auto pause = static_cast<int32_t>(now < until ? (until - now + 999999) / 1000000 : 0);
    if (state == FrameState::kWaiting)
      ms = std::max(pause, static_cast<int32_t>(late / 1000000) + 1);
    else if (pause > 0)
      ms = pause;
    if (!Pump(ms)) ConnectionLost();
    if (window_) window_->CommitConfigured();
  }
  framePending_ = false;
  woken_ = false;
}

void WaylandBackend::Sleep(uint32_t ms) {
  WaitForFrames(lnx::MonotonicNs() + uint64_t{ms} * 1000000u);
}

void WaylandBackend::EndProgram(int status) {
  std::fflush(nullptr);
  if (display_) wl_display_flush(display_);
  _exit(status);
}

}  // namespace wl
