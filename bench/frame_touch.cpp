// The yardstick of the cost benchmarks: what touching every pixel of a frame costs at a display's
// rate. Each period it fills one frame-sized buffer and copies it to another, as a client that
// redraws and copies out its whole picture every frame would. With --x11 or --wayland the copy
// goes into an image the display server shows (an MIT-SHM image put into a window covering the
// X screen, or a wl_shm buffer committed with full damage on a full-screen surface on each
// output), so the server's share of showing whole frames is measured beside the saver's too.
// The pace is a clock, not the display's frames: the touch is the same work on any display, also
// where a compositor sends no frames because its outputs are off.
//   frame_touch WxH [HZ] [--x11 | --wayland]   runs until killed (60 Hz unless HZ is given)
// On SIGTERM or SIGINT it says on stderr how many frames it touched and how many it showed.
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifdef FRAME_TOUCH_DISPLAYS
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <wayland-client.h>

#include "xdg-shell-client-protocol.h"
#endif

namespace {

volatile sig_atomic_t stop = 0;
void OnStop(int) {
  stop = 1;
}

long long Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000000000LL + t.tv_nsec;
}

// The touch itself: a fill of the private frame, then its copy into `to`.
void Touch(std::vector<unsigned char>& frame, unsigned char* to, size_t bytes, unsigned n) {
  std::memset(frame.data(), static_cast<int>(n & 0xFF), bytes);
  std::memcpy(to, frame.data(), bytes);
  // Keeps the copy from being left out.
  if (to[bytes / 2] != static_cast<unsigned char>(n)) std::abort();
}

// Sleeps until `next` (ns on the monotonic clock); false once asked to stop.
bool SleepUntil(long long next) {
  timespec t{static_cast<time_t>(next / 1000000000), static_cast<long>(next % 1000000000)};
  while (!stop && clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) != 0) {
  }
  return !stop;
}

int MemoryOnly(size_t bytes, long long period, unsigned long long& touched) {
  std::vector<unsigned char> a(bytes), b(bytes);
  for (long long next = Now(); !stop; ++touched) {
    Touch(a, b.data(), bytes, static_cast<unsigned>(touched));
    if (!SleepUntil(next += period)) break;
  }
  return 0;
}

#ifdef FRAME_TOUCH_DISPLAYS
int OnX11(int w, int h, long long period, unsigned long long& touched, unsigned long long& shown) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fputs("frame_touch: no X display\n", stderr);
    return 1;
  }
  const int screen = DefaultScreen(d);
  if (!XShmQueryExtension(d)) {
    std::fputs("frame_touch: the X server has no MIT-SHM\n", stderr);
    return 1;
  }
  // The whole X screen, as the saver covers it; override-redirect so that no window manager
  // moves it.
  XSetWindowAttributes at{};
  at.override_redirect = True;
  at.background_pixel = BlackPixel(d, screen);
  const Window win = XCreateWindow(d, RootWindow(d, screen), 0, 0, static_cast<unsigned>(w),
                                   static_cast<unsigned>(h), 0, CopyFromParent, InputOutput,
                                   CopyFromParent, CWOverrideRedirect | CWBackPixel, &at);
  XMapRaised(d, win);
  const GC gc = XCreateGC(d, win, 0, nullptr);
  XShmSegmentInfo shm{};
  XImage* img =
      XShmCreateImage(d, DefaultVisual(d, screen), static_cast<unsigned>(DefaultDepth(d, screen)),
                      ZPixmap, nullptr, &shm, static_cast<unsigned>(w), static_cast<unsigned>(h));
  if (!img) {
    std::fputs("frame_touch: no shared image\n", stderr);
    return 1;
  }
  const size_t bytes = static_cast<size_t>(img->bytes_per_line) * static_cast<size_t>(h);
  shm.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (shm.shmid < 0) {
    std::perror("frame_touch: shmget");
    return 1;
  }
  shm.shmaddr = img->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
  shm.readOnly = False;
  XShmAttach(d, &shm);
  XSync(d, False);
  shmctl(shm.shmid, IPC_RMID, nullptr);
  std::vector<unsigned char> frame(bytes);
  for (long long next = Now(); !stop; ++touched, ++shown) {
    Touch(frame, reinterpret_cast<unsigned char*>(img->data), bytes,
          static_cast<unsigned>(touched));
    XShmPutImage(d, win, gc, img, 0, 0, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h),
                 False);
    // As the saver does: the server has taken the frame before the next one is drawn.
    XSync(d, False);
    if (!SleepUntil(next += period)) break;
  }
  XShmDetach(d, &shm);
  shmdt(shm.shmaddr);
  XCloseDisplay(d);
  return 0;
}

