#include "platform/x11/window_image.h"

#include <X11/Xlib-xcb.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/shm.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/linux/end_signals.h"
#include "platform/toolkit/presenter.h"
#include "platform/x11/xerror.h"

namespace x11 {
namespace {

// Where one channel of a 0x00RRGGBB pixel goes in a pixel of the visual.
struct Channel {
  unsigned long mask = 0;
  int shift = 0, bits = 0;
  explicit Channel(unsigned long m) : mask(m) {
    // A mask of zero has no lowest set bit: countr_zero would give the full width, too large a
    // shift. With the fields left at 0, Place returns 0.
    if (m == 0) return;
    shift = std::countr_zero(m);
    bits = std::popcount(m);
  }
  // Fits 8 bits to the channel's width by dropping or adding low bits. With mask 0xF800 (shift 11,
  // 5 bits), 0xFF becomes 0xFF >> 3 = 31, then 31 << 11 = 0xF800.
  unsigned long Place(uint32_t v8) const {
    const unsigned long v = bits >= 8 ? static_cast<unsigned long>(v8) << (bits - 8)
                                      : static_cast<unsigned long>(v8) >> (8 - bits);
    return (v << shift) & mask;
  }
};

// MIT-SHM 1.2's ShmAttachFd can be used: the server has it, and our connection is a local
// socket, the only kind a descriptor travels over (not TCP, not a forwarded display).
bool OffersFdForm(Display* d) {
  sockaddr_storage a{};
  socklen_t n = sizeof a;
  if (getsockname(ConnectionNumber(d), reinterpret_cast<sockaddr*>(&a), &n) != 0 ||
      a.ss_family != AF_UNIX) {
    return false;
  }
  xcb_connection_t* c = XGetXCBConnection(d);
  xcb_shm_query_version_reply_t* v =
      xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr);
  if (!v) return false;
  const bool has = v->major_version > 1 || (v->major_version == 1 && v->minor_version >= 2);
  std::free(v);
  return has;
}

}  // namespace

WindowImage::~WindowImage() {
  Close();
}

void WindowImage::Close() {
  if (!x_) return;
  FreeShared();
  if (gc_) XFreeGC(x_, gc_);
  gc_ = nullptr;
  x_ = nullptr;
  image_ = plat::Image();
}

bool WindowImage::Open(Display* d, Window w, XWindowAttributes& a, std::string& error) {
  a = {};
  Status ok = 0;
  if (!Trapped(d, [&] { ok = XGetWindowAttributes(d, w, &a); }) || !ok) {
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", w);
    error = std::string("no window ") + id + " on this display";
    return false;
  }
  if (a.c_class == InputOnly) {
    error = "the window cannot be drawn into (input only)";
    return false;
  }
  if (a.visual->c_class != TrueColor && a.visual->c_class != DirectColor) {
    error = "the window's visual has no true colour";
    return false;
  }
  int bitsPerPixel = 0, n = 0;
  if (XPixmapFormatValues* f = XListPixmapFormats(d, &n)) {
    for (int i = 0; i < n; ++i) {
      if (f[i].depth == a.depth) bitsPerPixel = f[i].bits_per_pixel;
    }
    XFree(f);
  }
  x_ = d;
  window_ = w;
  visual_ = a.visual;
  depth_ = a.depth;
  gc_ = XCreateGC(x_, window_, 0, nullptr);
  plain_ = bitsPerPixel == 32 && depth_ == 24 && visual_->red_mask == 0xFF0000 &&
           visual_->green_mask == 0xFF00 && visual_->blue_mask == 0xFF;
  shmUsable_ = plain_ && XShmQueryExtension(x_);
  fdUsable_ = shmUsable_ && OffersFdForm(x_);
  return true;
}

