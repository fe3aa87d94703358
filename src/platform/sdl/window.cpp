// Our own windows: SDL windows whose client areas are the X11 presenter's images, sent to the
// window on the backend's own connection.
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/xlib.h"
#include "platform/toolkit/message_box.h"
#include "platform/toolkit/pictures.h"
#include "runtime/error.h"

namespace sdl {
namespace {

// Whether an EWMH window manager runs: the root names its check window, which names itself.
bool EwmhManager(Display* x) {
  const Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False);
  auto named = [&](Window w) -> Window {
    Atom type;
    int format;
    unsigned long n = 0, after;
    unsigned char* data = nullptr;
    Window found = 0;
    const bool ok = Trapped(x, [&] {
      if (XGetWindowProperty(x, w, check, 0, 1, False, XA_WINDOW, &type, &format, &n, &after,
                             &data) == Success &&
          data && n == 1 && format == 32)
        found = *reinterpret_cast<Window*>(data);
    });
    if (data) XFree(data);
    return ok ? found : 0;
  };
  const Window wm = named(DefaultRootWindow(x));
  return wm != 0 && named(wm) == wm;
}

}  // namespace

SdlWindow::SdlWindow(SdlBackend& owner, const plat::WindowSpec& design, plat::WindowEvents* events)
    : owner_(owner), design_(design), events_(events) {
  uint32_t flags = SDL_WINDOW_HIDDEN;
  if (design.borderStyle == 0) flags |= SDL_WINDOW_BORDERLESS;
  // SDL keeps such a window out of the pager as well, and so out of Alt+Tab: a window with a
  // title bar is kept out of the taskbar only (below), as it is on Windows.
  const bool skipTaskbarOnly = !design.showInTaskbar && design.borderStyle != 0;
  if (!design.showInTaskbar && !skipTaskbarOnly) flags |= SDL_WINDOW_SKIP_TASKBAR;
  window_ = SDL_CreateWindow(design.caption.c_str(), 0, 0, 1, 1, flags);
  if (!window_)
    vb::Raise(vb::kInvalidCall, std::string("cannot create a window: ") + SDL_GetError());
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11) {
    xid_ = info.info.x11.window;
    // For window managers that read the Motif hints: no border and no title bar for a
    // borderless window; a fixed dialog may be moved, minimised and closed, not resized or
    // maximised.
    Display* x = info.info.x11.display;
    const Atom hints = XInternAtom(x, "_MOTIF_WM_HINTS", False);
    constexpr long kFunctions = 1, kDecorations = 2;
    constexpr long kMove = 4, kMinimize = 8, kClose = 32;
    constexpr long kBorder = 2, kTitle = 8, kMenu = 16, kMinimizeBox = 32;
    const long dialog[5] = {kFunctions | kDecorations,
                            kMove | kClose | (design.minButton ? kMinimize : 0),
                            kBorder | kTitle | kMenu | (design.minButton ? kMinimizeBox : 0), 0, 0};
    const long bare[5] = {kDecorations, 0, 0, 0, 0};
    XChangeProperty(x, xid_, hints, hints, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(design.borderStyle == 0 ? bare : dialog),
                    5);
    if (skipTaskbarOnly) {
      // Read by the window manager as the window is mapped. A dialog, too: managers that leave
      // normal windows kept out of the taskbar out of Alt+Tab (openbox) still offer a dialog.
      const Atom state = XInternAtom(x, "_NET_WM_STATE", False),
                 skip = XInternAtom(x, "_NET_WM_STATE_SKIP_TASKBAR", False),
                 type = XInternAtom(x, "_NET_WM_WINDOW_TYPE", False),
                 dialogType = XInternAtom(x, "_NET_WM_WINDOW_TYPE_DIALOG", False);
      XChangeProperty(x, xid_, state, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&skip), 1);
      XChangeProperty(x, xid_, type, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&dialogType), 1);
    }
    // Made before our own connection looks at the window.
    XSync(x, False);
  }
  handle_ = static_cast<plat::Hwnd>(xid_);
  // A window of ours that another client destroys is reported on our own connection, and its
  // frames go out there.
  std::string why;
  XWindowAttributes a;
  if (!xid_ || !image_.Open(owner_.x_, xid_, a, why)) {
    SDL_DestroyWindow(window_);
    vb::Raise(vb::kInvalidCall, "cannot draw into a window: " + why);
  }
  Trapped(owner_.x_, [&] { XSelectInput(owner_.x_, xid_, StructureNotifyMask); });
  if (!design.icons.empty() && design.icons[0]) {
    const plat::Image& icon = *design.icons[0];
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(icon.pixels.data()), icon.width,
                                           icon.height, 32, icon.width * 4, SDL_PIXELFORMAT_RGB888);
    if (s) {
      SDL_SetWindowIcon(window_, s);
      SDL_FreeSurface(s);
    }
  }
  owner_.windows_.push_back(this);
}

