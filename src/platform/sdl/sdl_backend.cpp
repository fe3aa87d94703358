#include "platform/sdl/sdl_backend.h"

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

#include "platform/toolkit/message_box.h"
#include "platform/toolkit/pictures.h"
#include "runtime/error.h"

extern char** environ;

namespace sdl {
namespace {

int g_xError = 0;

int TrapXError(Display*, XErrorEvent* e) {
  g_xError = e->error_code;
  return 0;
}

int DisplayGone(Display*) {
  std::fputs("velmora: the display connection was lost\n", stderr);
  std::fflush(nullptr);
  _exit(0);
}

// Runs f with X errors trapped; true when it caused none.
template <typename F>
bool Trapped(Display* d, F&& f) {
  XSync(d, False);
  g_xError = 0;
  f();
  XSync(d, False);
  return g_xError == 0;
}

std::string WindowTitle(Display* d, Window w) {
  static const Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
  static const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  Atom type;
  int format;
  unsigned long n, after;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(d, w, netName, 0, 1024, False, utf8, &type, &format, &n, &after, &data) ==
          Success &&
      data) {
    title.assign(reinterpret_cast<char*>(data), n);
    XFree(data);
    return title;
  }
  char* name = nullptr;
  if (XFetchName(d, w, &name) && name) {
    title = name;
    XFree(name);
  }
  return title;
}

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

// Thin rectangles (a row's span each) are gathered into bands of rows, one request per band.
void AddToBands(std::vector<SDL_Rect>& bands, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  constexpr int32_t kBand = 32;
  if (!bands.empty() && y1 - y0 < kBand && bands.back().y / kBand == y0 / kBand &&
      (bands.back().y + bands.back().h - 1) / kBand == (y1 - 1) / kBand) {
    SDL_Rect& b = bands.back();
    const int32_t bx0 = std::min(b.x, x0), by0 = std::min(b.y, y0);
    const int32_t bx1 = std::max(b.x + b.w, x1), by1 = std::max(b.y + b.h, y1);
    b = {bx0, by0, bx1 - bx0, by1 - by0};
  } else {
    bands.push_back({x0, y0, x1 - x0, y1 - y0});
  }
}

[[noreturn]] void Fatal(const char* what) {
  std::fprintf(stderr, "velmora: %s\n", what);
  std::exit(1);
}

// SDL asks for the session bus as it starts (input methods, screen saver inhibition). Where no
// bus is named and none is at its usual place, the D-Bus library would start one through a
// PATH search for dbus-launch, which may outlive us: for SDL's set-up, name one that does not
// exist, so the library gives up at once.
class NoBusAutolaunch {
 public:
  NoBusAutolaunch() {
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS")) return;
    if (const char* run = std::getenv("XDG_RUNTIME_DIR")) {
      struct stat st;
      if (stat((std::string(run) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return;
    }
    set_ = setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1) == 0;
  }
  ~NoBusAutolaunch() {
    if (set_) unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
  NoBusAutolaunch(const NoBusAutolaunch&) = delete;
  NoBusAutolaunch& operator=(const NoBusAutolaunch&) = delete;

 private:
  bool set_ = false;
};

}  // namespace

// The desktop backend is X11's: SDL may use no other video driver, whatever the environment
// asks for, and never falls back to one that shows nothing.
void SdlBackend::InitVideo() {
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
  NoBusAutolaunch noBus;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "velmora: cannot show windows on the X display: %s\n", SDL_GetError());
    std::exit(1);
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "x11") != 0) {
    std::fprintf(stderr, "velmora: needs the X11 video driver, but SDL uses '%s'\n",
                 driver ? driver : "none");
    std::exit(1);
  }
}

