#pragma once
// A backend for a program that draws into a window someone else owns (a screen-saver host's
// window, or the root window), with plain Xlib. The one window "created" is that window: it is
// never mapped, moved, raised, focused or given a pointer, and no input is asked of it; only its
// size changes, its exposures and its destruction are watched. Frames reach it through shared
// memory where the server offers it (MIT-SHM, a local display), else with XPutImage; either way
// paced to the display's refresh.
//
// What it implements of the interface: windows (one, foreign), presentation, the clock, Sleep,
// the message pump (structure and exposure events only). Everything else is answered without
// effect: no cursor changes, no system settings, no password services, no shell.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/api/backend.h"
#include "platform/toolkit/pacer.h"

namespace x11 {

class ForeignWindow;

class ForeignBackend : public plat::Backend {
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

  // user32
  plat::Hwnd FindWindowA(const char*, const char*) override { return 0; }
  int32_t ShowCursor(int32_t show) override { return cursorCount_ += show ? 1 : -1; }
  int32_t SystemParametersInfoA(uint32_t, int32_t, void*, uint32_t) override { return 1; }
  int32_t SetWindowPos(plat::Hwnd, plat::Hwnd, int32_t, int32_t, int32_t, int32_t,
                       uint32_t) override {
    return 1;  // the host places its window
  }
  int32_t GetWindowRect(plat::Hwnd w, plat::Rect* r) override;
  int32_t GetWindowLongA(plat::Hwnd, int32_t) override { return 0; }
  int32_t SetWindowLongA(plat::Hwnd, int32_t, int32_t) override { return 0; }
  plat::Hwnd SetParent(plat::Hwnd, plat::Hwnd) override { return 0; }
  int32_t PostMessageA(plat::Hwnd, uint32_t, int32_t, int32_t) override { return 0; }

  // kernel32
  int32_t GetVersionExA(plat::OsVersionInfoA* info) override;
  void Sleep(uint32_t ms) override;

  int32_t PwdChangePasswordA(const char*, plat::Hwnd, int32_t, int32_t) override { return 0; }
  int32_t VerifyScreenSavePwd(plat::Hwnd) override { return 1; }
  intptr_t ShellExecuteA(plat::Hwnd, const char*, const char*, const char*, const char*,
                         int32_t) override {
    return 0;
  }

  std::string ArgumentText() override { return ""; }
  plat::ScreenMetrics Screen() override;
  std::unique_ptr<plat::NativeWindow> CreateNativeWindow(const plat::WindowSpec& design,
                                                         plat::WindowEvents* events) override;
  plat::NativeWindow* OurWindow(plat::Hwnd w) override;
  void DoEvents() override;
  bool WaitForMessage(int32_t timeoutMs) override;
  uint64_t NowMs() override;
  [[noreturn]] void EndProgram() override;
  void ReportUnhandledError(const vb::Error& e) override;

 private:
  friend class ForeignWindow;
  void AwaitFrame();              // sleeps until the next frame is due, if it is not yet
  void PaceFrame();               // notes when the next frame is due
  void Put(const plat::Rect& r);  // client pixels of the window's image onto the window
  void MakeImage();               // the window's image at the current size
  bool MakeSharedImage();
  void FreeSharedImage();

  Display* x_ = nullptr;
  Window window_ = 0;
  Visual* visual_ = nullptr;
  int depth_ = 0;
  int bitsPerPixel_ = 0;
  GC gc_ = nullptr;
  int32_t width_ = 0, height_ = 0;
  bool resized_ = false;
  int32_t cursorCount_ = 0;
  static constexpr uint64_t kNsPerSecond = 1'000'000'000;
  toolkit::FramePacer pacer_;     // counts in NowNs()
  ForeignWindow* win_ = nullptr;  // the wrapper handed out, while it lives
  std::unique_ptr<plat::Image> image_;
  bool plain_ = false;      // the visual's pixels are ours as they are (24-bit, 0x00RRGGBB)
  bool shmUsable_ = false;  // the server offers shared memory and it worked the first time
  XImage* shmImage_ = nullptr;
  XShmSegmentInfo shm_{};
  std::string error_;
};

}  // namespace x11