SdlWindow::~SdlWindow() {
  std::erase(owner_.windows_, this);
  std::erase(owner_.orphans_, this);
  std::erase(owner_.held_, this);
  if (!gone_) {
    SDL_SetCursor(SDL_GetDefaultCursor());
    for (auto& [image, cursor] : cursors_) SDL_FreeCursor(cursor);
  }
  // A window destroyed from outside (with its parent) is gone already; SDL would wait for
  // it to unmap, forever. Its bookkeeping is left to the end of the process.
  if (gone_) {
    owner_.lostWindows_ = true;
    return;
  }
  for (size_t i = 1; i < parts_.size(); ++i) SDL_DestroyWindow(parts_[i].window);
  SDL_DestroyWindow(window_);
}

void SdlWindow::SetBounds(int32_t x, int32_t y, int32_t w, int32_t h) {
  w = std::max(w, 0);
  h = std::max(h, 0);
  if (w != Width() || h != Height()) {
    image_.Resize(w, h);
    image_.Image().Fill(design_.backColor);
    ClientReplaced();
    if (!Spans()) SDL_SetWindowSize(window_, std::max(w, 1), std::max(h, 1));
  }
  x_ = x;
  y_ = y;
  if (parent_) {
    Trapped(owner_.x_, [&] { XMoveWindow(owner_.x_, xid_, x, y); });
  } else if (Spans()) {
    LayOut();
  } else {
    SDL_SetWindowPosition(window_, x, y);
  }
  UpdateMapping();
}

plat::Rect SdlWindow::ScreenRect() const {
  int32_t ox = 0, oy = 0;
  if (parent_) {
    plat::Rect pr;
    if (owner_.GetWindowRect(static_cast<plat::Hwnd>(parent_), &pr)) ox = pr.left, oy = pr.top;
  }
  return plat::OuterRect(ox + x_, oy + y_, Width(), Height(), design_.borderStyle != 0);
}

plat::Point SdlWindow::ClientOrigin() const {
  return plat::ClientOrigin(ScreenRect(), design_.borderStyle != 0);
}

void SdlWindow::UpdateMapping() {
  const bool want = visible_ && !gone_ && !orphaned_ && Width() > 0 && Height() > 0;
  if (want && !mapped_) {
    if (parent_) {
      // SDL waits for its window to be mapped, for ever if the host takes it away first:
      // a child window is mapped on our own connection, and SDL hears of it as it comes.
      Trapped(owner_.x_, [&] { XMapWindow(owner_.x_, xid_); });
    } else {
      SDL_ShowWindow(window_);
      ShowParts(true);
    }
    mapped_ = true;
    // A window with a title bar opens active, as it does on Windows, so its focused control
    // takes the keys at once, window manager or not.
    if (design_.borderStyle != 0 && !parent_) SDL_SetWindowInputFocus(window_);
    Push({plat::Rect{0, 0, Width(), Height()}});
  } else if (!want && mapped_) {
    if (parent_) {
      if (!gone_) Trapped(owner_.x_, [&] { XUnmapWindow(owner_.x_, xid_); });
    } else {
      ShowParts(false);
      SDL_HideWindow(window_);
    }
    mapped_ = false;
  }
}

