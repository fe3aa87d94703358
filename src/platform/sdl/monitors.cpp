#include "platform/sdl/monitors.h"

#include <SDL_syswm.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <string>

#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/xlib.h"
#include "runtime/error.h"

namespace sdl {
namespace {

std::vector<Monitor> RandrMonitors(Display* d) {
  std::vector<Monitor> out;
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XRRQueryExtension(d, &event, &error) || !XRRQueryVersion(d, &major, &minor) ||
      major * 100 + minor < 105)
    return out;
  int n = 0;
  XRRMonitorInfo* list = XRRGetMonitors(d, DefaultRootWindow(d), True, &n);
  for (int i = 0; list && i < n; ++i) {
    const XRRMonitorInfo& m = list[i];
    if (m.width <= 0 || m.height <= 0) continue;
    out.push_back({{m.x, m.y, m.x + m.width, m.y + m.height}, m.primary != 0});
  }
  if (list) XRRFreeMonitors(list);
  return out;
}

std::vector<Monitor> XineramaHeads(Display* d) {
  std::vector<Monitor> out;
  int event = 0, error = 0;
  if (!XineramaQueryExtension(d, &event, &error) || !XineramaIsActive(d)) return out;
  int n = 0;
  XineramaScreenInfo* heads = XineramaQueryScreens(d, &n);
  for (int i = 0; heads && i < n; ++i) {
    const XineramaScreenInfo& h = heads[i];
    if (h.width <= 0 || h.height <= 0) continue;
    out.push_back({{h.x_org, h.y_org, h.x_org + h.width, h.y_org + h.height}, i == 0});
  }
  if (heads) XFree(heads);
  return out;
}

}  // namespace

std::vector<Monitor> QueryMonitors(Display* d) {
  std::vector<Monitor> randr = RandrMonitors(d);
  std::vector<Monitor> xinerama = XineramaHeads(d);
  return xinerama.size() > randr.size() ? xinerama : randr;
}

}  // namespace sdl

// The saver's window on several monitors. One window as large as the X screen is left to the
// window manager, and sway (under Xwayland) floats it centred on the focused output, offset, the
// other outputs uncovered. Each monitor gets an X window of its own instead, at the monitor's
// place and size, showing its part of the one picture. They are override-redirect, as a screen
// saver's windows are, so that nothing moves, tiles or frames them: asking for a fullscreen
// window on each monitor is not honoured alike (sway puts every new managed window on the
// focused output, fullscreen or not). The program still sees one window: the first of them is
// the window's own, and the rest follow it in size, place, visibility, input and presentation.

namespace sdl {
namespace {

Window XidOf(SDL_Window* w, Display** display = nullptr) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  if (display) *display = info.info.x11.display;
  return info.info.x11.window;
}

// Takes effect when the window is next mapped.
void SetOverrideRedirect(SDL_Window* w, bool on) {
  Display* d = nullptr;
  const Window xid = XidOf(w, &d);
  if (!xid) return;
  XSetWindowAttributes a{};
  a.override_redirect = on ? True : False;
  XChangeWindowAttributes(d, xid, CWOverrideRedirect, &a);
  XFlush(d);
}

}  // namespace

void SdlBackend::FollowMonitors() {
  // RandR speaks of its own screen only: the root window's size is the X screen's, also where
  // Xinerama joins several. Nothing is done unless the screen or its monitors really changed.
  Window root = 0;
  int x = 0, y = 0;
  unsigned int w = 0, h = 0, border = 0, depth = 0;
  if (!XGetGeometry(x_, DefaultRootWindow(x_), &root, &x, &y, &w, &h, &border, &depth)) return;
  std::vector<Monitor> monitors = QueryMonitors(x_);
  const int32_t oldW = metrics_.widthPx, oldH = metrics_.heightPx;
  if (static_cast<int32_t>(w) == oldW && static_cast<int32_t>(h) == oldH && monitors == monitors_) {
    return;
  }
  monitors_ = std::move(monitors);
  metrics_.widthPx = static_cast<int32_t>(w);
  metrics_.heightPx = static_cast<int32_t>(h);
  const std::vector<SdlWindow*> snapshot = windows_;
  for (SdlWindow* win : snapshot) {
    if (std::find(windows_.begin(), windows_.end(), win) == windows_.end()) continue;
    if (win->gone_ || !win->Spans()) continue;
    const bool wholeScreen =
        win->x_ == 0 && win->y_ == 0 && win->Width() == oldW && win->Height() == oldH;
    if (wholeScreen && (oldW != metrics_.widthPx || oldH != metrics_.heightPx)) {
      // The saver covers the screen: it grows or shrinks with it, and its scene follows.
      win->SetBounds(0, 0, metrics_.widthPx, metrics_.heightPx);
      if (win->events_ && !Held(win)) win->events_->OnResized();
    } else {
      win->LayOut();  // the same screen, other monitors on it
    }
  }
}

