// Other clients' windows through our own Xlib connection: finding them by title, their
// rectangles and styles, making one the parent of ours, and noticing when one goes.
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/xlib.h"
#include "platform/toolkit/message_box.h"
#include "platform/toolkit/pictures.h"
#include "runtime/error.h"

namespace sdl {

plat::Hwnd SdlBackend::FindWindowA(const char*, const char* title) {
  if (!title) return 0;
  // Top-level windows of every client: the root's children and, under a window manager,
  // the client windows inside its frames.
  Window root, parent, *kids = nullptr;
  unsigned int n = 0;
  plat::Hwnd found = 0;
  Trapped(x_, [&] {
    if (!XQueryTree(x_, DefaultRootWindow(x_), &root, &parent, &kids, &n)) return;
    for (unsigned int i = 0; i < n && !found; ++i) {
      if (WindowTitle(x_, kids[i]) == title) {
        found = static_cast<plat::Hwnd>(kids[i]);
        break;
      }
      Window r2, p2, *inner = nullptr;
      unsigned int m = 0;
      if (XQueryTree(x_, kids[i], &r2, &p2, &inner, &m)) {
        for (unsigned int j = 0; j < m; ++j) {
          if (WindowTitle(x_, inner[j]) == title) {
            found = static_cast<plat::Hwnd>(inner[j]);
            break;
          }
        }
        if (inner) XFree(inner);
      }
    }
    if (kids) XFree(kids);
  });
  // A saver or dialog that is starting holds the display's instance selection before its
  // window has a title: it counts as found.
  if (!found) found = static_cast<plat::Hwnd>(instance_->OtherOwner());
  // A saver running natively on the Wayland compositor has no X window: the session's lock
  // stands for it (the handle only says that one was found).
  if (!found && instance_->HeldInSession()) found = static_cast<plat::Hwnd>(DefaultRootWindow(x_));
  return found;
}

int32_t SdlBackend::GetWindowRect(plat::Hwnd w, plat::Rect* r) {
  if (SdlWindow* win = ByHandle(w)) {
    *r = win->ScreenRect();
    return 1;
  }
  if (w == 0) return 0;
  if (!Watch(static_cast<Window>(static_cast<uint32_t>(w)))) return 0;
  XWindowAttributes a;
  int x = 0, y = 0;
  Window child;
  bool ok = false;
  ok = Trapped(x_,
               [&] {
                 ok = XGetWindowAttributes(x_, static_cast<Window>(static_cast<uint32_t>(w)), &a) &&
                      XTranslateCoordinates(x_, static_cast<Window>(static_cast<uint32_t>(w)),
                                            DefaultRootWindow(x_), 0, 0, &x, &y, &child);
               }) &&
       ok;
  if (!ok) return 0;
  *r = {x, y, x + a.width, y + a.height};
  return 1;
}

int32_t SdlBackend::GetWindowLongA(plat::Hwnd w, int32_t index) {
  if (index != plat::GWL_STYLE) return 0;
  if (ByHandle(w)) return Backend::GetWindowLongA(w, index);
  // Another client's window: WS_VISIBLE while it is mapped.
  XWindowAttributes a;
  bool ok = false;
  Trapped(x_, [&] {
    ok = XGetWindowAttributes(x_, static_cast<Window>(static_cast<uint32_t>(w)), &a);
  });
  return ok && a.map_state != IsUnmapped ? 0x10000000 : 0;
}

plat::Hwnd SdlBackend::SetParent(plat::Hwnd child, plat::Hwnd parent) {
  SdlWindow* win = ByHandle(child);
  if (!win) return 0;
  const plat::Hwnd old = static_cast<plat::Hwnd>(win->parent_);
  const Window target =
      parent ? static_cast<Window>(static_cast<uint32_t>(parent)) : DefaultRootWindow(x_);
  if (parent) {
    win->wantedParent_ = target;
    const bool seen = std::find(watched_.begin(), watched_.end(), target) != watched_.end();
    const bool there = Watch(target);
    if (!there) {
      // A host that was there and is gone takes our window with it, however early; an id that
      // never named a window changes nothing.
      if (seen) Orphan(win);
      return 0;
    }
  }
  const bool ok = Trapped(x_, [&] { XReparentWindow(x_, win->xid_, target, win->x_, win->y_); });
  if (!ok) {
    if (parent && !Watch(target)) {  // gone in the meantime
      Orphan(win);
      return 0;
    }
    // The window is there but cannot hold ours (an input-only window, say): ours would show as
    // a window of its own, so it never shows, and the caller hears of it as an error.
    win->orphaned_ = true;
    win->UpdateMapping();
    vb::Raise(vb::kInvalidCall, "cannot place the window inside window " +
                                    std::to_string(static_cast<unsigned long>(target)));
  }
  win->parent_ = parent ? target : 0;
  return old;
}

bool SdlBackend::Watch(Window w) {
  if (HostGone(w)) return false;
  XWindowAttributes a;
  bool there = false;
  // Selected first and looked at after: a window that goes between the two is reported.
  there = Trapped(x_,
                  [&] {
                    XSelectInput(x_, w, StructureNotifyMask);
                    there = XGetWindowAttributes(x_, w, &a);
                  }) &&
          there;
  if (there && std::find(watched_.begin(), watched_.end(), w) == watched_.end())
    watched_.push_back(w);
  if (!there && std::find(watched_.begin(), watched_.end(), w) != watched_.end())
    goneHosts_.push_back(w);
  return there;
}

bool SdlBackend::HostGone(Window w) const {
  return std::find(goneHosts_.begin(), goneHosts_.end(), w) != goneHosts_.end();
}

void SdlBackend::Orphan(SdlWindow* win) {
  win->orphaned_ = true;
  win->UpdateMapping();
  if (std::find(orphans_.begin(), orphans_.end(), win) == orphans_.end()) orphans_.push_back(win);
}

int32_t SdlBackend::PostMessageA(plat::Hwnd w, uint32_t msg, int32_t, int32_t) {
  if (ByHandle(w)) {
    posted_.push_back({w, msg});
    return 1;
  }
  if (msg != plat::WM_CLOSE || w == 0) return 0;
  // Another client's window: WM_CLOSE is the window manager's request to close it.
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = static_cast<Window>(static_cast<uint32_t>(w));
  e.xclient.message_type = XInternAtom(x_, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(x_, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  return Trapped(x_, [&] { XSendEvent(x_, e.xclient.window, False, NoEventMask, &e); }) ? 1 : 0;
}

int32_t SdlBackend::SetForegroundWindow(plat::Hwnd w) {
  if (SdlWindow* win = ByHandle(w)) {
    win->Activate(CurrentTime);
    return 1;
  }
  // Another instance's window: that instance is asked, through the display, to raise it.
  return w != 0 && instance_->AskToActivate(static_cast<Window>(static_cast<uint32_t>(w))) ? 1 : 0;
}

void SdlBackend::ActivateRequested(Window w, Time when) {
  if (!ByHandle(static_cast<plat::Hwnd>(w))) return;  // not ours, or gone
  // The newest top-level window of ours comes up: the named one, or the box open over it.
  for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
    SdlWindow* win = *it;
    if (win->mapped_ && !win->gone_ && !win->parent_) {
      win->Activate(when);
      return;
    }
  }
}

void SdlBackend::HandleXEvents() {
  while (XPending(x_)) {
    XEvent e;
    XNextEvent(x_, &e);
    Window asked;
    Time when;
    if (instance_->IsActivateRequest(e, &asked, &when)) ActivateRequested(asked, when);
    if (randrEvent_ >= 0 &&
        (e.type == randrEvent_ + RRScreenChangeNotify || e.type == randrEvent_ + RRNotify)) {
      monitorsChanged_ = true;
      continue;
    }
    if (e.type != DestroyNotify) continue;
    const Window gone = e.xdestroywindow.window;
    if (std::find(watched_.begin(), watched_.end(), gone) != watched_.end() && !HostGone(gone))
      goneHosts_.push_back(gone);
    const std::vector<SdlWindow*> snapshot = windows_;
    for (SdlWindow* win : snapshot) {
      if (std::find(windows_.begin(), windows_.end(), win) == windows_.end()) continue;
      if (win->gone_) continue;
      if (win->parent_ == gone || win->Owns(gone)) {
        win->Lose();
        if (win->events_ && !Held(win)) win->events_->OnDestroyed();
      } else if (win->wantedParent_ == gone) {
        Orphan(win);  // not placed in it yet: our window is still there
      }
    }
  }
  if (std::exchange(monitorsChanged_, false)) FollowMonitors();
  const std::vector<SdlWindow*> orphans = std::exchange(orphans_, {});
  for (SdlWindow* win : orphans) {
    if (std::find(windows_.begin(), windows_.end(), win) == windows_.end()) continue;
    if (Held(win)) continue;
    if (win->events_) win->events_->OnDestroyed();
  }
}

}  // namespace sdl
