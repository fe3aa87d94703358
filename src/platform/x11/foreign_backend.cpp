/*
 * Draws frames into one window that belongs to another program. Open connects to the display, sets
 * up error handling and sizes the client image; CreateNativeWindow then hands out a thin wrapper
 * that works on the backend's own window id, size, image and presenter. DoEvents follows size
 * changes, exposures and destruction, and once the window is lost nothing more is sent to it. The
 * wrapper refers back to the backend, even in its destructor, so it must be destroyed first.
 */
#include "platform/x11/foreign_backend.h"

#include <X11/extensions/Xrandr.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/clock.h"
#include "platform/x11/xerror.h"
#include "runtime/error.h"

namespace x11 {

class ForeignWindow : public plat::NativeWindow {
 public:
  explicit ForeignWindow(ForeignBackend& owner) : owner_(owner) { owner_.win_ = this; }
  ~ForeignWindow() override { owner_.win_ = nullptr; }
  plat::Hwnd Handle() const override { return static_cast<plat::Hwnd>(owner_.window_); }
  plat::Rect ScreenRect() const override { return {0, 0, owner_.width_, owner_.height_}; }
  plat::Point ClientOrigin() const override { return {0, 0}; }
  bool Visible() const override { return true; }  // the host shows it
  plat::Image& Client() override { return owner_.image_.Image(); }
  void Present(const std::vector<plat::Rect>& changed, bool pace) override {
    owner_.presenter_.Present(pace, [&] {
      // Checked here and again below, because the round trip in Put can itself bring the news that
      // the window is gone.
      if (!owner_.Gone()) owner_.image_.Put(changed);
    });
    // Put waited for the server to have it: the frame is on the screen.
    if (!owner_.Gone()) {
      ReportShown(std::to_string(owner_.window_), {0, 0, owner_.width_, owner_.height_});
    }
  }

 private:
  ForeignBackend& owner_;
};

ForeignBackend::~ForeignBackend() {
  // Lose comes before Close, so that freeing the image skips the detach request; both need the
  // connection, which is closed last.
  if (Gone()) image_.Lose();
  image_.Close();
  if (x_) XCloseDisplay(x_);
}

bool ForeignBackend::Open(unsigned long window) {
  x_ = XOpenDisplay(nullptr);
  if (!x_) {
    const char* name = std::getenv("DISPLAY");
    error_ = std::string("cannot open the X display ") + (name && *name ? name : "(DISPLAY unset)");
    return false;
  }
  TrapErrors();
  EndOnLostDisplay();
  window_ = window ? static_cast<Window>(window) : DefaultRootWindow(x_);
  GuardWindow(window_);

  XWindowAttributes a{};
  if (!image_.Open(x_, window_, a, error_)) return false;
  // Watch the window's size and lifetime, and what needs drawing again; never its input.
  XSelectInput(x_, window_, StructureNotifyMask | ExposureMask);
  // The round trip makes the server answer for the requests so far, so a window that vanished
  // meanwhile shows in Gone.
  XSync(x_, False);
  if (Gone()) {
    error_ = "the window was destroyed";
    return false;
  }
  width_ = std::max(a.width, 1);
  height_ = std::max(a.height, 1);
  image_.Resize(width_, height_);

  // The display's refresh rate, as the desktop saver paces itself.
  if (XRRScreenConfiguration* c = XRRGetScreenInfo(x_, window_)) {
    const short rate = XRRConfigCurrentRate(c);
    presenter_.SetRefreshRate(rate);
    XRRFreeScreenConfigInfo(c);
  }
  return true;
}

bool ForeignBackend::Gone() const {
  return WindowLost();
}

bool ForeignBackend::TakeResize() {
  return std::exchange(resized_, false);
}

int32_t ForeignBackend::GetWindowRect(plat::Hwnd w, plat::Rect* r) {
  if (!r || static_cast<Window>(w) != window_) return 0;
  *r = {0, 0, width_, height_};
  return 1;
}

uint64_t ForeignBackend::Now() {
  return lnx::MonotonicNs();
}

// A signal ends the wait early, so that the program can act on it at once.
void ForeignBackend::SleepUntil(uint64_t until) {
  lnx::SleepUntilNs(until);
}

plat::ScreenMetrics ForeignBackend::Screen() {
  plat::ScreenMetrics m;
  m.widthPx = width_;
  m.heightPx = height_;
  return m;
}

std::unique_ptr<plat::NativeWindow> ForeignBackend::CreateNativeWindow(const plat::WindowSpec&,
                                                                       plat::WindowEvents*) {
  // Destroying the wrapper clears win_, after which another can be created.
  if (win_ || !image_.IsOpen()) return nullptr;  // one window: the host's
  return std::make_unique<ForeignWindow>(*this);
}

plat::NativeWindow* ForeignBackend::OurWindow(plat::Hwnd w) {
  return win_ && static_cast<Window>(w) == window_ ? win_ : nullptr;
}

void ForeignBackend::DoEvents() {
  while (!Gone() && XPending(x_)) {
    XEvent e;
    XNextEvent(x_, &e);
    if (e.xany.window != window_) continue;
    switch (e.type) {
      case DestroyNotify:
        if (e.xdestroywindow.window == window_) MarkWindowLost();
        break;
      case ConfigureNotify: {
        const int32_t w = std::max(e.xconfigure.width, 1), h = std::max(e.xconfigure.height, 1);
        // Moves and restacking arrive here too; resizing for them would needlessly replace the
        // picture with a black one.
        if (w == width_ && h == height_) break;
        width_ = w, height_ = h;
        image_.Resize(width_, height_);
        if (win_) win_->ClientReplaced();  // the next copy is a whole one
        resized_ = true;
        break;
      }
      case Expose:
        // Repairs the exposed part from the current image, without a new frame: x 10 and width 20
        // give the edges 10 and 30.
        image_.Put({e.xexpose.x, e.xexpose.y, e.xexpose.x + e.xexpose.width,
                    e.xexpose.y + e.xexpose.height});
        break;
      default:
        break;
    }
  }
  if (Gone()) image_.Lose();
}

bool ForeignBackend::WaitForMessage(int32_t timeoutMs) {
  // Events Xlib has already read from the socket would not wake poll, so they are looked for
  // first.
  if (XPending(x_)) return true;
  pollfd p{ConnectionNumber(x_), POLLIN, 0};
  poll(&p, 1, timeoutMs);
  // True after a timeout or a signal as well: it does not promise that an event is there.
  return true;
}

uint64_t ForeignBackend::NowMs() {
  return Now() / 1000000u;
}

void ForeignBackend::EndProgram(int status) {
  std::fflush(nullptr);
  if (x_) XFlush(x_);
  // _exit runs no destructors or exit handlers, hence the flushing by hand above.
  _exit(status);
}

}  // namespace x11