SdlBackend::SdlBackend(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (i > 1) arguments_ += ' ';
    arguments_ += argv[i];
  }
  x_ = XOpenDisplay(nullptr);
  if (!x_) {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) Fatal("cannot open the X display: DISPLAY is not set");
    const std::string what = std::string("cannot open the X display '") + name +
                             "' (no server there, or it refuses us: see XAUTHORITY)";
    Fatal(what.c_str());
  }
  XSetErrorHandler(TrapXError);
  XSetIOErrorHandler(DisplayGone);
  instance_ = std::make_unique<InstanceLock>(x_);

  const int screen = DefaultScreen(x_);
  metrics_.widthPx = DisplayWidth(x_, screen);
  metrics_.heightPx = DisplayHeight(x_, screen);
  const int mm = DisplayWidthMM(x_, screen);
  float tpp = 15;
  if (mm > 0) {
    const double dpi = metrics_.widthPx * 25.4 / mm;
    tpp = static_cast<float>(std::clamp(std::lround(1440.0 / dpi), 1L, 30L));
  }
  metrics_.twipsPerPixelX = metrics_.twipsPerPixelY = tpp;
}

void SdlBackend::EnsureVideo() {
  if (videoReady_) return;
  videoReady_ = true;
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");  // only the saver window holds blanking off
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // Window surfaces go straight to the X server (shared memory), not through a GL renderer.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  InitVideo();
  SDL_AddEventWatch(&SdlBackend::WatchEvent, this);
  // SDL sets handlers of its own; ours stay the ones for both connections.
  XSetErrorHandler(TrapXError);
  XSetIOErrorHandler(DisplayGone);
  SDL_DisplayMode mode;
  if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0) {
    pacer_.SetRefreshRate(mode.refresh_rate);
  }
}

SdlBackend::~SdlBackend() {
  if (videoReady_) {
    SDL_DelEventWatch(&SdlBackend::WatchEvent, this);
    SDL_Quit();
  }
  if (x_) XCloseDisplay(x_);
}

int SdlBackend::WatchEvent(void* self, SDL_Event* e) {
  // Runs as SDL posts the event, before anything can ask for the window's surface again:
  // SDL has only marked the surface stale, and the next SDL_GetWindowSurface frees it (and may
  // hand out a new one at the same address). Keep the pixels while they are still there.
  if (e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
    if (SdlWindow* w = static_cast<SdlBackend*>(self)->BySdlId(e->window.windowID)) w->Unbind();
  }
  return 0;
}

SdlWindow* SdlBackend::ByHandle(plat::Hwnd w) const {
  for (SdlWindow* win : windows_) {
    if (win->handle_ == w && w != 0) return win;
  }
  return nullptr;
}

SdlWindow* SdlBackend::BySdlId(uint32_t id) const {
  for (SdlWindow* win : windows_) {
    if (SDL_GetWindowID(win->window_) == id) return win;
  }
  return nullptr;
}

plat::NativeWindow* SdlBackend::OurWindow(plat::Hwnd w) {
  return ByHandle(w);
}

plat::Hwnd SdlBackend::FindWindowA(const char*, const char* title) {
  if (!title) return 0;
  if (std::find(instanceTitles_.begin(), instanceTitles_.end(), title) == instanceTitles_.end())
    instanceTitles_.emplace_back(title);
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
  return found;
}

void SdlBackend::ApplyCursor() {
  EnsureVideo();
  SDL_ShowCursor(cursorCount_ < 0 ? SDL_DISABLE : SDL_ENABLE);
}

int32_t SdlBackend::ShowCursor(int32_t show) {
  cursorCount_ += show ? 1 : -1;
  ApplyCursor();
  return cursorCount_;
}

int32_t SdlBackend::SystemParametersInfoA(uint32_t action, int32_t, void*, uint32_t) {
  if (action == plat::SPI_SETSCREENSAVEACTIVE) {
    EnsureVideo();
    SDL_EnableScreenSaver();
  }
  return 1;
}

