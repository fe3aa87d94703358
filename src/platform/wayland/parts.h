#pragma once
// The saver window's inner parts: its buffers in shared memory and one surface an output.
#include <wayland-client.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/wayland/wayland_backend.h"

struct wp_viewport;
struct wp_fractional_scale_v1;

namespace wl {

// One picture of the whole window in a memfd the compositor maps too.
struct WaylandWindow::Slot {
  // A slot for a w x h picture, or null when the memory cannot be had.
  static std::unique_ptr<Slot> Create(wl_shm* shm, int32_t w, int32_t h);
  ~Slot();
  int fd = -1;
  void* map = nullptr;
  size_t size = 0;
  wl_shm_pool* pool = nullptr;
  plat::Image image;  // a view of the memory
  int32_t busy = 0;   // its buffers the compositor holds
  // What the toolkit drew on another slot since this one was last drawn on, to be brought over
  // before it is drawn on again.
  std::vector<plat::Rect> behind;
};

// A wl_buffer: one output's part of one slot.
struct Buffer {
  wl_buffer* buffer = nullptr;
  WaylandWindow::Slot* slot = nullptr;
  bool busy = false;
};

struct WaylandWindow::Surface {
  ~Surface();
  // Destroys its buffers (a slot's count of those the compositor holds goes down with each it
  // held): the next one attached is a new one, damaged whole.
  void DropBuffers();
  WaylandBackend* owner = nullptr;
  Output* output = nullptr;
  wl_surface* surface = nullptr;
  xdg_surface* xdg = nullptr;
  xdg_toplevel* toplevel = nullptr;
  bool configured = false;
  bool unanswered = false;  // a configure acked and no commit since
  bool sizeAsked = false;   // the configure being sent gives a size
  bool placed = false;      // a configure with a size was acked: the view is on its output
  bool fresh = true;        // nothing shown yet: the first buffer is damaged whole
  wl_callback* frame = nullptr;
  uint64_t frameAt = 0;  // ns: when the frame callback pending was asked for
  bool late = false;     // a frame callback overdue: the output is not showing frames
  plat::Rect rect;       // in window pixels
  std::vector<std::unique_ptr<Buffer>> buffers;  // by slot
  // For a frame report: the commits counted, and the latest reported shown.
  uint64_t commits = 0;
  std::shared_ptr<uint64_t> lastShown = std::make_shared<uint64_t>(0);
  double scale = 1;  // the picture's device pixels per logical one, as its buffers have them
  wp_viewport* viewport = nullptr;               // with fractional scales: shows the part at its
  wp_fractional_scale_v1* fractional = nullptr;  // logical size; the compositor's preference
};

}  // namespace wl
