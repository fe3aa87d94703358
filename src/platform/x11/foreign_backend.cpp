#include "platform/x11/foreign_backend.h"

#include <X11/extensions/Xrandr.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

#include "runtime/error.h"

namespace x11 {

namespace {

ForeignBackend* g_backend = nullptr;  // for Xlib's error handlers, which take no context
Window g_target = 0;
bool g_gone = false;
bool g_trapped = false;  // an error arrived while a request's outcome was being checked

int OnXError(Display*, XErrorEvent* e) {
  g_trapped = true;
  // The host destroyed its window between our requests: the end, not a fault.
  if (e->resourceid == g_target &&
      (e->error_code == BadWindow || e->error_code == BadDrawable || e->error_code == BadMatch)) {
    g_gone = true;
  }
  return 0;
}

int OnIoError(Display*) {
  // The X server went away (the session ended); there is nothing left to draw on.
  std::fputs("velmora: lost the connection to the X server\n", stderr);
  _exit(1);
}

uint64_t NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

// Sleeps until the monotonic clock reads `until`; a signal ends the wait early, so that the
// program can act on it at once.
void SleepUntilNs(uint64_t until) {
  timespec ts{static_cast<time_t>(until / 1000000000u), static_cast<long>(until % 1000000000u)};
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
}

// Where one channel of a 0x00RRGGBB pixel goes in a pixel of the visual.
struct Channel {
  unsigned long mask = 0;
  int shift = 0, bits = 0;
  explicit Channel(unsigned long m) : mask(m) {
    if (m == 0) return;
    shift = std::countr_zero(m);
    bits = std::popcount(m);
  }
  unsigned long Place(uint32_t v8) const {
    const unsigned long v = bits >= 8 ? static_cast<unsigned long>(v8) << (bits - 8)
                                      : static_cast<unsigned long>(v8) >> (8 - bits);
    return (v << shift) & mask;
  }
};

}  // namespace

class ForeignWindow : public plat::NativeWindow {
 public:
  explicit ForeignWindow(ForeignBackend& owner) : owner_(owner) { owner_.win_ = this; }
  ~ForeignWindow() override { owner_.win_ = nullptr; }
  plat::Hwnd Handle() const override { return static_cast<plat::Hwnd>(owner_.window_); }
  void SetBounds(int32_t, int32_t, int32_t, int32_t) override {}  // the host sizes its window
  plat::Rect ScreenRect() const override { return {0, 0, owner_.width_, owner_.height_}; }
  plat::Point ClientOrigin() const override { return {0, 0}; }
  void SetVisible(bool) override {}
  bool Visible() const override { return true; }
  void SetTopmost() override {}
  void Focus() override {}
  plat::Image& Client() override { return *owner_.image_; }
  void Present(const std::vector<plat::Rect>& changed, bool pace) override {
    if (pace) owner_.AwaitFrame();
    if (!changed.empty() && !owner_.Gone()) {
      plat::Rect box = changed.front();
      for (const plat::Rect& r : changed) {
        box.left = std::min(box.left, r.left), box.top = std::min(box.top, r.top);
        box.right = std::max(box.right, r.right), box.bottom = std::max(box.bottom, r.bottom);
      }
      owner_.Put(box);
      // Waiting for the server keeps a slow display from queueing frames, and brings an
      // error about a destroyed window back before the next pass.
      XSync(owner_.x_, False);
    }
    if (pace) owner_.PaceFrame();
  }

 private:
  ForeignBackend& owner_;
};

ForeignBackend::~ForeignBackend() {
  FreeSharedImage();
  if (x_) {
    if (gc_) XFreeGC(x_, gc_);
    XCloseDisplay(x_);
  }
  if (g_backend == this) g_backend = nullptr;
}

bool ForeignBackend::Open(unsigned long window) {
  x_ = XOpenDisplay(nullptr);
  if (!x_) {
    const char* name = std::getenv("DISPLAY");
    error_ = std::string("cannot open the X display ") + (name && *name ? name : "(DISPLAY unset)");
    return false;
  }
  g_backend = this;
  XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnIoError);
  window_ = window ? static_cast<Window>(window) : DefaultRootWindow(x_);
  g_target = window_;
  g_gone = false;