int32_t SdlBackend::SetWindowPos(plat::Hwnd w, plat::Hwnd after, int32_t, int32_t, int32_t, int32_t,
                                 uint32_t) {
  SdlWindow* win = ByHandle(w);
  if (!win) return 0;
  if (after == plat::HWND_TOPMOST) win->SetTopmost();
  return 1;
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
  Trapped(x_, [&] {
    ok = XGetWindowAttributes(x_, static_cast<Window>(static_cast<uint32_t>(w)), &a) &&
         XTranslateCoordinates(x_, static_cast<Window>(static_cast<uint32_t>(w)),
                               DefaultRootWindow(x_), 0, 0, &x, &y, &child);
  });
  if (!ok || g_xError) return 0;
  *r = {x, y, x + a.width, y + a.height};
  return 1;
}

int32_t SdlBackend::GetWindowLongA(plat::Hwnd w, int32_t index) {
  if (index != plat::GWL_STYLE) return 0;
  if (SdlWindow* win = ByHandle(w)) return win->style_;
  XWindowAttributes a;
  bool ok = false;
  Trapped(x_, [&] {
    ok = XGetWindowAttributes(x_, static_cast<Window>(static_cast<uint32_t>(w)), &a);
  });
  return ok && a.map_state != IsUnmapped ? 0x10000000 : 0;
}

int32_t SdlBackend::SetWindowLongA(plat::Hwnd w, int32_t index, int32_t value) {
  SdlWindow* win = ByHandle(w);
  if (!win || index != plat::GWL_STYLE) return 0;
  const int32_t old = win->style_;
  win->style_ = value;
  return old;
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
  Trapped(x_, [&] {
    XSelectInput(x_, w, StructureNotifyMask);
    there = XGetWindowAttributes(x_, w, &a);
  });
  there = there && g_xError == 0;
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

int32_t SdlBackend::GetVersionExA(plat::OsVersionInfoA* info) {
  if (info->dwOSVersionInfoSize != sizeof(plat::OsVersionInfoA)) return 0;
  // The desktop's own locker asks for passwords, not the saver: report the NT family.
  info->dwMajorVersion = 5;
  info->dwMinorVersion = 1;
  info->dwBuildNumber = 2600;
  info->dwPlatformId = plat::VER_PLATFORM_WIN32_NT;
  return 1;
}

void SdlBackend::Sleep(uint32_t ms) {
  SDL_Delay(ms);
}

int32_t SdlBackend::PwdChangePasswordA(const char*, plat::Hwnd, int32_t, int32_t) {
  vb::Raise(53, "File not found: mpr.dll (no screen-saver password service on this desktop)");
}

int32_t SdlBackend::VerifyScreenSavePwd(plat::Hwnd) {
  vb::Raise(53, "File not found: password.cpl (no screen-saver password service on this desktop)");
}

intptr_t SdlBackend::ShellExecuteA(plat::Hwnd, const char* op, const char* file, const char*,
                                   const char*, int32_t) {
  if (!file || !*file || (op && std::strcmp(op, "open") != 0)) return 2;
  // The opener gets the address as its single argument; no shell sees it.
  std::signal(SIGCHLD, SIG_IGN);
  pid_t pid;
  char opener[] = "xdg-open";
  std::string target = file;
  char* argv[] = {opener, target.data(), nullptr};
  // It inherits the standard descriptors and nothing else of ours (the X connections, fonts).
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  const int r = posix_spawnp(&pid, opener, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  return r == 0 ? 42 : 2;
}

std::unique_ptr<plat::NativeWindow> SdlBackend::CreateNativeWindow(const plat::WindowSpec& design,
                                                                   plat::WindowEvents* events) {
  const bool single = held_.empty() && std::find(instanceTitles_.begin(), instanceTitles_.end(),
                                                 design.caption) != instanceTitles_.end();
  // Of two starts at once, the one that does not get the selection ends as if it had found
  // the other's window.
  if (single && !instance_->Take()) EndProgram();
  EnsureVideo();
  return std::make_unique<SdlWindow>(*this, design, events);
}

void SdlBackend::HandleXEvents() {
  while (XPending(x_)) {
    XEvent e;
    XNextEvent(x_, &e);
    if (e.type != DestroyNotify) continue;
    const Window gone = e.xdestroywindow.window;
    if (std::find(watched_.begin(), watched_.end(), gone) != watched_.end() && !HostGone(gone))
      goneHosts_.push_back(gone);
    const std::vector<SdlWindow*> snapshot = windows_;
    for (SdlWindow* win : snapshot) {
      if (std::find(windows_.begin(), windows_.end(), win) == windows_.end()) continue;
      if (win->gone_) continue;
      if (win->parent_ == gone || win->xid_ == gone) {
        win->bound_ = nullptr;  // the surface went with the window
        win->client_ = plat::Image(win->client_.width, win->client_.height);
        win->gone_ = true;
        win->mapped_ = false;
        if (win->events_ && !Held(win)) win->events_->OnDestroyed();
      } else if (win->wantedParent_ == gone) {
        Orphan(win);  // not placed in it yet: our window is still there
      }
    }
  }
  const std::vector<SdlWindow*> orphans = std::exchange(orphans_, {});
  for (SdlWindow* win : orphans) {
    if (std::find(windows_.begin(), windows_.end(), win) == windows_.end()) continue;
    if (Held(win)) continue;
    if (win->events_) win->events_->OnDestroyed();
  }
}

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
        t->OnMouseDown(Button(e.button.button), ShiftState(SDL_GetModState()), e.button.x,
                       e.button.y);
      }
      break;
    case SDL_MOUSEBUTTONUP:
      if (auto* t = target(e.button.windowID)) {
        t->OnMouseUp(Button(e.button.button), ShiftState(SDL_GetModState()), e.button.x,
                     e.button.y);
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
          w->Push({plat::Rect{0, 0, w->client_.width, w->client_.height}});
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
    w->Bind();
    if (w->repaintPending_ && w->events_) {
      w->repaintPending_ = false;
      w->events_->OnRepaint();
    }
  }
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

void SdlBackend::PaceFrame() {
  const uint32_t ms = pacer_.Wait(SDL_GetPerformanceCounter(), SDL_GetPerformanceFrequency());
  if (ms > 0) SDL_Delay(ms);
}

void SdlBackend::EndProgram() {
  std::fflush(nullptr);
  for (SdlWindow* w : windows_) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!w->gone_ && SDL_GetWindowWMInfo(w->window_, &info)) XFlush(info.info.x11.display);
  }
  if (x_) XFlush(x_);
  _exit(0);
}

