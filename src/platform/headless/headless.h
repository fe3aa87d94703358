#pragma once
// A deterministic, in-memory platform: a virtual screen, windows as images, scripted foreign
// windows and input, a virtual clock, and a log of every system call in the order it was made.
//
// What this backend implements, beside the others:
// - windows: images in memory on a virtual screen; Present records nothing but the pixels
// - foreign windows (FindWindowA, GetWindowRect, SetParent...): scripted, see AddForeignWindow
// - input: a scripted queue, delivered by DoEvents; the clock is virtual and Sleep only adds
// - password services: scripted results, so the Windows 9x paths can be tested
// - buttons: drawn by the toolkit (no native button); pointers: recorded only
// - ending the program: unwinds as plat::ProgramEnded, with the status, to whoever started the
//   run
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/api/backend.h"

namespace headless {

using plat::Hwnd;

struct ForeignWindow {
  std::string title;
  plat::Rect rect;
};

struct InputEvent {
  enum class Kind {
    kKeyDown,
    kKeyUp,
    kMouseDown,
    kMouseUp,
    kMouseMove,
    kClose,
    kDestroyParent
  } kind;
  Hwnd target = 0;  // 0: the topmost visible window of ours
  int32_t x = 0, y = 0;
  int16_t code = 0;
};

class HeadlessWindow;

class Headless : public plat::Backend {
 public:
  Headless();
  ~Headless() override;

  // --- scripting ---
  std::string argumentText;
  plat::ScreenMetrics screen{1024, 768, 15, 15};
  uint32_t platformId = plat::VER_PLATFORM_WIN32_NT;
  bool versionCallFails = false;
  int32_t cursorCount = 0;
  bool passwordServicesLoad = true;
  std::deque<int32_t> verifyResults;  // results of VerifyScreenSavePwd, in order (then 0)
  intptr_t shellResult = 42;          // what ShellExecuteA returns
  Hwnd AddForeignWindow(const std::string& title, plat::Rect rect);
  void DestroyForeignWindow(Hwnd w);  // destroys its children of ours too
  void Queue(InputEvent e) { input_.push_back(e); }
  // Called at the start of every DoEvents, with how many pumps ran before; may Queue input.
  std::function<void(int64_t pump)> onPump;
  std::function<void()> onSleep;  // after every Sleep
  bool logging = true;            // long runs switch the call log off

  // --- observation ---
  std::vector<std::string> log;
  int64_t pumps = 0;
  int64_t presents = 0;
  uint64_t clockMs = 0;
  // The screen as a viewer would see it: every visible window of ours over black.
  plat::Image Capture() const;
  HeadlessWindow* Find(Hwnd w) const;
  std::vector<HeadlessWindow*> OurWindows() const { return windows_; }

  // --- plat::Backend ---
  Hwnd FindWindowA(const char* cls, const char* title) override;
  int32_t ShowCursor(int32_t show) override;
  int32_t SystemParametersInfoA(uint32_t action, int32_t param, void* pv, uint32_t ini) override;
  int32_t SetWindowPos(Hwnd w, Hwnd after, int32_t x, int32_t y, int32_t cx, int32_t cy,
                       uint32_t flags) override;
  int32_t GetWindowRect(Hwnd w, plat::Rect* r) override;
  int32_t GetWindowLongA(Hwnd w, int32_t index) override;
  int32_t SetWindowLongA(Hwnd w, int32_t index, int32_t value) override;
  Hwnd SetParent(Hwnd child, Hwnd parent) override;
  int32_t PostMessageA(Hwnd w, uint32_t msg, int32_t wp, int32_t lp) override;
  int32_t SetForegroundWindow(Hwnd w) override;
  int32_t GetVersionExA(plat::OsVersionInfoA* info) override;
  void Sleep(uint32_t ms) override;
  int32_t PwdChangePasswordA(const char* provider, Hwnd parent, int32_t a, int32_t b) override;
  int32_t VerifyScreenSavePwd(Hwnd parent) override;
  intptr_t ShellExecuteA(Hwnd w, const char* op, const char* file, const char* params,
                         const char* dir, int32_t show) override;
  std::string ArgumentText() override;
  plat::ScreenMetrics Screen() override { return screen; }
  std::unique_ptr<plat::NativeWindow> CreateNativeWindow(const plat::WindowSpec& design,
                                                         plat::WindowEvents* events) override;
  plat::NativeWindow* OurWindow(Hwnd w) override;
  void DoEvents() override;
  bool WaitForMessage(int32_t timeoutMs) override;
  uint64_t NowMs() override { return clockMs; }
  [[noreturn]] void EndProgram(int status) override;
  void ReportUnhandledError(const vb::Error& e) override;

 private:
  friend class HeadlessWindow;
  void Deliver(const InputEvent& e);
  void Log(std::string line) {
    if (logging) log.push_back(std::move(line));
  }

  std::map<Hwnd, ForeignWindow> foreign_;
  std::vector<HeadlessWindow*> windows_;  // ours, bottom to top
  std::deque<InputEvent> input_;
  Hwnd nextHwnd_ = 0x1000;
};

class HeadlessWindow : public plat::NativeWindow {
 public:
  HeadlessWindow(Headless& owner, Hwnd handle, plat::WindowSpec design, plat::WindowEvents* ev);
  ~HeadlessWindow() override;
  Hwnd Handle() const override { return handle_; }
  void SetBounds(int32_t x, int32_t y, int32_t w, int32_t h) override;
  plat::Rect ScreenRect() const override;
  plat::Point ClientOrigin() const override;
  void SetVisible(bool v) override;
  void SetTopmost() override { topmost_ = true; }
  plat::Image& Client() override { return client_; }
  void Present(const std::vector<plat::Rect>& changed, bool pace) override;

  const plat::WindowSpec& Design() const { return design_; }
  bool Topmost() const { return topmost_; }
  Hwnd Parent() const { return parent_; }
  plat::WindowEvents* Events() const { return events_; }

 private:
  friend class Headless;
  Headless& owner_;
  Hwnd handle_;
  plat::WindowSpec design_;
  plat::WindowEvents* events_;
  plat::Image client_;
  int32_t x_ = 0, y_ = 0;
  bool topmost_ = false;
  Hwnd parent_ = 0;
};

}  // namespace headless
