// The message pump: SDL's and X's events turned into the toolkit's key and mouse calls, and
// the saver's grabs of keyboard and pointer.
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
#include <utility>

#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/xlib.h"
#include "platform/toolkit/message_box.h"
#include "platform/toolkit/pictures.h"
#include "runtime/error.h"

namespace sdl {
namespace {

int16_t VirtualKey(SDL_Keycode k) {
  if (k >= 'a' && k <= 'z') return static_cast<int16_t>(k - 'a' + 'A');
  if (k >= '0' && k <= '9') return static_cast<int16_t>(k);
  if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<int16_t>(112 + (k - SDLK_F1));
  switch (k) {
    case SDLK_RETURN:
      return 13;
    case SDLK_ESCAPE:
      return 27;
    case SDLK_SPACE:
      return 32;
    case SDLK_BACKSPACE:
      return 8;
    case SDLK_TAB:
      return 9;
    case SDLK_LEFT:
      return 37;
    case SDLK_UP:
      return 38;
    case SDLK_RIGHT:
      return 39;
    case SDLK_DOWN:
      return 40;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      return 16;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
      return 17;
    case SDLK_LALT:
    case SDLK_RALT:
      return 18;
    default:
      return 0;
  }
}

int16_t ShiftState(uint16_t mod) {
  return plat::ShiftBits(mod & KMOD_SHIFT, mod & KMOD_CTRL, mod & KMOD_ALT);
}

int16_t Button(uint8_t b) {
  switch (b) {
    case SDL_BUTTON_LEFT:
      return plat::kLeftButton;
    case SDL_BUTTON_RIGHT:
      return plat::kRightButton;
    case SDL_BUTTON_MIDDLE:
      return plat::kMiddleButton;
    default:
      return 0;
  }
}

int16_t Buttons(uint32_t state) {
  return plat::ButtonBits(state & SDL_BUTTON_LMASK, state & SDL_BUTTON_RMASK,
                          state & SDL_BUTTON_MMASK);
}

}  // namespace

void SdlBackend::Dispatch(const SDL_Event& e) {
  auto target = [&](uint32_t id) -> plat::WindowEvents* {
    SdlWindow* w = BySdlId(id);
    return w && !w->gone_ && !Held(w) ? w->events_ : nullptr;
  };
  // Keys that come by our keyboard grab while the focus is elsewhere name no window: they are
  // the grabbing window's.
  auto keyTarget = [&](uint32_t id) -> plat::WindowEvents* {
    if (id == 0) {
      for (SdlWindow* w : windows_) {
        if (w->wantGrab_ && !w->gone_ && !Held(w)) return w->events_;
      }
    }
    return target(id);
  };
  switch (e.type) {
    case SDL_KEYDOWN:
      if (auto* t = keyTarget(e.key.windowID))
        t->OnKeyDown(VirtualKey(e.key.keysym.sym), ShiftState(e.key.keysym.mod));
      break;
    case SDL_KEYUP:
      if (auto* t = keyTarget(e.key.windowID))
        t->OnKeyUp(VirtualKey(e.key.keysym.sym), ShiftState(e.key.keysym.mod));
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (auto* t = target(e.button.windowID)) {
        const plat::Point o = BySdlId(e.button.windowID)->PartOrigin(e.button.windowID);
        t->OnMouseDown(Button(e.button.button), ShiftState(SDL_GetModState()), o.x + e.button.x,
                       o.y + e.button.y);
      }
      break;
    case SDL_MOUSEBUTTONUP:
      if (auto* t = target(e.button.windowID)) {
        const plat::Point o = BySdlId(e.button.windowID)->PartOrigin(e.button.windowID);
        t->OnMouseUp(Button(e.button.button), ShiftState(SDL_GetModState()), o.x + e.button.x,
                     o.y + e.button.y);
      }
      break;
    case SDL_MOUSEMOTION:
      if (SdlWindow* w = BySdlId(e.motion.windowID); w && !w->gone_ && !Held(w) && w->events_) {
        // SDL reports a stale position when a window first gets the pointer; the server's
        // own pointer position is the truth, and a report without movement is no movement.
        int32_t x = e.motion.x, y = e.motion.y;
        Window root, child;
        int rx, ry, wx, wy;
        unsigned int mask;
        if (XQueryPointer(x_, w->xid_, &root, &child, &rx, &ry, &wx, &wy, &mask)) x = wx, y = wy;
        // Over several monitors' windows, the place is the one window's, from its own origin.
        if (!w->parts_.empty()) x = rx - w->x_, y = ry - w->y_;
        if (w->lastMouse_ && w->lastMouse_->x == x && w->lastMouse_->y == y) break;
        w->lastMouse_ = plat::Point{x, y};
        w->events_->OnMouseMove(Buttons(e.motion.state), ShiftState(SDL_GetModState()), x, y);
      }
      break;
    case SDL_WINDOWEVENT:
      if (SdlWindow* w = BySdlId(e.window.windowID)) {
        // SDL lets go of grabs it did not make as the focus comes and goes: take them again.
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
            e.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
            e.window.event == SDL_WINDOWEVENT_SHOWN) {
          w->keyboardGrabbed_ = w->pointerGrabbed_ = false;
        }
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
            e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          w->Push({plat::Rect{0, 0, w->Width(), w->Height()}});
        } else if (e.window.event == SDL_WINDOWEVENT_CLOSE && w->events_ && !Held(w)) {
          w->events_->OnCloseRequest();
        }
      }
      break;
    default:
      break;
  }
}