bool SdlWindow::Spans() const {
  return design_.takesOverInput && design_.borderStyle == 0 && !parent_ && !wantedParent_;
}

void SdlWindow::LayOut() {
  const int32_t w = Width(), h = Height();
  std::vector<plat::Rect> areas;
  if (w > 0 && h > 0) areas = MonitorParts(QueryMonitors(owner_.x_), {x_, y_, x_ + w, y_ + h});
  // Between one window and several, the first window's override-redirect changes, which only a
  // new mapping applies.
  const bool remap = mapped_ && areas.empty() != parts_.empty();
  if (remap) {
    ShowParts(false);
    SDL_HideWindow(window_);
    mapped_ = false;
  }
  if (areas.empty()) {
    if (!parts_.empty()) {
      for (size_t i = 1; i < parts_.size(); ++i) SDL_DestroyWindow(parts_[i].window);
      parts_.clear();
      SetOverrideRedirect(window_, false);
    }
    SDL_SetWindowSize(window_, std::max(w, 1), std::max(h, 1));
    SDL_SetWindowPosition(window_, x_, y_);
  } else {
    while (parts_.size() > areas.size()) {
      SDL_DestroyWindow(parts_.back().window);
      parts_.pop_back();
    }
    if (parts_.empty()) parts_.push_back({window_, xid_, {}});
    SetOverrideRedirect(window_, true);
    while (parts_.size() < areas.size()) {
      SDL_Window* extra =
          SDL_CreateWindow(design_.caption.c_str(), 0, 0, 1, 1,
                           SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR);
      if (!extra)
        vb::Raise(vb::kInvalidCall, std::string("cannot create a window: ") + SDL_GetError());
      SetOverrideRedirect(extra, true);
      const Window xid = XidOf(extra);
      // Destroyed from outside, it ends the window as the first one would.
      if (xid) Trapped(owner_.x_, [&] { XSelectInput(owner_.x_, xid, StructureNotifyMask); });
      parts_.push_back({extra, xid, {}});
      if (mapped_) SDL_ShowWindow(extra);
    }
    for (size_t i = 0; i < areas.size(); ++i) {
      const plat::Rect& a = areas[i];
      parts_[i].area = {a.left - x_, a.top - y_, a.right - x_, a.bottom - y_};
      SDL_SetWindowSize(parts_[i].window, a.right - a.left, a.bottom - a.top);
      SDL_SetWindowPosition(parts_[i].window, a.left, a.top);
    }
    // The pointer's look (hidden, for the saver) is applied to the new windows as well.
    SDL_SetCursor(nullptr);
    if (mapped_) Push({plat::Rect{0, 0, w, h}});
  }
  if (remap) UpdateMapping();
}

void SdlWindow::ShowParts(bool show) {
  for (size_t i = 1; i < parts_.size(); ++i) {
    if (show) {
      SDL_ShowWindow(parts_[i].window);
    } else {
      SDL_HideWindow(parts_[i].window);
    }
  }
}

bool SdlWindow::Owns(Window w) const {
  if (w == xid_) return true;
  return std::any_of(parts_.begin(), parts_.end(), [w](const Part& p) { return p.xid == w; });
}

plat::Point SdlWindow::PartOrigin(uint32_t sdlId) const {
  for (const Part& p : parts_) {
    if (SDL_GetWindowID(p.window) == sdlId) return {p.area.left, p.area.top};
  }
  return {};
}

}  // namespace sdl