// One full-screen surface on each output, at the size the compositor configures.
struct Buffer {
  wl_buffer* buffer = nullptr;
  unsigned char* data = nullptr;
  bool busy = false;
};
struct Surface {
  wl_output* output = nullptr;
  wl_surface* surface = nullptr;
  xdg_surface* xdg = nullptr;
  xdg_toplevel* toplevel = nullptr;
  int w = 0, h = 0, pendingW = 0, pendingH = 0;
  bool configured = false;
  std::vector<Buffer*> buffers;
  std::vector<unsigned char> frame, scratch;
};
struct Client {
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  xdg_wm_base* wm = nullptr;
  std::vector<Surface*> surfaces;
};

void OnRelease(void* data, wl_buffer*) {
  static_cast<Buffer*>(data)->busy = false;
}
const wl_buffer_listener kBufferListener = {OnRelease};

void OnPing(void*, xdg_wm_base* wm, uint32_t serial) {
  xdg_wm_base_pong(wm, serial);
}
const xdg_wm_base_listener kWmListener = {OnPing};

void OnToplevelConfigure(void* data, xdg_toplevel*, int32_t w, int32_t h, wl_array*) {
  auto* s = static_cast<Surface*>(data);
  s->pendingW = w;
  s->pendingH = h;
}
void OnToplevelClose(void*, xdg_toplevel*) {}
// Value-initialised: the events of later versions of the protocol (not bound) stay null.
xdg_toplevel_listener ToplevelListener() {
  xdg_toplevel_listener l{};
  l.configure = OnToplevelConfigure;
  l.close = OnToplevelClose;
  return l;
}
const xdg_toplevel_listener kToplevelListener = ToplevelListener();

void OnSurfaceConfigure(void* data, xdg_surface* xdg, uint32_t serial) {
  auto* s = static_cast<Surface*>(data);
  xdg_surface_ack_configure(xdg, serial);
  if (s->pendingW > 0 && s->pendingH > 0) {
    s->w = s->pendingW;
    s->h = s->pendingH;
  }
  s->configured = true;
}
const xdg_surface_listener kSurfaceListener = {OnSurfaceConfigure};

void OnGlobal(void* data, wl_registry* r, uint32_t name, const char* iface, uint32_t) {
  auto* c = static_cast<Client*>(data);
  const std::string i = iface;
  if (i == wl_compositor_interface.name) {
    c->compositor =
        static_cast<wl_compositor*>(wl_registry_bind(r, name, &wl_compositor_interface, 4));
  } else if (i == wl_shm_interface.name) {
    c->shm = static_cast<wl_shm*>(wl_registry_bind(r, name, &wl_shm_interface, 1));
  } else if (i == xdg_wm_base_interface.name) {
    c->wm = static_cast<xdg_wm_base*>(wl_registry_bind(r, name, &xdg_wm_base_interface, 1));
    xdg_wm_base_add_listener(c->wm, &kWmListener, nullptr);
  } else if (i == wl_output_interface.name) {
    auto* s = new Surface;
    s->output = static_cast<wl_output*>(wl_registry_bind(r, name, &wl_output_interface, 1));
    c->surfaces.push_back(s);
  }
}
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

Buffer* NewBuffer(wl_shm* shm, int w, int h) {
  const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
  const int fd = memfd_create("frame_touch", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(bytes)) != 0) return nullptr;
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) return nullptr;
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(bytes));
  auto* b = new Buffer;
  b->buffer = wl_shm_pool_create_buffer(pool, 0, w, h, w * 4, WL_SHM_FORMAT_XRGB8888);
  b->data = static_cast<unsigned char*>(p);
  wl_buffer_add_listener(b->buffer, &kBufferListener, b);
  wl_shm_pool_destroy(pool);
  close(fd);
  return b;
}

// Reads and dispatches the compositor's events until `deadline` (ns, monotonic).
bool DispatchUntil(wl_display* d, long long deadline) {
  while (!stop) {
    while (wl_display_prepare_read(d) != 0) wl_display_dispatch_pending(d);
    wl_display_flush(d);
    const long long left = deadline - Now();
    if (left <= 0) {
      wl_display_cancel_read(d);
      return true;
    }
    pollfd p{wl_display_get_fd(d), POLLIN, 0};
    timespec t{static_cast<time_t>(left / 1000000000), static_cast<long>(left % 1000000000)};
    if (ppoll(&p, 1, &t, nullptr) > 0 && (p.revents & POLLIN)) {
      if (wl_display_read_events(d) != 0) return false;
    } else {
      wl_display_cancel_read(d);
    }
    if (wl_display_dispatch_pending(d) < 0) return false;
  }
  return false;
}