int SdlBackend::Finish(int status) {
  // Leave the way EndProgram does: the display is told everything, then the process ends.
  // After a window was destroyed from outside SDL cannot shut down cleanly; otherwise it does.
  if (!lostWindows_ && videoReady_) SDL_Quit();
  std::fflush(nullptr);
  if (x_) XFlush(x_);
  _exit(status);
}

void SdlBackend::ReportUnhandledError(const vb::Error& e) {
  const std::string text = e.Report();
  std::fprintf(stderr, "velmora: %s\n", text.c_str());
  std::fflush(stderr);
  // The box is the toolkit's own, drawn like the dialog: it needs nothing the program does not.
  // While it shows, the program's other windows get no input, so none of their handlers runs
  // (or ends the program) under it.
  held_ = windows_;
  // The saver lets go of keyboard and pointer, and the box shows above it, or no one could
  // dismiss it.
  bool above = false;
  for (SdlWindow* w : held_) above = w->ReleaseGrab() || above;
  vbt::ShowMessageBox("Velmora", text, above);
  held_.clear();
}

bool SdlBackend::Held(const SdlWindow* w) const {
  return std::find(held_.begin(), held_.end(), w) != held_.end();
}

SdlWindow::SdlWindow(SdlBackend& owner, const plat::WindowSpec& design, plat::WindowEvents* events)
    : owner_(owner), design_(design), events_(events) {
  uint32_t flags = SDL_WINDOW_HIDDEN;
  if (design.borderStyle == 0) flags |= SDL_WINDOW_BORDERLESS;
  if (!design.showInTaskbar) flags |= SDL_WINDOW_SKIP_TASKBAR;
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
    XFlush(x);
  }
  handle_ = static_cast<plat::Hwnd>(xid_);
  // A window of ours that another client destroys is reported on our own connection.
  if (xid_) Trapped(owner_.x_, [&] { XSelectInput(owner_.x_, xid_, StructureNotifyMask); });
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
  SDL_DestroyWindow(window_);
}