void WindowImage::Resize(int32_t w, int32_t h) {
  // A shared image_ points into the segment freed here, so it is replaced straight after.
  FreeShared();
  image_ = plat::Image(std::max(w, 0), std::max(h, 0));
  if (w <= 0 || h <= 0) return;
  if (shmUsable_ && !lost_ && MakeShared()) return;
  shmUsable_ = false;  // refused once (a remote display, no permission): plain requests from now
}

bool WindowImage::MakeShared() {
  const int32_t w = image_.width, h = image_.height;
  shm_ = {};
  shm_.shmid = -1;
  XImage* img = XShmCreateImage(x_, visual_, static_cast<unsigned>(depth_), ZPixmap, nullptr, &shm_,
                                static_cast<unsigned>(w), static_cast<unsigned>(h));
  if (!img) return false;
  const size_t bytes = static_cast<size_t>(img->bytes_per_line) * static_cast<size_t>(h);
  if (fdUsable_ && AttachMemfd(img, bytes)) {
    shmImage_ = img;
    std::memset(img->data, 0, bytes);
    image_ =
        plat::Image::View(reinterpret_cast<uint32_t*>(img->data), w, h, img->bytes_per_line / 4);
    return true;
  }
  // Noted until marked for removal, so that an end signal in between leaves nothing behind.
  shm_.shmid = sys::NewPrivateSegment(bytes);
  if (shm_.shmid < 0) {
    XDestroyImage(img);
    return false;
  }
  void* at = shmat(shm_.shmid, nullptr, 0);
  if (at == reinterpret_cast<void*>(-1)) {
    sys::MarkForRemoval(shm_.shmid);
    XDestroyImage(img);
    return false;
  }
  shm_.shmaddr = img->data = static_cast<char*>(at);
  shm_.readOnly = False;
  Status attached = 0;
  const bool clean = Trapped(x_, [&] { attached = XShmAttach(x_, &shm_); });
  // Marked for removal now, so that the segment goes with the last detach, however we end.
  sys::MarkForRemoval(shm_.shmid);
  if (!attached || !clean) {
    shmdt(shm_.shmaddr);
    img->data = nullptr;
    XDestroyImage(img);
    shm_ = {};
    return false;
  }
  shmImage_ = img;
  std::memset(img->data, 0, bytes);
  image_ = plat::Image::View(reinterpret_cast<uint32_t*>(img->data), w, h, img->bytes_per_line / 4);
  return true;
}

bool WindowImage::AttachMemfd(XImage* img, size_t bytes) {
  const int fd = memfd_create("velmora-image", MFD_CLOEXEC);
  if (fd < 0) {
    fdUsable_ = false;  // refused (an old kernel, a sandbox): segments from now on
    return false;
  }
  void* at = MAP_FAILED;
  if (ftruncate(fd, static_cast<off_t>(bytes)) == 0) {
    at = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  }
  if (at == MAP_FAILED) {
    close(fd);
    return false;
  }
  // The server maps the memory through its own copy of the descriptor; xcb closes ours once the
  // request is sent, and our mapping keeps the memory for us.
  xcb_connection_t* c = XGetXCBConnection(x_);
  const uint32_t seg = xcb_generate_id(c);
  xcb_generic_error_t* e = xcb_request_check(c, xcb_shm_attach_fd_checked(c, seg, fd, 0));
  if (e) {
    std::free(e);
    munmap(at, bytes);
    fdUsable_ = false;  // the server refused the form: segments from now on
    return false;
  }
  shm_ = {};
  shm_.shmseg = seg;
  shm_.shmid = -1;
  shm_.shmaddr = img->data = static_cast<char*>(at);
  shm_.readOnly = False;
  mapped_ = bytes;
  return true;
}

void WindowImage::FreeShared() {
  if (!shmImage_) return;
  if (!lost_) XShmDetach(x_, &shm_);
  XSync(x_, False);
  if (mapped_ != 0) {
    munmap(shm_.shmaddr, mapped_);
    mapped_ = 0;
  } else {
    shmdt(shm_.shmaddr);
  }
  shmImage_->data = nullptr;
  XDestroyImage(shmImage_);
  shmImage_ = nullptr;
  shm_ = {};
}