  // Watch the window's size and lifetime, and what needs drawing again; never its input.
  g_trapped = false;
  XWindowAttributes a{};
  const Status ok = XGetWindowAttributes(x_, window_, &a);
  XSync(x_, False);
  if (!ok || g_trapped) {
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", window);
    error_ = std::string("no window ") + id + " on this display";
    return false;
  }
  XSelectInput(x_, window_, StructureNotifyMask | ExposureMask);
  XSync(x_, False);
  if (g_gone) {
    error_ = "the window was destroyed";
    return false;
  }
  visual_ = a.visual;
  depth_ = a.depth;
  bitsPerPixel_ = 0;
  int n = 0;
  if (XPixmapFormatValues* f = XListPixmapFormats(x_, &n)) {
    for (int i = 0; i < n; ++i) {
      if (f[i].depth == depth_) bitsPerPixel_ = f[i].bits_per_pixel;
    }
    XFree(f);
  }
  if (a.c_class == InputOnly) {
    error_ = "the window cannot be drawn into (input only)";
    return false;
  }
  if (a.visual->c_class != TrueColor && a.visual->c_class != DirectColor) {
    error_ = "the window's visual has no true colour";
    return false;
  }
  gc_ = XCreateGC(x_, window_, 0, nullptr);
  width_ = std::max(a.width, 1);
  height_ = std::max(a.height, 1);
  plain_ = bitsPerPixel_ == 32 && depth_ == 24 && visual_->red_mask == 0xFF0000 &&
           visual_->green_mask == 0xFF00 && visual_->blue_mask == 0xFF;
  shmUsable_ = plain_ && XShmQueryExtension(x_);
  MakeImage();

  // The display's refresh rate, as the desktop saver paces itself.
  if (XRRScreenConfiguration* c = XRRGetScreenInfo(x_, window_)) {
    const short rate = XRRConfigCurrentRate(c);
    pacer_.SetRefreshRate(rate);
    XRRFreeScreenConfigInfo(c);
  }
  return true;
}

bool ForeignBackend::Gone() const {
  return g_gone;
}

bool ForeignBackend::TakeResize() {
  return std::exchange(resized_, false);
}

int32_t ForeignBackend::GetWindowRect(plat::Hwnd w, plat::Rect* r) {
  if (!r || static_cast<Window>(w) != window_) return 0;
  *r = {0, 0, width_, height_};
  return 1;
}

int32_t ForeignBackend::GetVersionExA(plat::OsVersionInfoA* info) {
  if (!info) return 0;
  info->dwMajorVersion = 5;
  info->dwMinorVersion = 1;
  info->dwPlatformId = plat::VER_PLATFORM_WIN32_NT;
  return 1;
}

void ForeignBackend::Sleep(uint32_t ms) {
  // A frame's wait still pending is slept here with the pause, as one sleep.
  const uint64_t until = NowNs() + uint64_t{ms} * 1000000u;
  SleepUntilNs(std::max(until, pacer_.TakeDue()));
}

plat::ScreenMetrics ForeignBackend::Screen() {
  plat::ScreenMetrics m;
  m.widthPx = width_;
  m.heightPx = height_;
  return m;
}

std::unique_ptr<plat::NativeWindow> ForeignBackend::CreateNativeWindow(const plat::WindowSpec&,
                                                                       plat::WindowEvents*) {
  if (win_ || !image_) return nullptr;  // one window: the host's
  return std::make_unique<ForeignWindow>(*this);
}

plat::NativeWindow* ForeignBackend::OurWindow(plat::Hwnd w) {
  return win_ && static_cast<Window>(w) == window_ ? win_ : nullptr;
}

void ForeignBackend::DoEvents() {
  while (!g_gone && XPending(x_)) {
    XEvent e;
    XNextEvent(x_, &e);
    if (e.xany.window != window_) continue;
    switch (e.type) {
      case DestroyNotify:
        if (e.xdestroywindow.window == window_) g_gone = true;
        break;
      case ConfigureNotify: {
        const int32_t w = std::max(e.xconfigure.width, 1), h = std::max(e.xconfigure.height, 1);
        if (w == width_ && h == height_) break;
        width_ = w, height_ = h;
        MakeImage();
        if (win_) win_->MarkRedrawn();  // the next copy is a whole one
        resized_ = true;
        break;
      }
      case Expose:
        Put({e.xexpose.x, e.xexpose.y, e.xexpose.x + e.xexpose.width,
             e.xexpose.y + e.xexpose.height});
        XSync(x_, False);  // the server has read the image before the next frame writes it
        break;
      default:
        break;
    }
  }
}

bool ForeignBackend::WaitForMessage(int32_t timeoutMs) {
  if (XPending(x_)) return true;
  pollfd p{ConnectionNumber(x_), POLLIN, 0};
  poll(&p, 1, timeoutMs);
  return true;
}

uint64_t ForeignBackend::NowMs() {
  return NowNs() / 1000000u;
}

void ForeignBackend::EndProgram() {
  std::fflush(nullptr);
  if (x_) XFlush(x_);
  _exit(0);
}

void ForeignBackend::ReportUnhandledError(const vb::Error& e) {
  std::fprintf(stderr, "velmora: %s\n", e.Report().c_str());
}

void ForeignBackend::AwaitFrame() {
  const uint64_t due = pacer_.TakeDue();
  if (due > NowNs()) SleepUntilNs(due);
}

void ForeignBackend::PaceFrame() {
  // The wait is left to the loop's next Sleep, or to the next frame if none comes first.
  pacer_.Defer(NowNs(), kNsPerSecond);
}