int OnWayland(int w, int h, long long period, unsigned long long& touched,
              unsigned long long& shown) {
  wl_display* d = wl_display_connect(nullptr);
  if (!d) {
    std::fputs("frame_touch: no Wayland display\n", stderr);
    return 1;
  }
  Client c;
  wl_registry_add_listener(wl_display_get_registry(d), &kRegistryListener, &c);
  wl_display_roundtrip(d);
  if (!c.compositor || !c.shm || !c.wm || c.surfaces.empty()) {
    std::fputs("frame_touch: the compositor lacks wl_compositor, wl_shm, xdg_wm_base or outputs\n",
               stderr);
    return 1;
  }
  for (Surface* s : c.surfaces) {
    s->surface = wl_compositor_create_surface(c.compositor);
    s->xdg = xdg_wm_base_get_xdg_surface(c.wm, s->surface);
    xdg_surface_add_listener(s->xdg, &kSurfaceListener, s);
    s->toplevel = xdg_surface_get_toplevel(s->xdg);
    xdg_toplevel_add_listener(s->toplevel, &kToplevelListener, s);
    xdg_toplevel_set_title(s->toplevel, "frame_touch");
    xdg_toplevel_set_fullscreen(s->toplevel, s->output);
    wl_surface_commit(s->surface);
  }
  // Until every surface has its size; one the compositor leaves to us is WxH.
  for (bool all = false; !all;) {
    if (wl_display_dispatch(d) < 0) return 1;
    all = true;
    for (Surface* s : c.surfaces) all = all && s->configured;
  }
  for (Surface* s : c.surfaces) {
    if (s->w <= 0 || s->h <= 0) s->w = w, s->h = h;
    s->frame.resize(static_cast<size_t>(s->w) * static_cast<size_t>(s->h) * 4);
  }
  for (long long next = Now(); !stop; ++touched) {
    for (Surface* s : c.surfaces) {
      const size_t bytes = s->frame.size();
      Buffer* b = nullptr;
      for (Buffer* x : s->buffers) {
        if (!x->busy) b = x;
      }
      if (!b && s->buffers.size() < 3 && (b = NewBuffer(c.shm, s->w, s->h)))
        s->buffers.push_back(b);
      if (!b) {
        // Every buffer still held by the compositor: the same touch, into the private frame.
        s->scratch.resize(bytes);
        Touch(s->frame, s->scratch.data(), bytes, static_cast<unsigned>(touched));
        continue;
      }
      Touch(s->frame, b->data, bytes, static_cast<unsigned>(touched));
      b->busy = true;
      wl_surface_attach(s->surface, b->buffer, 0, 0);
      wl_surface_damage_buffer(s->surface, 0, 0, s->w, s->h);
      wl_surface_commit(s->surface);
      ++shown;
    }
    if (!DispatchUntil(d, next += period)) break;
  }
  wl_display_disconnect(d);
  return 0;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  int w = 0, h = 0;
  double hz = 60.0;
  std::string on;
  std::vector<std::string> rest;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--x11" || a == "--wayland") {
      on = a;
    } else {
      rest.push_back(a);
    }
  }
  if (rest.empty() || rest.size() > 2 || std::sscanf(rest[0].c_str(), "%dx%d", &w, &h) != 2 ||
      w <= 0 || h <= 0 || (rest.size() == 2 && !((hz = std::atof(rest[1].c_str())) > 0))) {
    std::fputs("usage: frame_touch WxH [HZ] [--x11 | --wayland]\n", stderr);
    return 2;
  }
  struct sigaction sa {};
  sa.sa_handler = OnStop;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  const auto period = static_cast<long long>(1e9 / hz);
  unsigned long long touched = 0, shown = 0;
  int status = 0;
  if (on.empty()) {
    status = MemoryOnly(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, period, touched);
  } else {
#ifdef FRAME_TOUCH_DISPLAYS
    status = on == "--x11" ? OnX11(w, h, period, touched, shown)
                           : OnWayland(w, h, period, touched, shown);
#else
    std::fputs("frame_touch: built without the X11 and Wayland clients\n", stderr);
    return 2;
#endif
  }
  std::fprintf(stderr, "frame_touch: %llu frames touched, %llu shown\n", touched, shown);
  return status;
}