void SdlBackend::DoEvents() {
  EnsureVideo();
  HandleXEvents();
  std::vector<std::pair<plat::Hwnd, uint32_t>> posted;
  posted.swap(posted_);
  for (const auto& [w, msg] : posted) {
    SdlWindow* win = ByHandle(w);
    if (win && msg == plat::WM_CLOSE && win->events_ && !Held(win)) win->events_->OnCloseRequest();
  }
  SDL_Event e;
  while (SDL_PollEvent(&e)) Dispatch(e);
  const std::vector<SdlWindow*> snapshot = windows_;
  for (SdlWindow* w : snapshot) {
    if (std::find(windows_.begin(), windows_.end(), w) == windows_.end()) continue;
    w->TryGrab();
  }
  if (!openers_.empty()) CollectOpeners();
}

bool SdlBackend::WaitForMessage(int32_t timeoutMs) {
  EnsureVideo();
  if (!posted_.empty() || !orphans_.empty() || XPending(x_)) return true;
  // Other clients' windows arrive on our own connection, which SDL does not watch: wake
  // often enough to notice a parent going away.
  const int32_t slice = timeoutMs < 0 ? 50 : std::min(timeoutMs, 50);
  SDL_WaitEventTimeout(nullptr, slice);
  return true;
}

bool SdlWindow::ReleaseGrab() {
  if (!wantGrab_) return false;
  wantGrab_ = false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!gone_ && SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11) {
    XUngrabKeyboard(info.info.x11.display, CurrentTime);
    XUngrabPointer(info.info.x11.display, CurrentTime);
    XFlush(info.info.x11.display);
  }
  keyboardGrabbed_ = pointerGrabbed_ = false;
  return true;
}

void SdlWindow::TryGrab() {
  if (!wantGrab_ || !mapped_ || gone_ || (keyboardGrabbed_ && pointerGrabbed_)) return;
  // On SDL's connection, so that SDL keeps getting the input; one attempt each per frame.
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return;
  Display* x = info.info.x11.display;
  if (!keyboardGrabbed_) {
    keyboardGrabbed_ =
        XGrabKeyboard(x, xid_, True, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
  }
  if (!pointerGrabbed_) {
    constexpr unsigned kMask =
        ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask;
    // Kept to the window, which on several monitors would be the first monitor only.
    const Window confine = parts_.empty() ? xid_ : None;
    pointerGrabbed_ = XGrabPointer(x, xid_, True, kMask, GrabModeAsync, GrabModeAsync, confine,
                                   None, CurrentTime) == GrabSuccess;
  }
}

}  // namespace sdl