void SdlWindow::SetVisible(bool v) {
  visible_ = v;
  UpdateMapping();
}

void SdlWindow::SetTopmost() {
  SDL_SetWindowAlwaysOnTop(window_, SDL_TRUE);
  // Asking the window manager is all SDL does for a mapped window; state it on the window too,
  // so that it holds (and shows) without one.
  // Through SDL's own connection, so it lands after what SDL itself writes there.
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11) {
    Display* x = info.info.x11.display;
    const Atom state = XInternAtom(x, "_NET_WM_STATE", False),
               above = XInternAtom(x, "_NET_WM_STATE_ABOVE", False);
    XChangeProperty(x, xid_, state, XA_ATOM, 32, PropModeAppend,
                    reinterpret_cast<const unsigned char*>(&above), 1);
    XRaiseWindow(x, xid_);
    for (const Part& p : parts_) XRaiseWindow(x, p.xid);
    XFlush(x);
  }
  if (!mapped_) return;
  SDL_RaiseWindow(window_);
  if (design_.takesOverInput && !parent_) {
    SDL_SetWindowInputFocus(window_);
    wantGrab_ = true;
    TryGrab();
    SDL_DisableScreenSaver();
  }
}

void SdlWindow::Activate(Time when) {
  if (!mapped_ || gone_ || parent_) return;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return;
  Display* x = info.info.x11.display;
  const Window root = DefaultRootWindow(x);
  XRaiseWindow(x, xid_);
  // Under an EWMH window manager the manager activates it (and brings it back from the
  // taskbar or another desktop); without one the window takes the focus itself.
  if (EwmhManager(x)) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = xid_;
    e.xclient.message_type = XInternAtom(x, "_NET_ACTIVE_WINDOW", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = 1;  // from an application
    e.xclient.data.l[1] = static_cast<long>(when);
    XSendEvent(x, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  } else {
    Trapped(x, [&] { XSetInputFocus(x, xid_, RevertToParent, when); });
  }
  XFlush(x);
}

void SdlWindow::Focus() {
  if (mapped_) SDL_SetWindowInputFocus(window_);
}

plat::Image& SdlWindow::Client() {
  return image_.Image();
}

void SdlWindow::Push(const std::vector<plat::Rect>& rects) {
  if (!mapped_ || gone_) return;
  if (parts_.empty()) {
    image_.Put(rects);
    return;
  }
  for (const Part& p : parts_) image_.PutPart(p.xid, p.area, rects);
}

void SdlWindow::Lose() {
  image_.Lose();
  gone_ = true;
  mapped_ = false;
}

void SdlWindow::SetPointer(const plat::IconPicture* pointer) {
  const plat::Image* picture = pointer ? &pointer->image : nullptr;
  const std::vector<uint8_t>* opaque = pointer ? &pointer->opaque : nullptr;
  const plat::Point hot = pointer ? pointer->hotspot : plat::Point{};
  if (!picture) {
    SDL_SetCursor(SDL_GetDefaultCursor());
    return;
  }
  SDL_Cursor*& cursor = cursors_[picture];
  if (!cursor) {
    std::vector<uint32_t> argb = toolkit::IconArgb(*picture, opaque);
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormatFrom(argb.data(), picture->width, picture->height, 32,
                                           picture->width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return;
    cursor = SDL_CreateColorCursor(s, hot.x, hot.y);
    SDL_FreeSurface(s);
    if (!cursor) return;
  }
  SDL_SetCursor(cursor);
}

void SdlWindow::Present(const std::vector<plat::Rect>& changed, bool pace) {
  owner_.presenter_.Present(pace, [&] { Push(changed); });
  // Push waited for the server to have it: the frame is on the screen.
  if (!mapped_ || gone_ || !plat::FrameReportOn()) return;
  if (parts_.empty()) ReportShown(std::to_string(xid_), {0, 0, Width(), Height()});
  for (const Part& p : parts_) ReportShown(std::to_string(p.xid), p.area);
}

}  // namespace sdl