void ForeignBackend::MakeImage() {
  FreeSharedImage();
  if (shmUsable_ && MakeSharedImage()) return;
  shmUsable_ = false;  // refused once (a remote display, no permission): plain requests from now
  if (image_) {
    *image_ = plat::Image(width_, height_);
  } else {
    image_ = std::make_unique<plat::Image>(width_, height_);
  }
}

bool ForeignBackend::MakeSharedImage() {
  shm_ = {};
  shm_.shmid = -1;
  XImage* img = XShmCreateImage(x_, visual_, static_cast<unsigned>(depth_), ZPixmap, nullptr, &shm_,
                                static_cast<unsigned>(width_), static_cast<unsigned>(height_));
  if (!img) return false;
  const size_t bytes = static_cast<size_t>(img->bytes_per_line) * static_cast<size_t>(height_);
  shm_.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (shm_.shmid < 0) {
    XDestroyImage(img);
    return false;
  }
  void* at = shmat(shm_.shmid, nullptr, 0);
  if (at == reinterpret_cast<void*>(-1)) {
    shmctl(shm_.shmid, IPC_RMID, nullptr);
    XDestroyImage(img);
    return false;
  }
  shm_.shmaddr = img->data = static_cast<char*>(at);
  shm_.readOnly = False;
  g_trapped = false;
  const bool attached = XShmAttach(x_, &shm_) && (XSync(x_, False), !g_trapped);
  // Marked for removal now, so that the segment goes with the last detach, however we end.
  shmctl(shm_.shmid, IPC_RMID, nullptr);
  if (!attached) {
    shmdt(shm_.shmaddr);
    img->data = nullptr;
    XDestroyImage(img);
    shm_ = {};
    return false;
  }
  shmImage_ = img;
  std::memset(img->data, 0, bytes);
  auto view = std::make_unique<plat::Image>(plat::Image::View(
      reinterpret_cast<uint32_t*>(img->data), width_, height_, img->bytes_per_line / 4));
  if (image_) {
    *image_ = *view;
  } else {
    image_ = std::move(view);
  }
  return true;
}

void ForeignBackend::FreeSharedImage() {
  if (!shmImage_) return;
  if (!g_gone) XShmDetach(x_, &shm_);
  XSync(x_, False);
  shmdt(shm_.shmaddr);
  shmImage_->data = nullptr;
  XDestroyImage(shmImage_);
  shmImage_ = nullptr;
  shm_ = {};
}

void ForeignBackend::Put(const plat::Rect& want) {
  const plat::Rect r{std::max(want.left, 0), std::max(want.top, 0), std::min(want.right, width_),
                     std::min(want.bottom, height_)};
  if (r.left >= r.right || r.top >= r.bottom || g_gone) return;
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (shmImage_) {
    XShmPutImage(x_, window_, gc_, shmImage_, r.left, r.top, r.left, r.top,
                 static_cast<unsigned>(w), static_cast<unsigned>(h), False);
    return;
  }
  if (plain_) {
    // The picture as it is: one request for the rectangle, straight from the image's rows.
    XImage* img =
        XCreateImage(x_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0,
                     reinterpret_cast<char*>(image_->Row(0)), static_cast<unsigned>(width_),
                     static_cast<unsigned>(height_), 32, width_ * 4);
    if (!img) return;
    img->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    XPutImage(x_, window_, gc_, img, r.left, r.top, r.left, r.top, static_cast<unsigned>(w),
              static_cast<unsigned>(h));
    img->data = nullptr;  // the rows belong to the image
    XDestroyImage(img);
    return;
  }
  // Any other true-colour layout: the rectangle converted pixel by pixel.
  XImage* img = XCreateImage(x_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0, nullptr,
                             static_cast<unsigned>(w), static_cast<unsigned>(h), 32, 0);
  if (!img) return;
  img->data = static_cast<char*>(std::malloc(static_cast<size_t>(img->bytes_per_line) * h));
  if (!img->data) {
    XDestroyImage(img);
    return;
  }
  const Channel red(visual_->red_mask), green(visual_->green_mask), blue(visual_->blue_mask);
  unsigned long alpha = 0;
  if (depth_ == 32) {
    alpha = 0xFFFFFFFFul & ~(visual_->red_mask | visual_->green_mask | visual_->blue_mask);
  }
  for (int y = 0; y < h; ++y) {
    const uint32_t* row = image_->Row(r.top + y) + r.left;
    for (int x = 0; x < w; ++x) {
      const uint32_t p = row[x];
      XPutPixel(img, x, y,
                alpha | red.Place((p >> 16) & 0xFF) | green.Place((p >> 8) & 0xFF) |
                    blue.Place(p & 0xFF));
    }
  }
  XPutImage(x_, window_, gc_, img, 0, 0, r.left, r.top, static_cast<unsigned>(w),
            static_cast<unsigned>(h));
  XDestroyImage(img);
}

}  // namespace x11
