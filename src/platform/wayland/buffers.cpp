// The window's pictures in shared memory: one memfd a picture, each output's buffer a part of
// it (an offset and the picture's stride), so drawing the picture draws every output at once;
// and a lock surface's black buffers, for when no picture can be had.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include "platform/wayland/parts.h"

namespace wl {

std::unique_ptr<WaylandWindow::Slot> WaylandWindow::Slot::Create(wl_shm* shm, int32_t w,
                                                                 int32_t h) {
  auto s = std::make_unique<Slot>();
  // One row more than the picture: a compositor checks an output's part as offset plus its
  // rows at the picture's stride, which for a part to the right runs past the last row's end.
  s->size = static_cast<size_t>(w) * static_cast<size_t>(h + 1) * 4;
  if (s->size > INT32_MAX) return nullptr;
  s->fd = memfd_create("velmora-frame", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (s->fd < 0 || ftruncate(s->fd, static_cast<off_t>(s->size)) != 0) return nullptr;
  // The compositor maps it too: it must never shrink under its reads.
  fcntl(s->fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_SEAL);
  void* map = mmap(nullptr, s->size, PROT_READ | PROT_WRITE, MAP_SHARED, s->fd, 0);
  if (map == MAP_FAILED) return nullptr;
  s->map = map;
  s->pool = wl_shm_create_pool(shm, s->fd, static_cast<int32_t>(s->size));
  s->image = plat::Image::View(static_cast<uint32_t*>(map), w, h, w);
  return s;
}

WaylandWindow::Slot::~Slot() {
  if (pool) wl_shm_pool_destroy(pool);
  if (map) munmap(map, size);
  if (fd >= 0) close(fd);
}

namespace {
void BlankReleased(void* data, wl_buffer*) {
  static_cast<BlankBuffer*>(data)->busy = false;
}
const wl_buffer_listener kBlankListener = {BlankReleased};
}  // namespace

std::unique_ptr<BlankBuffer> BlankBuffer::Create(wl_shm* shm, int32_t w, int32_t h) {
  auto b = std::make_unique<BlankBuffer>();
  const size_t size = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
  if (w <= 0 || h <= 0 || size > INT32_MAX) return nullptr;
  b->fd = memfd_create("velmora-blank", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (b->fd < 0 || ftruncate(b->fd, static_cast<off_t>(size)) != 0) return nullptr;
  fcntl(b->fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_SEAL);
  b->width = w, b->height = h;
  b->pool = wl_shm_create_pool(shm, b->fd, static_cast<int32_t>(size));
  b->buffer = wl_shm_pool_create_buffer(b->pool, 0, w, h, w * 4, WL_SHM_FORMAT_XRGB8888);
  wl_buffer_add_listener(b->buffer, &kBlankListener, b.get());
  return b;
}

bool BlankBuffer::Write(const plat::Rect& r, const uint32_t* pixels) const {
  static const uint32_t kBlack[256] = {};
  const int32_t w = r.right - r.left;
  for (int32_t y = r.top; y < r.bottom; ++y) {
    for (int32_t x = 0; x < w;) {
      const int32_t n = pixels ? w : std::min<int32_t>(w - x, 256);
      const uint32_t* from = pixels ? pixels + static_cast<size_t>(y - r.top) * w : kBlack;
      const auto at = static_cast<off_t>((static_cast<int64_t>(y) * width + r.left + x) * 4);
      const auto bytes = static_cast<size_t>(n) * 4;
      if (pwrite(fd, from, bytes, at) != static_cast<ssize_t>(bytes)) return false;
      x += n;
    }
  }
  return true;
}

BlankBuffer::~BlankBuffer() {
  if (buffer) wl_buffer_destroy(buffer);
  if (pool) wl_shm_pool_destroy(pool);
  if (fd >= 0) close(fd);
}

}  // namespace wl
