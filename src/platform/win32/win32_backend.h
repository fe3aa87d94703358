#pragma once
// The native Windows backend: real windows, GDI presentation, the system's own services.
//
// What this backend implements, beside the others (its parts: win32_backend.cpp the services
// and the program's end, window.cpp our windows, input.cpp their window procedure and the
// message pump, button.cpp the system's push buttons, gdi_native.cpp the system's GDI):
// - windows: Win32 windows of one class; client images are DIB sections presented with GDI
// - GDI: the system's own (plat::NativeGdi) for picture boxes, Polygon and BitBlt
// - buttons: the system's push button (CreateButton); the hand cursor comes from the
//   program's .cur resource where the picture is one
// - password services: the real Windows 9x ones (mpr.dll, password.cpl), loaded when asked for
// - text: GDI (win32/text_gdi.cpp); JPEG: OLE (win32/jpeg_ole.cpp)
// - pacing: the toolkit's presenter, Sleep to the next refresh at the display's reported rate
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/api/backend.h"
#include "platform/toolkit/presenter.h"
#include "platform/win32/gdi_native.h"

namespace win32 {

class Win32Window;

class Win32Backend : public plat::Backend, private toolkit::Presenter::Clock {
 public:
  Win32Backend();
  ~Win32Backend() override;

  plat::Hwnd FindWindowA(const char* cls, const char* title) override;
  int32_t ShowCursor(int32_t show) override;
  int32_t SystemParametersInfoA(uint32_t action, int32_t param, void* pv, uint32_t ini) override;
  int32_t SetWindowPos(plat::Hwnd w, plat::Hwnd after, int32_t x, int32_t y, int32_t cx, int32_t cy,
                       uint32_t flags) override;
  int32_t GetWindowRect(plat::Hwnd w, plat::Rect* r) override;
  int32_t GetWindowLongA(plat::Hwnd w, int32_t index) override;
  int32_t SetWindowLongA(plat::Hwnd w, int32_t index, int32_t value) override;
  plat::Hwnd SetParent(plat::Hwnd child, plat::Hwnd parent) override;
  int32_t PostMessageA(plat::Hwnd w, uint32_t msg, int32_t wp, int32_t lp) override;
  int32_t SetForegroundWindow(plat::Hwnd w) override;
  int32_t GetVersionExA(plat::OsVersionInfoA* info) override;
  void Sleep(uint32_t ms) override;
  int32_t PwdChangePasswordA(const char* provider, plat::Hwnd parent, int32_t a,
                             int32_t b) override;
  int32_t VerifyScreenSavePwd(plat::Hwnd parent) override;
  intptr_t ShellExecuteA(plat::Hwnd w, const char* op, const char* file, const char* params,
                         const char* dir, int32_t show) override;
  std::string ArgumentText() override;
  plat::ScreenMetrics Screen() override;
  std::unique_ptr<plat::NativeWindow> CreateNativeWindow(const plat::WindowSpec& design,
                                                         plat::WindowEvents* events) override;
  plat::NativeWindow* OurWindow(plat::Hwnd w) override;
  void DoEvents() override;
  bool WaitForMessage(int32_t timeoutMs) override;
  uint64_t NowMs() override;
  [[noreturn]] void EndProgram(int status) override;
  void ReportUnhandledError(const vb::Error& e) override;

  toolkit::Presenter& Frames() { return presenter_; }
  std::map<intptr_t, Win32Window*> windows;

 private:
  // The presenter's clock: the performance counter, slept in milliseconds.
  uint64_t Now() override;
  uint64_t PerSecond() override;
  void SleepUntil(uint64_t until) override;

  Gdi gdi_;
  toolkit::Presenter presenter_{*this};
};

}  // namespace win32