void SdlWindow::SetBounds(int32_t x, int32_t y, int32_t w, int32_t h) {
  w = std::max(w, 0);
  h = std::max(h, 0);
  if (w != client_.width || h != client_.height) {
    Unbind();
    client_ = plat::Image(w, h, design_.backColor);
    MarkRedrawn();
    SDL_SetWindowSize(window_, std::max(w, 1), std::max(h, 1));
  }
  x_ = x;
  y_ = y;
  if (parent_) {
    Trapped(owner_.x_, [&] { XMoveWindow(owner_.x_, xid_, x, y); });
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
  const int32_t fw = design_.borderStyle ? plat::kFrameWidthPx : 0,
                fh = design_.borderStyle ? plat::kFrameHeightPx : 0;
  return {ox + x_, oy + y_, ox + x_ + client_.width + fw, oy + y_ + client_.height + fh};
}

plat::Point SdlWindow::ClientOrigin() const {
  const plat::Rect r = ScreenRect();
  return design_.borderStyle
             ? plat::Point{r.left + plat::kClientInsetX, r.top + plat::kClientInsetY}
             : plat::Point{r.left, r.top};
}

void SdlWindow::UpdateMapping() {
  const bool want = visible_ && !gone_ && !orphaned_ && client_.width > 0 && client_.height > 0;
  if (want && !mapped_) {
    if (parent_) {
      // SDL waits for its window to be mapped, for ever if the host takes it away first:
      // a child window is mapped on our own connection, and SDL hears of it as it comes.
      Trapped(owner_.x_, [&] { XMapWindow(owner_.x_, xid_); });
    } else {
      SDL_ShowWindow(window_);
    }
    mapped_ = true;
    // A window with a title bar opens active, as it does on Windows, so its focused control
    // takes the keys at once, window manager or not.
    if (design_.borderStyle != 0 && !parent_) SDL_SetWindowInputFocus(window_);
    Push({plat::Rect{0, 0, client_.width, client_.height}});
  } else if (!want && mapped_) {
    if (parent_) {
      if (!gone_) Trapped(owner_.x_, [&] { XUnmapWindow(owner_.x_, xid_); });
    } else {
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
    XFlush(x);
  }
  if (!mapped_) return;
  SDL_RaiseWindow(window_);
  const plat::ScreenMetrics s = owner_.metrics_;
  if (design_.borderStyle == 0 && !parent_ && client_.width >= s.widthPx &&
      client_.height >= s.heightPx) {
    // A borderless window over the whole screen is the saver: it takes the input focus and
    // grabs keyboard and pointer, and holds the desktop's own blanking off while it runs.
    SDL_SetWindowInputFocus(window_);
    wantGrab_ = true;
    TryGrab();
    SDL_DisableScreenSaver();
  }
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
    pointerGrabbed_ = XGrabPointer(x, xid_, True, kMask, GrabModeAsync, GrabModeAsync, xid_, None,
                                   CurrentTime) == GrabSuccess;
  }
}

void SdlWindow::Focus() {
  if (mapped_) SDL_SetWindowInputFocus(window_);
}

plat::Image& SdlWindow::Client() {
  Bind();
  return client_;
}

void SdlWindow::Unbind() {
  if (!bound_) return;
  // Keep what the surface shows as memory of our own. Asking SDL for the surface here would
  // free a stale one under us, so the copy relies on being called before that happens.
  plat::Image own(client_.width, client_.height);
  for (int32_t y = 0; y < own.height; ++y) std::copy_n(client_.Row(y), own.width, own.Row(y));
  client_ = std::move(own);
  bound_ = nullptr;
}

void SdlWindow::Bind() {
  if (!mapped_ || gone_) return;
  SDL_Surface* s = SDL_GetWindowSurface(window_);
  const bool fits = s && s->w == client_.width && s->h == client_.height && s->pitch % 4 == 0 &&
                    (s->format->format == SDL_PIXELFORMAT_RGB888 ||
                     s->format->format == SDL_PIXELFORMAT_ARGB8888) &&
                    !SDL_MUSTLOCK(s);
  // A surface that SDL replaced was unbound (its pixels kept) when SDL marked it stale.
  if (bound_ && s == bound_ && fits && client_.view == s->pixels) return;
  if (bound_) {
    // Replaced without notice: its pixels are gone, so the window is drawn again.
    bound_ = nullptr;
    client_ = plat::Image(client_.width, client_.height, design_.backColor);
    MarkRedrawn();
    repaintPending_ = true;
  }
  if (!fits) return;
  auto* pixels = static_cast<uint32_t*>(s->pixels);
  const int32_t pitch = s->pitch / 4;
  for (int32_t y = 0; y < client_.height; ++y)
    std::copy_n(client_.Row(y), client_.width, pixels + static_cast<size_t>(y) * pitch);
  client_ = plat::Image::View(pixels, s->w, s->h, pitch);
  bound_ = s;
}

void SdlWindow::Push(const std::vector<plat::Rect>& rects) {
  if (!mapped_ || gone_ || rects.empty()) return;
  Bind();
  SDL_Surface* s = SDL_GetWindowSurface(window_);
  if (!s) return;
  if (bound_ == s) {
    // The client image is the surface: only tell the display what changed.
    std::vector<SDL_Rect> bands;
    for (const plat::Rect& r : rects) {
      const int32_t x0 = std::max(r.left, 0), y0 = std::max(r.top, 0);
      const int32_t x1 = std::min(r.right, s->w), y1 = std::min(r.bottom, s->h);
      if (x0 >= x1 || y0 >= y1) continue;
      AddToBands(bands, x0, y0, x1, y1);
    }
    if (!bands.empty())
      SDL_UpdateWindowSurfaceRects(window_, bands.data(), static_cast<int>(bands.size()));
    return;
  }
  const int32_t w = std::min(s->w, client_.width), h = std::min(s->h, client_.height);
  std::vector<SDL_Rect> out;
  out.reserve(rects.size());
  if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
  for (const plat::Rect& r : rects) {
    const int32_t x0 = std::max(r.left, 0), y0 = std::max(r.top, 0);
    const int32_t x1 = std::min(r.right, w), y1 = std::min(r.bottom, h);
    if (x0 >= x1 || y0 >= y1) continue;
    auto* dst = static_cast<uint8_t*>(s->pixels) +
                static_cast<size_t>(y0) * static_cast<size_t>(s->pitch) +
                static_cast<size_t>(x0) * 4;
    const uint32_t* src = client_.Row(y0) + x0;
    if (s->format->format == SDL_PIXELFORMAT_RGB888 ||
        s->format->format == SDL_PIXELFORMAT_ARGB8888) {
      for (int32_t y = y0; y < y1; ++y, dst += s->pitch, src += client_.width) {
        std::memcpy(dst, src, static_cast<size_t>(x1 - x0) * 4);
      }
    } else {
      SDL_ConvertPixels(x1 - x0, y1 - y0, SDL_PIXELFORMAT_RGB888, src, client_.width * 4,
                        s->format->format, dst, s->pitch);
    }
    AddToBands(out, x0, y0, x1, y1);
  }
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  if (!out.empty()) SDL_UpdateWindowSurfaceRects(window_, out.data(), static_cast<int>(out.size()));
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
  Push(changed);
  if (pace) owner_.PaceFrame();
}

}  // namespace sdl
