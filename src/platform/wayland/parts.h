#pragma once
// The saver window's inner parts: its buffers in shared memory and one surface an output.
#include <wayland-client.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/wayland/wayland_backend.h"

struct wp_viewport;
struct wp_fractional_scale_v1;

namespace wl {

// The role's objects for a new surface of the window on output o (roles.cpp), and their end.
void GiveRole(WaylandBackend& b, WaylandWindow::Surface& s, Output& o, const std::string& title);
void DropRole(WaylandWindow::Surface& s);

// placement.cpp: where the compositor shows a saver's surface. FollowOutputs hears which outputs
// it is on. SurfacePlace: where the surface of output o lies in the layout (logical, the
// layout's top-left at 0,0): its output's rectangle, or the size its toplevel was configured to
// (from the layout's top-left where that is the whole layout's size). FitsConfigured: whether a
// buffer of w x h picture pixels may be shown on it now (a toplevel's, none larger than its
// configured size). ShownParts: the outputs that show `part` of the picture from this surface,
// and each one's piece of it, for the frame report.
struct ShownPart {
  std::string output;
  plat::Rect part;
};
void FollowOutputs(WaylandWindow::Surface& s);
plat::Rect SurfacePlace(const WaylandBackend& b, const Output& o, const WaylandWindow::Surface* s);
bool FitsConfigured(const WaylandBackend& b, const WaylandWindow::Surface& s, int32_t w, int32_t h);
std::vector<ShownPart> ShownParts(const WaylandBackend& b, const WaylandWindow::Surface& s,
                                  const plat::Rect& part);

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
  // The picture's pixels under the overlay drawn on this slot, to be put back before the slot is
  // drawn on again.
  struct Under {
    plat::Rect rect;
    std::vector<uint32_t> pixels;
  };
  std::vector<Under> under;
};

// A wl_buffer: one output's part of one slot.
struct Buffer {
  wl_buffer* buffer = nullptr;
  WaylandWindow::Slot* slot = nullptr;
  bool busy = false;
};

// A lock surface's own black picture, for when the window's picture cannot be had: a memfd of
// the output's part that is never mapped (its zeros are black, and cost no memory until the
// compositor reads them), the overlay written into it and erased again with pwrite.
struct BlankBuffer {
  static std::unique_ptr<BlankBuffer> Create(wl_shm* shm, int32_t w, int32_t h);
  ~BlankBuffer();
  // Writes rows of pixels (null: black) over the rectangle r of the buffer; false on failure.
  bool Write(const plat::Rect& r, const uint32_t* pixels) const;
  int fd = -1;
  int32_t width = 0, height = 0;
  wl_shm_pool* pool = nullptr;
  wl_buffer* buffer = nullptr;
  bool busy = false;  // the compositor holds it
  plat::Rect box{};   // where the overlay is written on it (buffer pixels)
};

struct WaylandWindow::Surface {
  ~Surface();
  // Destroys its buffers (a slot's count of those the compositor holds goes down with each it
  // held): the next one attached is a new one, damaged whole.
  void DropBuffers();
  // Whether the compositor holds one of its buffers.
  bool Holds() const;
  WaylandBackend* owner = nullptr;
  Output* output = nullptr;
  wl_surface* surface = nullptr;  // shows the picture's part: buffers, frames, outputs, scale
  // The saver's toplevel, where the compositor has subsurfaces: `surface` is its subsurface, so
  // the toplevel itself is committed only to map it and to answer a configure of another size
  // or fullscreen state, never for a frame. A desktop (weston's) may take a fullscreen
  // toplevel's first commit after it mapped for a state change, and place it where a new
  // window goes for a moment: on the output with the pointer, whose fullscreen view it then
  // sends below the panels.
  wl_surface* top = nullptr;
  wl_subsurface* sub = nullptr;
  wp_viewport* topViewport = nullptr;
  std::unique_ptr<BlankBuffer> topBuffer;  // black: one pixel through its viewport, else its size
  int32_t topW = 0, topH = 0;              // its logical size as committed (0: not yet)
  int32_t topAskedW = 0, topAskedH = 0;    // the configure it answered last: its size,
  bool topFullscreen = false;              // and whether it made it fullscreen
  bool topDue = false;                     // a configure the toplevel is still to answer
  int32_t logicalW = 0, logicalH = 0;      // the surface's size on the layout
  // The surface the role is given to: the toplevel, or the one surface.
  wl_surface* RoleSurface() const { return top ? top : surface; }
  xdg_surface* xdg = nullptr;
  xdg_toplevel* toplevel = nullptr;
  ext_session_lock_surface_v1* lockSurface = nullptr;
  zwlr_layer_surface_v1* layer = nullptr;
  bool configured = false;
  int32_t configW = 0, configH = 0;  // the size a lock or layer surface was configured to
  int32_t askedW = 0, askedH = 0;    // the size a toplevel was configured to (0: none given)
  std::vector<uint32_t> on;          // the outputs (registry names) it is shown on
  bool told = false;                 // the compositor has said so at least once
  plat::Rect overlayBox{};           // the overlay's box shown last on this surface
  bool unanswered = false;           // a configure acked and no commit since
  bool sizeAsked = false;  // the configure being sent makes it fullscreen at its output's size
  bool placed = false;     // such a configure was acked last: the view covers its output
  // Nothing shown yet, or frames missed: the next buffer is damaged whole.
  bool fresh = true;
  // Frames still to be shown damaged whole since the last configure: a compositor that moved
  // the view may go on repainting only what is damaged where it had the view before.
  int wholeFrames = 0;
  wl_callback* frame = nullptr;
  uint64_t frameAt = 0;  // ns: when the frame callback pending was asked for
  // A frame callback overdue: the output shows no frames (turned off, or the view hidden), and
  // is left out until that callback comes.
  bool late = false;
  bool showsFrames = false;                      // a frame callback of it came
  plat::Rect rect;                               // in window pixels
  std::vector<std::unique_ptr<Buffer>> buffers;  // by slot
  // For a frame report: the commits counted, and the latest reported shown.
  uint64_t commits = 0;
  std::shared_ptr<uint64_t> lastShown = std::make_shared<uint64_t>(0);
  double scale = 1;  // the picture's device pixels per logical one, as its buffers have them
  int32_t destW = 0, destH = 0;     // the viewport's size: the surface's, where it has one
  wp_viewport* viewport = nullptr;  // with fractional scales: shows the part at its
  wp_fractional_scale_v1* fractional = nullptr;  // logical size; the compositor's preference
  // Without the window's picture (a locker's, memory refused): its black buffers shown in turn,
  // and the overlay's box and pixels shown last (buffer pixels).
  std::unique_ptr<BlankBuffer> blank[2];
  plat::Rect blankBox{};
  std::vector<uint32_t> blankPixels;
};

}  // namespace wl
