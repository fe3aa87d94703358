#pragma once
// The desktop backend: SDL2 windows whose client areas are software surfaces, and a few Xlib
// calls for what SDL does not offer (other clients' windows, reparenting, the X screen).
//
// What this backend implements, beside the others (its parts: sdl_backend.cpp the services and
// the program's end, window.cpp our windows, input.cpp the pump and the grabs, foreign.cpp
// other clients' windows, instance.cpp one saver or dialog per display):
// - windows: SDL windows on X11 only; the client image is the X11 presenter's (a private
//   shared-memory image where the server offers one, x11/window_image.h), sent on our own
//   connection
// - several monitors: the full-screen saver is one window to the program and one X window per
//   monitor on the display, each showing its part of the one picture (monitors.cpp)
// - foreign windows: Xlib on a connection of our own; a host that goes ends its preview
// - input: SDL's events; a window that takes over input grabs keyboard and pointer with Xlib,
//   retried every frame while another client holds them
// - password services: none on this desktop; both calls fail as a service that cannot load
// - buttons: drawn by the toolkit (no native button); the hand cursor is an SDL colour cursor
// - the error box: the toolkit's own message box (no X core fonts, nothing run through PATH)
// - the shell: xdg-open, not waited for; an opener that cannot start is the caller's failure
//   (ShellExecuteA's result), one that fails later is reported in the toolkit's box
// - pacing: the toolkit's presenter, SDL_Delay to the next refresh at the display's reported
//   rate
#include <SDL.h>
#include <X11/Xlib.h>
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/api/backend.h"
#include "platform/sdl/instance.h"
#include "platform/sdl/layout.h"
#include "platform/toolkit/presenter.h"
#include "platform/toolkit/screen_power.h"
#include "platform/x11/dpms.h"
#include "platform/x11/window_image.h"

namespace sdl {

class SdlWindow;

class SdlBackend : public plat::Backend, private toolkit::Presenter::Clock {
 public:
  // Opens the X display DISPLAY names: null, with the reason in *why, when there is none or it
  // refuses us.
  static std::unique_ptr<SdlBackend> Open(int argc, char** argv, std::string* why);
  ~SdlBackend() override;

  plat::Hwnd FindWindowA(const char* cls, const char* title) override;
  int32_t ShowCursor(int32_t show) override;
  int32_t SystemParametersInfoA(uint32_t action, int32_t param, void* pv, uint32_t ini) override;
  int32_t GetWindowRect(plat::Hwnd w, plat::Rect* r) override;
  int32_t GetWindowLongA(plat::Hwnd w, int32_t index) override;
  plat::Hwnd SetParent(plat::Hwnd child, plat::Hwnd parent) override;
  int32_t PostMessageA(plat::Hwnd w, uint32_t msg, int32_t wp, int32_t lp) override;
  int32_t SetForegroundWindow(plat::Hwnd w) override;
  // A frame's wait still pending is slept with the pause, as one sleep. The next pass then
  // draws just before its frame is shown, while the X server can still copy it from the cache.
  // While the screens are all off, no frame comes: the wait is for input instead.
  void Sleep(uint32_t ms) override;
  intptr_t ShellExecuteA(plat::Hwnd w, const char* op, const char* file, const char* params,
                         const char* dir, int32_t show) override;
  std::string ArgumentText() override { return arguments_; }
  plat::ScreenMetrics Screen() override { return metrics_; }
  std::unique_ptr<plat::NativeWindow> CreateNativeWindow(const plat::WindowSpec& design,
                                                         plat::WindowEvents* events) override;
  plat::NativeWindow* OurWindow(plat::Hwnd w) override;
  void DoEvents() override;
  bool WaitForMessage(int32_t timeoutMs) override;
  uint64_t NowMs() override { return SDL_GetTicks64(); }
  [[noreturn]] void EndProgram(int status) override;
  void ReportUnhandledError(const vb::Error& e) override;

  Display* X() const { return x_; }

 private:
  SdlBackend(int argc, char** argv, Display* display);
  friend class SdlWindow;
  // The presenter's clock: SDL's performance counter, slept in milliseconds.
  uint64_t Now() override { return SDL_GetPerformanceCounter(); }
  uint64_t PerSecond() override { return SDL_GetPerformanceFrequency(); }
  void SleepUntil(uint64_t until) override;
  static void InitVideo();
  // SDL starts with the first thing that needs it: until then only our own connection is open,
  // so a host window named on the command line is watched within moments of the start.
  void EnsureVideo();
  // Other clients' windows that we were asked about are watched for their destruction from
  // then on; false when the window is not there (any more).
  bool Watch(Window w);
  bool HostGone(Window w) const;
  // Ends our window's form as if destroyed with the host it was to be placed in.
  void Orphan(SdlWindow* win);
  SdlWindow* ByHandle(plat::Hwnd w) const;
  SdlWindow* BySdlId(uint32_t id) const;
  void HandleXEvents();
  // The screen's monitors changed (RandR): the windows that span them follow.
  void FollowMonitors();
  // Another start asked for window w of ours to come to the front.
  void ActivateRequested(Window w, Time when);
  void ApplyCursor();
  void Dispatch(const SDL_Event& e);
  bool Held(const SdlWindow* w) const;

