// The window's pictures in shared memory: one memfd a picture, each output's buffer a part of
// it (an offset and the picture's stride), so drawing the picture draws every output at once.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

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

}  // namespace wl
