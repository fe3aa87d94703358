#pragma once
// A backend for a program that draws into a window someone else owns (a screen-saver host's
// window, or the root window), with plain Xlib. The one window "created" is that window: it is
// never mapped, moved, raised, focused or given a pointer, and no input is asked of it; only its
// size changes, its exposures and its destruction are watched. Frames reach it through the X11
// presenter (window_image.h: a private shared-memory image, else XPutImage), paced to the
// display's refresh.
//
// What it implements of the interface: windows (one, foreign), presentation, the clock, Sleep,
// the message pump (structure and exposure events only). The rest is the interface's defaults
// (src/platform/README): no cursor changes, no system settings, no password services, no shell.
#include <X11/Xlib.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/api/backend.h"
#include "platform/toolkit/presenter.h"
#include "platform/x11/window_image.h"

namespace x11 {

class ForeignWindow;

class ForeignBackend : public plat::Backend, private toolkit::Presenter::Clock {
 public:
  ForeignBackend() = default;
  ~ForeignBackend() override;
  ForeignBackend(const ForeignBackend&) = delete;
  ForeignBackend& operator=(const ForeignBackend&) = delete;

  // Opens the display ($DISPLAY) and takes the window (0: the root window). False with a
  // message in error() when the display cannot be opened or the id names no window.
  bool Open(unsigned long window);
  const std::string& error() const { return error_; }

  // The window was destroyed (or became unusable): nothing more can be drawn.
  bool Gone() const;
  // The window changed size since the last call (the client image already has the new size).
  bool TakeResize();

  int32_t GetWindowRect(plat::Hwnd w, plat::Rect* r) override;
  void Sleep(uint32_t ms) override { presenter_.Sleep(ms); }
  plat::ScreenMetrics Screen() override;
  std::unique_ptr<plat::NativeWindow> CreateNativeWindow(const plat::WindowSpec& design,
                                                         plat::WindowEvents* events) override;
  plat::NativeWindow* OurWindow(plat::Hwnd w) override;
  void DoEvents() override;
  bool WaitForMessage(int32_t timeoutMs) override;
  uint64_t NowMs() override;
  [[noreturn]] void EndProgram(int status) override;

 private:
  friend class ForeignWindow;
  // The presenter's clock: nanoseconds, slept to the nanosecond.
  uint64_t Now() override;
  uint64_t PerSecond() override { return 1'000'000'000; }
  void SleepUntil(uint64_t until) override;

  Display* x_ = nullptr;
  Window window_ = 0;
  int32_t width_ = 0, height_ = 0;
  bool resized_ = false;
  toolkit::Presenter presenter_{*this};
  ForeignWindow* win_ = nullptr;  // the wrapper handed out, while it lives
  WindowImage image_;
  std::string error_;
};

}  // namespace x11