  Display* x_ = nullptr;  // our own connection, for other clients' windows
  std::string arguments_;
  plat::ScreenMetrics metrics_;
  int32_t cursorCount_ = 0;
  std::vector<SdlWindow*> windows_;
  std::vector<std::pair<plat::Hwnd, uint32_t>> posted_;  // (window, message)
  toolkit::Presenter presenter_{*this};
  toolkit::ScreenPower power_{[this] { return x11::ScreensOff(x_); },
                              [] { return SDL_GetTicks64(); }};
  bool lostWindows_ = false;
  std::vector<SdlWindow*> held_;  // windows whose input waits while a message box shows
  bool videoReady_ = false;
  std::vector<Window> watched_, goneHosts_;
  std::vector<SdlWindow*> orphans_;  // their OnDestroyed is due at the next DoEvents
  int randrEvent_ = -1;              // RandR's first event code; -1 without RandR
  bool monitorsChanged_ = false;
  std::vector<Monitor> monitors_;  // as last followed
  std::unique_ptr<InstanceLock> instance_;
  // Link openers still running; DoEvents looks at their end and reports a failure.
  struct Opener {
    pid_t pid;
    std::string file;
  };
  std::vector<Opener> openers_;
  void CollectOpeners();
};

class SdlWindow : public plat::NativeWindow {
 public:
  SdlWindow(SdlBackend& owner, const plat::WindowSpec& design, plat::WindowEvents* events);
  ~SdlWindow() override;
  plat::Hwnd Handle() const override { return handle_; }
  void SetBounds(int32_t x, int32_t y, int32_t w, int32_t h) override;
  plat::Rect ScreenRect() const override;
  plat::Point ClientOrigin() const override;
  void SetVisible(bool v) override;
  bool Visible() const override { return visible_; }
  int32_t Width() const { return image_.Image().width; }
  int32_t Height() const { return image_.Image().height; }
  void SetTopmost() override;
  void Focus() override;
  plat::Image& Client() override;
  void Present(const std::vector<plat::Rect>& changed, bool pace) override;
  void SetPointer(const plat::IconPicture* pointer) override;

 private:
  friend class SdlBackend;
  // Raises the window and gives it the focus, for a request made at the given server time.
  void Activate(Time when);
  void Push(const std::vector<plat::Rect>& rects);
  void Lose();  // destroyed from outside: nothing more is drawn on it
  void UpdateMapping();
  // A full-screen window that takes over input spans the monitors: one X window each.
  bool Spans() const;
  // Places the window at x_, y_ with the client area's size: one X window, or one per monitor
  // the window covers when there are several.
  void LayOut();
  void ShowParts(bool show);
  bool Owns(Window w) const;
  // Where the SDL window with that id shows the client area from (0, 0 without parts).
  plat::Point PartOrigin(uint32_t sdlId) const;
  // The saver holds keyboard and pointer; while another client holds either, it tries again
  // at every frame.
  void TryGrab();
  bool ReleaseGrab();  // true when it held them

  SdlBackend& owner_;
  plat::WindowSpec design_;
  plat::WindowEvents* events_;
  SDL_Window* window_ = nullptr;
  Window xid_ = 0;
  plat::Hwnd handle_ = 0;
  x11::WindowImage image_;  // the client image, on the backend's own connection
  int32_t x_ = 0, y_ = 0;
  bool visible_ = false;
  bool mapped_ = false;
  bool gone_ = false;  // destroyed from outside
  std::optional<plat::Point> lastMouse_;
  std::map<const plat::Image*, SDL_Cursor*> cursors_;
  Window parent_ = 0;
  Window wantedParent_ = 0;  // what SetParent named, placed or not
  bool orphaned_ = false;    // its host went before it was placed: it never shows
  bool wantGrab_ = false, keyboardGrabbed_ = false, pointerGrabbed_ = false;
  // Shown on several monitors: the windows, the first being window_ itself, each with the part
  // of the client area it shows. Empty: window_ shows all of it.
  struct Part {
    SDL_Window* window = nullptr;
    Window xid = 0;
    plat::Rect area;  // client coordinates
  };
  std::vector<Part> parts_;
};

}  // namespace sdl
