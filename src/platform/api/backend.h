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
#include "platform/api/frame_report.h"
#include "platform/api/icon.h"
#include "platform/api/image.h"
#include "platform/api/types.h"

namespace vb {
class Error;
}

namespace plat {

class LockHost;

// Ending the program unwinds through this on the headless backend, so a test sees that no
// further handler ran, and with what status it ended. Deliberately not an std::exception:
// nothing may swallow it.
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
  // The backend gave the window another size of its own accord (the screen it covers grew).
  virtual void OnResized() {}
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
  // One a session: while a window of this program marked so exists, a further start makes no
  // such window but ends as if its FindWindowA had found that one (the instance duty, see
  // src/platform/README). The saver's window and the settings dialog.
  bool onePerSession = false;
};

// A push button of the system's own, placed in a window of ours.
class NativeButton {
 public:
  virtual ~NativeButton() = default;
  virtual void Place(const Rect& r) = 0;  // client pixels of its window
  virtual void Focus() {}                 // takes the keyboard focus within its window
};

// Told by a window when what was on its client image is no longer there: the backend replaced
// the image (a new size, a surface swapped or lost) or someone painted all of it again. Whoever
// keeps what it last left on a window (to send only what changes) listens; see Watch.
class ClientListener {
 public:
  virtual void ClientReplaced() = 0;
  // The window is going: the listener forgets it.
  virtual void WindowGone() = 0;

 protected:
  ~ClientListener() = default;
};

// A top-level window of ours. Its client area is a persistent image that the toolkit and the
// DirectDraw layer draw into; Present hands the named rectangles of it to the display.
//
// The defaults suit a window whose place, size and visibility are someone else's (a host's).
class NativeWindow {
 public:
  NativeWindow() = default;
  NativeWindow(const NativeWindow&) = delete;
  NativeWindow& operator=(const NativeWindow&) = delete;
  virtual ~NativeWindow();
  virtual Hwnd Handle() const = 0;
  // Outer position and client size, in screen pixels (or in the parent's client pixels).
  virtual void SetBounds(int32_t x, int32_t y, int32_t w, int32_t h) {
    (void)x, (void)y, (void)w, (void)h;
  }
  virtual Rect ScreenRect() const = 0;     // what GetWindowRect reports
  virtual Point ClientOrigin() const = 0;  // the client area's top-left in screen pixels
  virtual void SetVisible(bool visible) { visible_ = visible; }
  virtual bool Visible() const { return visible_; }
  virtual void SetTopmost() {}
  virtual void Focus() {}
  virtual Image& Client() = 0;
  // A window that shows its client image from one of several buffers in turn (a compositor
  // reads the one shown while the next is drawn) says which one Client() is now, below 4; each
  // buffer keeps what was drawn on it until it comes round again. 0 for one image.
  virtual int32_t BufferSlot() const { return 0; }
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

  // The saver's frame that the client image holds, 0 for none. Once a backend has put it on
  // the display it reports it for each of its own windows that shows it (frame_report.h).
  void LabelFrame(int32_t frame) {
    frame_ = frame;
    generation_ = PictureGeneration();
  }
  int32_t FrameLabel() const { return frame_; }
  uint32_t FrameGeneration() const { return generation_; }
  void ReportShown(const std::string& id, const Rect& part) const {
    if (frame_ > 0 && FrameReportOn()) ReportFrameShown(id, frame_, part, generation_);
  }

  // GWL_STYLE as the program set it (GetWindowLongA and SetWindowLongA on our windows).
  int32_t Style() const { return style_; }
  void SetStyle(int32_t style) { style_ = style; }

  // The listeners are told when the client image's pixels are no longer what was drawn there.
  // A backend calls ClientReplaced whenever it replaces the image or its surface without
  // copying what it showed; the toolkit calls it when it paints the whole window again.
  void Watch(ClientListener* l);
  void Unwatch(ClientListener* l);
  void ClientReplaced();

 private:
  bool visible_ = false;
  int32_t frame_ = 0;
  uint32_t generation_ = 0;
  int32_t style_ = kToolkitWindowStyle;
  std::vector<ClientListener*> listeners_;
};

// What the windows ask of the system. The pure calls are what every backend must answer; the
// others have bodies that are right where the system has nothing to do for them (see
// src/platform/README). A backend overrides a call only to do something.
class Backend {
 public:
  virtual ~Backend() = default;

  // user32
  // No window of another program is known: 0.
  virtual Hwnd FindWindowA(const char* className, const char* title);
  // The display count of the pointer, kept here; a backend that shows a pointer overrides.
  virtual int32_t ShowCursor(int32_t show);
  // Nothing to set: succeeds.
  virtual int32_t SystemParametersInfoA(uint32_t action, int32_t param, void* pv, uint32_t winIni);
  // On our windows, HWND_TOPMOST raises the window (SetTopmost); positions are the toolkit's.
  virtual int32_t SetWindowPos(Hwnd w, Hwnd after, int32_t x, int32_t y, int32_t cx, int32_t cy,
                               uint32_t flags);
  // Our windows' ScreenRect.
  virtual int32_t GetWindowRect(Hwnd w, Rect* r);
  // GWL_STYLE of our windows, as set (NativeWindow::Style); 0 for anything else.
  virtual int32_t GetWindowLongA(Hwnd w, int32_t index);
  virtual int32_t SetWindowLongA(Hwnd w, int32_t index, int32_t value);
  // No reparenting: 0, nothing moves.
  virtual Hwnd SetParent(Hwnd child, Hwnd parent);
  // Nothing is delivered: 0.
  virtual int32_t PostMessageA(Hwnd w, uint32_t msg, int32_t wParam, int32_t lParam);
  // Brings the window (another instance's included) to the front and activates it. Nothing to
  // bring forward: 0.
  virtual int32_t SetForegroundWindow(Hwnd w);

  // kernel32
  // The NT family (5.1, build 2600): the desktop's own locker asks for passwords, not the
  // saver. Fails for a record of another size.
  virtual int32_t GetVersionExA(OsVersionInfoA* info);
  virtual void Sleep(uint32_t ms) = 0;

  // The Windows 9x password services. A service that cannot be loaded raises an error, which
  // is what the defaults do: no such service here.
  virtual int32_t PwdChangePasswordA(const char* provider, Hwnd parent, int32_t reserved1,
                                     int32_t reserved2);
  virtual int32_t VerifyScreenSavePwd(Hwnd parent);

  // shell32. Nothing can be opened: 2 (file not found), a failure.
  virtual intptr_t ShellExecuteA(Hwnd w, const char* op, const char* file, const char* params,
                                 const char* dir, int32_t show);

  // The window toolkit.
  virtual std::string ArgumentText() { return ""; }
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
  // The one way a program ends, with that exit status: at End (0) and after the main loop
  // (Velmora_B2::RunToEnd). What is still to be sent reaches the display, then the process leaves
  // at once and no further handler runs; the headless backend unwinds instead, as ProgramEnded.
  [[noreturn]] virtual void EndProgram(int status) = 0;
  // Written to stderr; a backend with a way of showing it overrides.
  virtual void ReportUnhandledError(const vb::Error& e);
  // The session lock, where this backend can hold one (platform/api/lock.h); null elsewhere.
  virtual LockHost* Locking() { return nullptr; }

 private:
  int32_t cursorCount_ = 0;
};

void Install(Backend* backend);
Backend& Current();

}  // namespace plat