void WindowImage::Put(const std::vector<plat::Rect>& rects) {
  if (!x_ || lost_) return;
  toolkit::Presenter::Bands(rects, image_.width, image_.height, bands_);
  if (bands_.empty()) return;
  for (const plat::Rect& r : bands_) Send(r, window_, 0, 0);
  XSync(x_, False);
}

void WindowImage::PutPart(Window to, const plat::Rect& area, const std::vector<plat::Rect>& rects) {
  if (!x_ || lost_) return;
  clipped_.clear();
  for (const plat::Rect& r : rects) {
    const plat::Rect c = plat::Intersect(r, area);
    if (!plat::Empty(c)) clipped_.push_back(c);
  }
  toolkit::Presenter::Bands(clipped_, image_.width, image_.height, bands_);
  if (bands_.empty()) return;
  for (const plat::Rect& r : bands_) Send(r, to, -area.left, -area.top);
  XSync(x_, False);
}

// Returns without waiting: in shared mode the server may still be reading the pixels, so callers
// must XSync before the image changes.
void WindowImage::Send(const plat::Rect& r, Window to, int dx, int dy) {
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (shmImage_) {
    XShmPutImage(x_, to, gc_, shmImage_, r.left, r.top, r.left + dx, r.top + dy,
                 static_cast<unsigned>(w), static_cast<unsigned>(h), False);
    return;
  }
  if (plain_) {
    // The picture as it is: one request for the rectangle, straight from the image's rows.
    XImage* img =
        XCreateImage(x_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0,
                     reinterpret_cast<char*>(image_.Row(0)), static_cast<unsigned>(image_.width),
                     static_cast<unsigned>(image_.height), 32, image_.width * 4);
    if (!img) return;
    // The rows are native 32-bit words, while XCreateImage assumes the server's byte order;
    // stating ours lets Xlib swap when the two differ.
    img->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    XPutImage(x_, to, gc_, img, r.left, r.top, r.left + dx, r.top + dy, static_cast<unsigned>(w),
              static_cast<unsigned>(h));
    img->data = nullptr;  // the rows belong to the image
    XDestroyImage(img);
    return;
  }
  // Any other true-colour layout: the rectangle converted pixel by pixel.
  XImage* img = XCreateImage(x_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0, nullptr,
                             static_cast<unsigned>(w), static_cast<unsigned>(h), 32, 0);
  if (!img) return;
  // bytes_per_line comes from XCreateImage, which pads rows to 32 bits, so the buffer can be sized
  // only now. XDestroyImage frees it with the image.
  img->data = static_cast<char*>(std::malloc(static_cast<size_t>(img->bytes_per_line) * h));
  if (!img->data) {
    XDestroyImage(img);
    return;
  }
  const Channel red(visual_->red_mask), green(visual_->green_mask), blue(visual_->blue_mask);
  unsigned long alpha = 0;
  if (depth_ == 32) {
    // Bits that no colour channel uses are set, making the pixel opaque: masks covering 0xFFFFFF
    // leave 0xFF000000.
    alpha = 0xFFFFFFFFul & ~(visual_->red_mask | visual_->green_mask | visual_->blue_mask);
  }
  for (int y = 0; y < h; ++y) {
    const uint32_t* row = image_.Row(r.top + y) + r.left;
    for (int x = 0; x < w; ++x) {
      const uint32_t p = row[x];
      XPutPixel(img, x, y,
                alpha | red.Place((p >> 16) & 0xFF) | green.Place((p >> 8) & 0xFF) |
                    blue.Place(p & 0xFF));
    }
  }
  XPutImage(x_, to, gc_, img, 0, 0, r.left + dx, r.top + dy, static_cast<unsigned>(w),
            static_cast<unsigned>(h));
  XDestroyImage(img);
}

}  // namespace x11
