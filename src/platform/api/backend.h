#pragma once
// The platform interface: everything the windows ask of the operating system and the window
// toolkit. One backend is installed per program, in its main; the windows reach it through the
// system-named wrappers of calls.h and the toolkit of form.h, never directly.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/api/font.h"
#include "platform/api/icon.h"
#include "platform/api/image.h"
#include "platform/api/types.h"

namespace vb {
class Error;
}

namespace plat {

// Ending the program unwinds through this on the headless backend, so a test sees that no
// further handler ran. Deliberately not an std::exception: nothing may swallow it.
struct ProgramEnded {
  int status = 0;
};

struct ScreenMetrics {
  int32_t widthPx = 0, heightPx = 0;
  float twipsPerPixelX = 15, twipsPerPixelY = 15;
};

// Input and lifetime events that a backend delivers to a window, in the window's pixels.
class WindowEvents {
 public:
  virtual ~WindowEvents() = default;
  virtual void OnKeyDown(int16_t keyCode, int16_t shift) = 0;
  virtual void OnKeyUp(int16_t keyCode, int16_t shift) {
    (void)keyCode;
    (void)shift;
  }
  virtual void OnMouseDown(int16_t button, int16_t shift, int32_t x, int32_t y) = 0;
  virtual void OnMouseUp(int16_t button, int16_t shift, int32_t x, int32_t y) = 0;
  virtual void OnMouseMove(int16_t button, int16_t shift, int32_t x, int32_t y) = 0;
  virtual void OnCloseRequest() = 0;  // the close box, or WM_CLOSE
  virtual void OnDestroyed() = 0;     // destroyed from outside, for instance with its parent
  virtual void OnRepaint() = 0;       // what the window showed was lost: draw it all again
};

struct WindowSpec {
  std::string caption;
  int borderStyle = 0;  // 0: none; 1: fixed single with a title bar
  bool minButton = false;
  bool showInTaskbar = false;
  uint32_t backColor = 0;  // pixel value
  std::vector<const Image*> icons;
  // A screen saver's window: once shown on top it takes the input focus, the keyboard and the
  // pointer, and holds the desktop's own blanking off while it is there.
  bool takesOverInput = false;
};

// A push button of the system's own, placed in a window of ours.
class NativeButton {
 public:
  virtual ~NativeButton() = default;
  virtual void Place(const Rect& r) = 0;  // client pixels of its window
  virtual void Focus() {}                 // takes the keyboard focus within its window
};

// A top-level window of ours. Its client area is a persistent image that the toolkit and the
// DirectDraw layer draw into; Present hands the named rectangles of it to the display.
class NativeWindow {
 public:
  virtual ~NativeWindow() = default;
  virtual Hwnd Handle() const = 0;
  // Outer position and client size, in screen pixels (or in the parent's client pixels).
  virtual void SetBounds(int32_t x, int32_t y, int32_t w, int32_t h) = 0;
  virtual Rect ScreenRect() const = 0;     // what GetWindowRect reports
  virtual Point ClientOrigin() const = 0;  // the client area's top-left in screen pixels
  virtual void SetVisible(bool visible) = 0;
  virtual bool Visible() const = 0;
  virtual void SetTopmost() = 0;
  virtual void Focus() = 0;
  virtual Image& Client() = 0;
  // Bumped by whoever draws into Client() other than the DirectDraw layer, so that layer knows
  // when what it copied last is no longer on the window.
  uint64_t ContentSerial() const { return serial_; }
  void MarkRedrawn() { ++serial_; }
  // Shows the rectangles (client pixels) of Client() that changed. With pace set, it returns
  // at the display's next refresh, so a loop that presents once per pass runs at that rate.
  virtual void Present(const std::vector<Rect>& changed, bool pace) = 0;
  // The mouse pointer over this window, or null for the system's arrow.
  virtual void SetPointer(const plat::IconPicture* pointer) { (void)pointer; }
  // A system push button with this caption and font that calls click when pressed, showing the
  // pointer over it; null where the toolkit draws its buttons itself.
  virtual std::unique_ptr<NativeButton> CreateButton(const std::string& caption,
                                                     const plat::FontSpec& font,
                                                     const plat::IconPicture* pointer,
                                                     std::function<void()> click) {
    (void)caption, (void)font, (void)pointer, (void)click;
    return nullptr;
  }

 private:
  uint64_t serial_ = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // user32
  virtual Hwnd FindWindowA(const char* className, const char* title) = 0;
  virtual int32_t ShowCursor(int32_t show) = 0;
  virtual int32_t SystemParametersInfoA(uint32_t action, int32_t param, void* pv,
                                        uint32_t winIni) = 0;
  virtual int32_t SetWindowPos(Hwnd w, Hwnd after, int32_t x, int32_t y, int32_t cx, int32_t cy,
                               uint32_t flags) = 0;
  virtual int32_t GetWindowRect(Hwnd w, Rect* r) = 0;
  virtual int32_t GetWindowLongA(Hwnd w, int32_t index) = 0;
  virtual int32_t SetWindowLongA(Hwnd w, int32_t index, int32_t value) = 0;
  virtual Hwnd SetParent(Hwnd child, Hwnd parent) = 0;
  virtual int32_t PostMessageA(Hwnd w, uint32_t msg, int32_t wParam, int32_t lParam) = 0;

  // kernel32
  virtual int32_t GetVersionExA(OsVersionInfoA* info) = 0;
  virtual void Sleep(uint32_t ms) = 0;

  // The Windows 9x password services. A service that cannot be loaded raises an error.
  virtual int32_t PwdChangePasswordA(const char* provider, Hwnd parent, int32_t reserved1,
                                     int32_t reserved2) = 0;
  virtual int32_t VerifyScreenSavePwd(Hwnd parent) = 0;

  // shell32
  virtual intptr_t ShellExecuteA(Hwnd w, const char* op, const char* file, const char* params,
                                 const char* dir, int32_t show) = 0;

  // The window toolkit.
  virtual std::string ArgumentText() = 0;
  virtual ScreenMetrics Screen() = 0;
  virtual std::unique_ptr<NativeWindow> CreateNativeWindow(const WindowSpec& design,
                                                           WindowEvents* events) = 0;
  // The window of ours with that handle, or null: the screen interface the DirectDraw
  // layer's primary surface presents through.
  virtual NativeWindow* OurWindow(Hwnd w) = 0;
  virtual void DoEvents() = 0;  // runs every waiting message, then returns
  // Waits until a message arrives or timeoutMs pass (-1: no limit), without running it.
  // Returns false when no message can ever arrive (a scripted backend that ran dry).
  virtual bool WaitForMessage(int32_t timeoutMs) = 0;
  virtual uint64_t NowMs() = 0;  // a monotonic clock for the toolkit's timers
  [[noreturn]] virtual void EndProgram() = 0;
  virtual void ReportUnhandledError(const vb::Error& e) = 0;
};

void Install(Backend* backend);
Backend& Current();

}  // namespace plat
