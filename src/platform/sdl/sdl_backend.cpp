// The desktop backend itself: starting SDL on the X display, the system services, pacing and
// the end of the program.
#include "platform/sdl/sdl_backend.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/linux/end_signals.h"
#include "platform/sdl/monitors.h"
#include "platform/sdl/xlib.h"
#include "platform/toolkit/message_box.h"
#include "platform/toolkit/pictures.h"
#include "runtime/error.h"

extern char** environ;

namespace sdl {
namespace {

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

std::unique_ptr<SdlBackend> SdlBackend::Open(int argc, char** argv, std::string* why) {
  // SIGTERM, SIGINT and SIGHUP end the program by that signal at once, as without a handler,
  // even while it waits for a server another client holds; shared memory not yet marked for
  // removal goes first.
  sys::EndAtOnceOnSignals(sys::kDieOfSignal);
  Display* x = XOpenDisplay(nullptr);
  if (x) return std::unique_ptr<SdlBackend>(new SdlBackend(argc, argv, x));
  const char* name = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // In a Wayland session only the full-screen saver runs on the compositor itself.
  if ((!name || !*name) && wayland && *wayland)
    *why =
        "cannot open the X display: DISPLAY is not set (in a Wayland session the settings "
        "dialog and the preview are X11 windows: they need Xwayland)";
  else if (!name || !*name)
    *why = "cannot open the X display: DISPLAY is not set";
  else
    *why = std::string("cannot open the X display '") + name +
           "' (no server there, or it refuses us: see XAUTHORITY)";
  return nullptr;
}

SdlBackend::SdlBackend(int argc, char** argv, Display* display) : x_(display) {
  for (int i = 1; i < argc; ++i) {
    if (i > 1) arguments_ += ' ';
    arguments_ += argv[i];
  }
  x11::TrapErrors();
  x11::EndOnLostDisplay();
  instance_ = std::make_unique<InstanceLock>(x_);
  // Monitors plugged in or taken away while a saver runs: its windows follow the new layout.
  int rrError = 0;
  if (XRRQueryExtension(x_, &randrEvent_, &rrError)) {
    XRRSelectInput(x_, DefaultRootWindow(x_), RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask);
    monitors_ = QueryMonitors(x_);
  } else {
    randrEvent_ = -1;
  }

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
  InitVideo();
  // SDL sets handlers of its own; ours stay the ones for both connections.
  x11::TrapErrors();
  x11::EndOnLostDisplay();
  SDL_DisplayMode mode;
  presenter_.SetRefreshRate(SDL_GetCurrentDisplayMode(0, &mode) == 0 ? mode.refresh_rate : 0);
}

SdlBackend::~SdlBackend() {
  // After a window was destroyed from outside SDL cannot shut down cleanly (it would wait for
  // that window to unmap).
  if (videoReady_ && !lostWindows_) SDL_Quit();
  if (x_) XCloseDisplay(x_);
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
    for (const SdlWindow::Part& p : win->parts_) {
      if (SDL_GetWindowID(p.window) == id) return win;
    }
  }
  return nullptr;
}

plat::NativeWindow* SdlBackend::OurWindow(plat::Hwnd w) {
  return ByHandle(w);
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

void SdlBackend::Sleep(uint32_t ms) {
  // Only the saver's frame loop pauses, and only its windows are up then.
  power_.HoldWhileOff([this](int32_t step) {
    return SDL_WaitEventTimeout(nullptr, step) != 0 || XPending(x_) > 0;
  });
  presenter_.Sleep(ms);
}

void SdlBackend::SleepUntil(uint64_t until) {
  const uint64_t now = SDL_GetPerformanceCounter();
  const uint64_t ms = now < until ? (until - now) * 1000 / SDL_GetPerformanceFrequency() : 0;
  SDL_Delay(static_cast<uint32_t>(ms));
}

intptr_t SdlBackend::ShellExecuteA(plat::Hwnd, const char* op, const char* file, const char*,
                                   const char*, int32_t) {
  if (!file || !*file || (op && std::strcmp(op, "open") != 0)) return plat::SE_ERR_NOASSOC;
  // Its end is collected by DoEvents, so its status must not be thrown away (a parent that
  // ignores SIGCHLD hands that on to us).
  std::signal(SIGCHLD, SIG_DFL);
  pid_t pid;
  char opener[] = "xdg-open";
  std::string target = file;
  char* argv[] = {opener, target.data(), nullptr};
  // The opener gets the address as its single argument; no shell sees it. It inherits the
  // standard descriptors and nothing else of ours (the X connections, fonts).
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  // A failed exec (no opener on PATH, one that may not run) is reported here; the opener's own
  // failure comes later, when it ends.
  // SIGPIPE as a program expects it (ours is ignored, for the X connection).
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  const int r = posix_spawnp(&pid, opener, &actions, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (r == ENOENT || r == ENOTDIR) return plat::SE_ERR_NOASSOC;
  if (r == EACCES || r == EPERM || r == ENOEXEC) return plat::SE_ERR_ACCESSDENIED;
  if (r != 0) return plat::SE_ERR_OOM;
  openers_.push_back({pid, target});
  return 42;
}

void SdlBackend::CollectOpeners() {
  for (size_t i = 0; i < openers_.size();) {
    int status = 0;
    const pid_t r = waitpid(openers_[i].pid, &status, WNOHANG);
    if (r == 0) {
      ++i;
      continue;
    }
    const Opener done = openers_[i];
    openers_.erase(openers_.begin() + static_cast<std::ptrdiff_t>(i));
    if (r < 0 || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) continue;
    // xdg-open's own statuses.
    static const char* const kMeaning[] = {"", ": a wrong command line", ": no such file",
                                           ": a tool it needs is missing", ": the action failed"};
    std::string why;
    if (WIFEXITED(status)) {
      const int code = WEXITSTATUS(status);
      why = "xdg-open failed (status " + std::to_string(code) +
            (code >= 1 && code <= 4 ? kMeaning[code] : "") + ")";
    } else {
      why = "xdg-open was ended by signal " + std::to_string(WTERMSIG(status));
    }
    // As a shell reports what it could not open on the window that asked.
    vbt::ShowMessageOrPrint("Velmora", "Cannot open " + done.file + ": " + why + ".");
  }
}

std::unique_ptr<plat::NativeWindow> SdlBackend::CreateNativeWindow(const plat::WindowSpec& design,
                                                                   plat::WindowEvents* events) {
  const bool single = held_.empty() && design.onePerSession;
  // Of two starts at once, the one that does not get the selection ends as if it had found
  // the other's window.
  if (single && !instance_->Take()) EndProgram(0);
  EnsureVideo();
  return std::make_unique<SdlWindow>(*this, design, events);
}

void SdlBackend::EndProgram(int status) {
  // Both connections are told everything (SDL's, of the windows still there, and ours), then
  // the process leaves; the server takes down what was ours.
  std::fflush(nullptr);
  for (SdlWindow* w : windows_) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!w->gone_ && SDL_GetWindowWMInfo(w->window_, &info)) XFlush(info.info.x11.display);
  }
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
  // Nothing shows above override-redirect windows in a compositor such as sway: the saver's
  // monitors' windows step aside while the box shows.
  std::vector<SdlWindow*> aside;
  for (SdlWindow* w : held_) {
    if (w->parts_.empty() || !w->mapped_ || w->gone_) continue;
    w->ShowParts(false);
    SDL_HideWindow(w->window_);
    w->mapped_ = false;
    aside.push_back(w);
  }
  vbt::ShowMessageBox("Velmora", text, above);
  for (SdlWindow* w : aside) {
    if (std::find(windows_.begin(), windows_.end(), w) != windows_.end()) w->UpdateMapping();
  }
  held_.clear();
}

bool SdlBackend::Held(const SdlWindow* w) const {
  return std::find(held_.begin(), held_.end(), w) != held_.end();
}

}  // namespace sdl
