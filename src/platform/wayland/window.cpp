// The saver's window: a surface on every output (a fullscreen xdg_toplevel, a lock surface or a
// background layer surface: roles.cpp), each showing its part of one picture the size of the
// layout. The picture is drawn straight into a shared-memory buffer the
// compositor does not hold; presenting attaches that buffer's part to every surface and damages
// only the rectangles that changed.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "fractional-scale-v1-client-protocol.h"
#include "platform/api/frame_report.h"
#include "platform/linux/clock.h"
#include "platform/wayland/parts.h"
#include "runtime/error.h"
#include "viewporter-client-protocol.h"

namespace wl {
namespace {

void BufferReleased(void* data, wl_buffer*) {
  auto* b = static_cast<Buffer*>(data);
  if (!b->busy) return;
  b->busy = false;
  --b->slot->busy;
}
const wl_buffer_listener kBufferListener = {BufferReleased};

// The compositor's preferred scale for a surface is its output's: the picture follows a change.
void PreferredScale(void* data, wp_fractional_scale_v1*, uint32_t scale120) {
  auto* s = static_cast<WaylandWindow::Surface*>(data);
  if (!s->output || s->output->preferred120 == static_cast<int32_t>(scale120)) return;
  s->output->preferred120 = static_cast<int32_t>(scale120);
  s->owner->FollowOutputs();
}
const wp_fractional_scale_v1_listener kPreferredScaleListener = {PreferredScale};

void FrameDone(void* data, wl_callback* cb, uint32_t) {
  auto* s = static_cast<WaylandWindow::Surface*>(data);
  wl_callback_destroy(cb);
  s->frame = nullptr;
  s->late = false;
  s->showsFrames = true;
  if (s->placed && s->wholeFrames > 0) --s->wholeFrames;
}
const wl_callback_listener kFrameListener = {FrameDone};

// A frame committed on an output, reported as shown there when the compositor next asks for a
// frame of that surface: it does so once it has drawn the output with the commit on it (a
// surface not yet placed on its output is asked for none).
struct CommittedFrame {
  int32_t frame = 0;  // 0: the black picture of a lock screen without its own
  uint32_t generation = 0;
  std::vector<ShownPart> shown;         // the outputs it shows on, and each one's part
  uint64_t commit = 0;                  // the surface's count of commits at this one
  std::shared_ptr<uint64_t> lastShown;  // the latest commit of the surface reported shown
  std::string overlay;                  // what the overlay showed on it (Overlay::ReportLines)
};
void CommitShown(void* data, wl_callback* cb, uint32_t) {
  wl_callback_destroy(cb);
  auto* c = static_cast<CommittedFrame*>(data);
  // Callbacks of two commits may come in one go, the older last: it shows no more.
  if (c->commit > *c->lastShown) {
    *c->lastShown = c->commit;
    for (const ShownPart& p : c->shown) {
      if (c->frame > 0)
        plat::ReportFrameShown(p.output, c->frame, p.part, c->generation);
      else
        plat::ReportBlankShown(p.output);
      plat::ReportOverlayShown(p.output, c->overlay);
    }
  }
  delete c;
}
const wl_callback_listener kCommitShownListener = {CommitShown};

// A lock or layer surface shows only a buffer of the size it was configured to (through a
// viewport, the viewport's size is the surface's); the layout follows that size in the next
// pump.
bool Fits(const WaylandBackend& b, const WaylandWindow::Surface& s, int32_t w, int32_t h) {
  if (s.configW <= 0) return true;
  if (s.viewport) return s.destW == s.configW && s.destH == s.configH;
  const plat::Rect want = b.ToPicture({0, 0, s.configW, s.configH});
  return w == want.right - want.left && h == want.bottom - want.top;
}

// A surface's first frame may wait for its view to be placed on its output: the others wait
// that long for it before they go on without it (an output off from the start).
constexpr uint64_t kFirstFrameNs = 1'000'000'000;
// How long a locker's pass waits for a buffer of its picture to come free before it goes on to
// read keys and the password check's answer.
constexpr uint64_t kLockSlotWaitNs = 1'000'000'000;
constexpr size_t kMaxSlots = 4;

}  // namespace

void WaylandWindow::Surface::DropBuffers() {
  for (auto& b : buffers) {
    if (!b) continue;
    if (b->busy) --b->slot->busy;  // the compositor's hold on the slot ends with the buffer
    wl_buffer_destroy(b->buffer);
  }
  buffers.clear();
  blank[0].reset(), blank[1].reset();
  blankBox = {};
  blankPixels.clear();
  fresh = true;
}

bool WaylandWindow::Surface::Holds() const {
  return std::any_of(buffers.begin(), buffers.end(),
                     [](const std::unique_ptr<Buffer>& b) { return b && b->busy; });
}

WaylandWindow::Surface::~Surface() {
  DropBuffers();
  if (frame) wl_callback_destroy(frame);
  if (fractional) wp_fractional_scale_v1_destroy(fractional);
  if (viewport) wp_viewport_destroy(viewport);
  if (sub) wl_subsurface_destroy(sub);
  DropRole(*this);
  if (surface) wl_surface_destroy(surface);
  topBuffer.reset();
  if (topViewport) wp_viewport_destroy(topViewport);
  if (top) wl_surface_destroy(top);
}

WaylandWindow::WaylandWindow(WaylandBackend& owner, const plat::WindowSpec& design,
                             plat::WindowEvents* events)
    : owner_(owner), design_(design), events_(events) {}

WaylandWindow::~WaylandWindow() {
  surfaces_.clear();
  slots_.clear();
  owner_.Forget(this);
  wl_display_flush(owner_.Display());
}

void WaylandWindow::SetBounds(int32_t x, int32_t y, int32_t w, int32_t h) {
  x_ = x, y_ = y;
  Resize(std::max(w, 0), std::max(h, 0));
}

void WaylandWindow::Resize(int32_t w, int32_t h) {
  if (w == width_ && h == height_) return;
  // What the window showed is kept where it still fits, as on any other window: the picture
  // shown last stays until the first one of the new size has taken it over.
  if (presented_ >= 0) previous_ = std::move(slots_[static_cast<size_t>(presented_)]);
  for (auto& s : surfaces_) s->DropBuffers();
  slots_.clear();
  current_ = presented_ = -1;
  width_ = w, height_ = h;
  blank_ = false;    // a new size: its picture is tried
  ClientReplaced();  // the memory it lies in is new
}

void WaylandWindow::SetVisible(bool visible) {
  visible_ = visible;
  OutputsChanged();
}

void WaylandWindow::DropOutput(const Output* o) {
  std::erase_if(surfaces_, [&](const std::unique_ptr<Surface>& s) { return s->output == o; });
}

bool WaylandWindow::Locate(wl_surface* s, plat::Point* origin) const {
  for (const auto& surface : surfaces_) {
    if (surface->surface != s && surface->top != s) continue;
    *origin = {surface->rect.left, surface->rect.top};
    return true;
  }
  return false;
}

void WaylandWindow::OutputsChanged() {
  // Surfaces of outputs gone, or of all when hidden.
  std::erase_if(surfaces_, [&](const std::unique_ptr<Surface>& s) {
    if (!visible_) return true;
    return std::none_of(owner_.Outputs().begin(), owner_.Outputs().end(),
                        [&](const std::unique_ptr<Output>& o) { return o.get() == s->output; });
  });
  if (!visible_) return;
  const plat::Rect layout = owner_.Layout();
  // A locker's background has every output at 0,0: each shows the whole picture, at its own
  // size through a viewport where the compositor has them (else its top-left part).
  const bool whole = owner_.role() == Role::kBackground && owner_.Viewporter();
  bool created = false;
  for (const auto& o : owner_.Outputs()) {
    if (!o->done) continue;
    auto it = std::find_if(surfaces_.begin(), surfaces_.end(),
                           [&](const std::unique_ptr<Surface>& s) { return s->output == o.get(); });
    // Where the surface lies: its output, or what the compositor configured it to.
    const plat::Rect l =
        whole ? o->Logical()
              : SurfacePlace(owner_, *o, it != surfaces_.end() ? it->get() : nullptr);
    const plat::Rect rect =
        owner_.ToPicture(whole ? plat::Rect{0, 0, layout.right, layout.bottom} : l);
    if (it != surfaces_.end()) {
      Follow(**it, rect, l);
    } else {
      AddSurface(*o, rect, l, whole);
      created = true;
    }
  }
  FitPicture(layout);
  if (created) {
    // Until the compositor has configured them, the new surfaces can show nothing.
    wl_display_roundtrip(owner_.Display());
    // A configure of another size than the output's moves a surface's part before it shows one.
    if (owner_.TakeOutputsChanged()) OutputsChanged();
    if (presented_ >= 0 || !spare_.pixels.empty()) {
      Present({plat::Rect{0, 0, width_, height_}}, false);
    }
  }
}

void WaylandWindow::Follow(Surface& s, const plat::Rect& rect, const plat::Rect& logical) {
  const double scale = owner_.Scale();
  if (s.rect != rect || s.scale != scale) {
    // Moved in the layout: its buffers name another part of the picture.
    s.DropBuffers();
    s.rect = rect, s.scale = scale;
    ShowAtScale(s, logical);
  } else if (s.viewport &&
             (s.destW != logical.right - logical.left || s.destH != logical.bottom - logical.top)) {
    ShowAtScale(s, logical);  // the same part, shown at the output's new size
  }
}

void WaylandWindow::AddSurface(Output& o, const plat::Rect& rect, const plat::Rect& logical,
                               bool whole) {
  const bool fractional = owner_.Fractional();
  auto s = std::make_unique<Surface>();
  s->owner = &owner_;
  s->output = &o;
  s->rect = rect;
  s->scale = owner_.Scale();
  s->surface = wl_compositor_create_surface(owner_.Compositor());
  if (owner_.role() == Role::kSaver && owner_.Subcompositor()) {
    // The frames go to a subsurface over the toplevel, apart from it (desynchronized).
    s->top = wl_compositor_create_surface(owner_.Compositor());
    s->sub = wl_subcompositor_get_subsurface(owner_.Subcompositor(), s->surface, s->top);
    wl_subsurface_set_desync(s->sub);
    if (owner_.Viewporter())
      s->topViewport = wp_viewporter_get_viewport(owner_.Viewporter(), s->top);
  }
  if (fractional || whole)
    s->viewport = wp_viewporter_get_viewport(owner_.Viewporter(), s->surface);
  if (fractional) {
    s->fractional =
        wp_fractional_scale_manager_v1_get_fractional_scale(owner_.FractionalScales(), s->surface);
    wp_fractional_scale_v1_add_listener(s->fractional, &kPreferredScaleListener, s.get());
  }
  ShowAtScale(*s, logical);
  GiveRole(owner_, *s, o, design_.caption);
  // No buffer yet: asks for the first configure (a lock surface is configured unasked, and must
  // never be committed without a buffer).
  if (owner_.role() != Role::kLock) wl_surface_commit(s->RoleSurface());
  surfaces_.push_back(std::move(s));
}

void WaylandWindow::FitPicture(const plat::Rect& layout) {
  // A layout of another size (an output beyond the others, or one fewer) needs another picture;
  // the saver's scene follows it when the pump delivers the news.
  const plat::Rect picture = owner_.ToPicture(layout);
  const int32_t w = picture.right, h = picture.bottom;
  if (w > 0 && h > 0 && (w != width_ || h != height_)) {
    Resize(w, h);
    owner_.Queue({Input::Kind::kResized});
  }
}

void WaylandWindow::ShowAtScale(Surface& s, const plat::Rect& logical) {
  s.logicalW = logical.right - logical.left, s.logicalH = logical.bottom - logical.top;
  if (s.viewport) {
    // The buffer has the picture's pixels; the compositor shows it at the output's size.
    wl_surface_set_buffer_scale(s.surface, 1);
    s.destW = logical.right - logical.left, s.destH = logical.bottom - logical.top;
    wp_viewport_set_destination(s.viewport, s.destW, s.destH);
  } else {
    wl_surface_set_buffer_scale(s.surface, static_cast<int32_t>(s.scale));
  }
}

bool WaylandWindow::TakeFreeSlot() {
  auto free = [&] {
    for (size_t i = 0; i < slots_.size(); ++i) {
      if (slots_[i]->busy == 0) {
        current_ = static_cast<int32_t>(i);
        return true;
      }
    }
    return false;
  };
  if (free()) return true;
  // An output that shows no frames keeps the buffer it was given last, until it shows frames
  // again: given up, it holds none that the others need (it is shown whole when it is back).
  bool dropped = false;
  for (auto& s : surfaces_) {
    if (!s->late || !s->Holds()) continue;
    s->DropBuffers();
    dropped = true;
  }
  if (dropped && free()) return true;
  if (slots_.size() >= kMaxSlots) return false;
  std::unique_ptr<Slot> slot;
  try {
    slot = Slot::Create(owner_.Shm(), width_, height_);
  } catch (const std::bad_alloc&) {
  }
  if (!slot) {
    // While there are others, one of them comes free.
    if (!slots_.empty()) return false;
    if (owner_.role() != Role::kLock)
      vb::Raise(vb::kOutOfMemory, "Out of memory (no shared memory for the window's picture)");
    GoBlank();
    return false;
  }
  slots_.push_back(std::move(slot));
  current_ = static_cast<int32_t>(slots_.size()) - 1;
  Slot& made = *slots_.back();
  // A new picture starts as what the window shows: the picture shown last, or, the first of a
  // new size, the window's colour with what it showed before where that still fits.
  if (presented_ >= 0) {
    CopyFromPresented(made, {plat::Rect{0, 0, width_, height_}});
    return true;
  }
  made.image.Fill(design_.backColor);
  if (previous_) {
    RestoreUnder(*previous_);
    const plat::Image& old = previous_->image;
    for (int32_t row = 0; row < std::min(height_, old.height); ++row)
      std::copy_n(old.Row(row), std::min(width_, old.width), made.image.Row(row));
    previous_.reset();
  }
  return true;
}

void WaylandWindow::GoBlank() {
  // The lock holds all the same: each output gets a black picture of its own (which costs no
  // memory of ours), with the overlay, until the layout changes.
  blank_ = true;
  for (auto& s : surfaces_) s->DropBuffers();
  slots_.clear();
  previous_.reset();
  current_ = presented_ = -1;
  ClientReplaced();
  if (std::exchange(blankSaid_, true)) return;
  std::fprintf(stderr,
               "velmora: no memory for the lock screen's %dx%d picture: each output shows "
               "black, with the prompt\n",
               width_, height_);
  std::fflush(stderr);
}

plat::Image& WaylandWindow::Client() {
  if (width_ <= 0 || height_ <= 0 || blank_) return spare_;
  if (current_ >= 0) return slots_[static_cast<size_t>(current_)]->image;
  // The compositor gives a buffer back once a newer one replaced it on every output; the wait
  // for the last frame has normally read that already. A locker's pass waits a while only, and
  // fails: its loop goes on reading keys and the password check's answer.
  const uint64_t since = lnx::MonotonicNs();
  while (!TakeFreeSlot()) {
    if (blank_) return spare_;
    if (owner_.role() == Role::kLock && lnx::MonotonicNs() - since > kLockSlotWaitNs)
      vb::Raise(vb::kOutOfMemory, "Out of memory (no buffer of the lock screen came free)");
    if (!owner_.Pump(100)) owner_.ConnectionLost();
  }
  Slot& slot = *slots_[static_cast<size_t>(current_)];
  // The picture as the scene left it: without the overlay.
  RestoreUnder(slot);
  if (!slot.behind.empty() && presented_ >= 0 && presented_ != current_)
    CopyFromPresented(slot, slot.behind);
  slot.behind.clear();
  return slot.image;
}

bool WaylandWindow::Attach(Surface& s, const std::vector<plat::Rect>& changed, bool whole) {
  Slot& slot = *slots_[static_cast<size_t>(current_)];
  s.buffers.resize(std::max(s.buffers.size(), slots_.size()));
  auto& b = s.buffers[static_cast<size_t>(current_)];
  const plat::Rect part = Intersect(s.rect, {0, 0, width_, height_});
  if (Empty(part)) return false;
  const int32_t w = part.right - part.left, h = part.bottom - part.top;
  // A lock or layer surface shows only a buffer of the size it was configured to (through a
  // viewport, the viewport's size is the surface's); a toplevel no more than it was configured
  // to; the layout follows in the next pump.
  if (!Fits(owner_, s, w, h) || !FitsConfigured(owner_, s, w, h)) return false;
  if (!b) {
    b = std::make_unique<Buffer>();
    b->slot = &slot;
    const int32_t offset = (part.top * width_ + part.left) * 4;
    b->buffer =
        wl_shm_pool_create_buffer(slot.pool, offset, w, h, width_ * 4, WL_SHM_FORMAT_XRGB8888);
    wl_buffer_add_listener(b->buffer, &kBufferListener, b.get());
  }
  wl_surface_attach(s.surface, b->buffer, 0, 0);
  if (!b->busy) {
    b->busy = true;
    ++slot.busy;
  }
  // After a configure the compositor may have moved or resized the view, and what it drew of
  // the buffers before is not on the output any more: the whole buffer is new to it, for the
  // first frames shown there.
  if (whole || s.fresh || s.unanswered || s.wholeFrames > 0) {
    wl_surface_damage_buffer(s.surface, 0, 0, w, h);
  } else {
    for (const plat::Rect& r : changed) {
      const plat::Rect d = Intersect(r, part);
      if (Empty(d)) continue;
      wl_surface_damage_buffer(s.surface, d.left - part.left, d.top - part.top, d.right - d.left,
                               d.bottom - d.top);
    }
  }
  // The overlay as it is now and where it was on the buffer shown before.
  PaintOverlay(slot, s);
  s.fresh = false;
  return true;
}

void WaylandWindow::Present(const std::vector<plat::Rect>& changed, bool pace) {
  if (width_ <= 0 || height_ <= 0 || !visible_) return;
  if (!blank_ && current_ < 0) {
    // Presented again without drawing: the buffer shown last is shown again.
    if (presented_ >= 0)
      current_ = presented_;
    else
      Client();
  }
  if (blank_) return PresentBlank(pace);
  const bool whole = presented_ < 0;
  bool committed = false, skipped = false;
  // Shown again without drawing: the overlay is drawn afresh on the picture below it.
  RestoreUnder(*slots_[static_cast<size_t>(current_)]);
  for (auto& s : surfaces_) {
    if (!s->configured) continue;
    // An output that shows no frames (turned off, or the view hidden) is left out, so that the
    // others go on at their pace; when it shows frames again it is given the whole picture.
    if (s->late) {
      s->fresh = skipped = true;
      continue;
    }
    if (!Attach(*s, changed, whole)) continue;
    if (pace && !s->frame) {
      s->frame = wl_surface_frame(s->surface);
      wl_callback_add_listener(s->frame, &kFrameListener, s.get());
      s->frameAt = lnx::MonotonicNs();
    }
    Commit(*s);
    committed = true;
  }
  // What the toolkit draws (not paced) must reach the other buffers before they are drawn on.
  if (!pace) {
    for (size_t i = 0; i < slots_.size(); ++i) {
      if (static_cast<int32_t>(i) == current_) continue;
      auto& behind = slots_[i]->behind;
      for (const plat::Rect& r : changed) {
        const plat::Rect c = Intersect(r, {0, 0, width_, height_});
        if (!Empty(c)) behind.push_back(c);
      }
    }
  }
  presented_ = current_;
  current_ = -1;
  wl_display_flush(owner_.Display());
  // Left out only: the wait then lasts until some output shows frames.
  if (pace && (committed || skipped)) owner_.FrameCommitted();
}

void WaylandWindow::PresentBlank(bool pace) {
  Overlay* overlay = owner_.overlay();
  bool any = false;
  for (auto& sp : surfaces_) {
    Surface& s = *sp;
    if (!s.configured) continue;
    const plat::Rect part = Intersect(s.rect, {0, 0, width_, height_});
    const int32_t w = part.right - part.left, h = part.bottom - part.top;
    if (Empty(part) || !Fits(owner_, s, w, h)) continue;
    if (s.blank[0] && (s.blank[0]->width != w || s.blank[0]->height != h)) s.DropBuffers();
    // The overlay as it is now, on black, in the buffer's pixels.
    plat::Rect box = overlay ? Intersect(overlay->Box(s.rect), part) : plat::Rect{};
    box = Empty(box) ? plat::Rect{}
                     : plat::Rect{box.left - part.left, box.top - part.top, box.right - part.left,
                                  box.bottom - part.top};
    const int32_t bw = box.right - box.left, bh = box.bottom - box.top;
    if (bw > 0) {
      try {
        if (scratch_.width != bw || scratch_.height != bh) scratch_ = plat::Image(bw, bh);
        scratch_.Fill(0);
        overlay->Paint(scratch_, {0, 0, bw, bh});
      } catch (const std::bad_alloc&) {
        box = {};  // black without it
      }
    }
    const bool same = box == s.blankBox && (Empty(box) || scratch_.pixels == s.blankPixels);
    if (same && !s.fresh && !s.unanswered) continue;
    BlankBuffer* b = nullptr;
    for (auto& slot : s.blank) {
      if (!slot) slot = BlankBuffer::Create(owner_.Shm(), w, h);
      if (slot && !slot->busy) {
        b = slot.get();
        break;
      }
    }
    if (!b) continue;  // no memory for one, or both held: the next pass tries again
    if (!Empty(b->box) && b->box != box) b->Write(b->box, nullptr);
    b->box = Empty(box) || !b->Write(box, scratch_.pixels.data()) ? plat::Rect{} : box;
    wl_surface_attach(s.surface, b->buffer, 0, 0);
    if (s.fresh) {
      wl_surface_damage_buffer(s.surface, 0, 0, w, h);
    } else {
      for (const plat::Rect& r : {s.blankBox, b->box})
        if (!Empty(r))
          wl_surface_damage_buffer(s.surface, r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
    b->busy = true;
    s.fresh = false;
    s.blankBox = b->box;
    if (Empty(b->box))
      s.blankPixels.clear();
    else
      s.blankPixels = scratch_.pixels;
    s.unanswered = false;
    if (plat::FrameReportOn() && s.output && s.placed) {
      auto* c = new CommittedFrame{
          0,           0,           {ShownPart{s.output->label, part}},
          ++s.commits, s.lastShown, owner_.overlay() ? owner_.overlay()->ReportLines() : ""};
      wl_callback_add_listener(wl_surface_frame(s.surface), &kCommitShownListener, c);
    }
    wl_surface_commit(s.surface);
    any = true;
  }
  if (any) wl_display_flush(owner_.Display());
  // Paced as the picture was: the loop runs a pass a frame.
  if (pace) owner_.FrameCommitted();
}

void WaylandWindow::Commit(Surface& s) {
  s.unanswered = false;
  // Only a view the compositor has placed on its output shows what it is given.
  if (FrameLabel() > 0 && plat::FrameReportOn() && s.output && s.placed) {
    auto* c = new CommittedFrame{FrameLabel(),
                                 FrameGeneration(),
                                 ShownParts(owner_, s, Intersect(s.rect, {0, 0, width_, height_})),
                                 ++s.commits,
                                 s.lastShown,
                                 owner_.overlay() ? owner_.overlay()->ReportLines() : ""};
    wl_callback_add_listener(wl_surface_frame(s.surface), &kCommitShownListener, c);
  }
  wl_surface_commit(s.surface);
  // The toplevel maps with its part already on the subsurface.
  if (s.top && (s.topDue || s.topW != s.logicalW || s.topH != s.logicalH)) CommitTop(s);
}

void WaylandWindow::CommitTop(Surface& s) {
  const int32_t w = s.logicalW, h = s.logicalH;
  if (w <= 0 || h <= 0) return;
  // Its own picture is black and lies under the subsurface's, of the same size.
  std::unique_ptr<BlankBuffer> old;
  if (!s.topBuffer || (!s.topViewport && (s.topBuffer->width != w || s.topBuffer->height != h))) {
    auto made = BlankBuffer::Create(owner_.Shm(), s.topViewport ? 1 : w, s.topViewport ? 1 : h);
    if (!made) return;  // no memory for it now: the next commit tries again
    old = std::exchange(s.topBuffer, std::move(made));
    wl_surface_attach(s.top, s.topBuffer->buffer, 0, 0);
    wl_surface_damage_buffer(s.top, 0, 0, s.topBuffer->width, s.topBuffer->height);
  }
  if (s.topViewport && (s.topW != w || s.topH != h))
    wp_viewport_set_destination(s.topViewport, w, h);
  wl_surface_commit(s.top);
  s.topW = w, s.topH = h;
  s.topAskedW = s.askedW, s.topAskedH = s.askedH, s.topFullscreen = s.sizeAsked;
  s.topDue = false;
}

void WaylandWindow::CommitConfigured() {
  if (blank_) {
    if (std::any_of(surfaces_.begin(), surfaces_.end(), [](const std::unique_ptr<Surface>& s) {
          return s->configured && s->unanswered;
        }))
      PresentBlank(false);
    return;
  }
  if (presented_ < 0 || current_ >= 0) return;
  bool any = false;
  current_ = presented_;  // the buffer shown last, shown again
  if (std::any_of(surfaces_.begin(), surfaces_.end(),
                  [](const std::unique_ptr<Surface>& s) { return s->configured && s->unanswered; }))
    RestoreUnder(*slots_[static_cast<size_t>(current_)]);  // its overlay is drawn afresh
  for (auto& s : surfaces_) {
    if (!s->configured || !s->unanswered || !Attach(*s, {}, true)) continue;
    Commit(*s);
    any = true;
  }
  current_ = -1;
  if (any) wl_display_flush(owner_.Display());
}

FrameState WaylandWindow::Frames(uint64_t now, uint64_t lateNs) const {
  bool pending = false, waiting = false, showing = false;
  for (const auto& s : surfaces_) {
    if (!s->frame) {
      showing = showing || s->showsFrames;
      continue;
    }
    pending = true;
    const uint64_t limit = s->showsFrames ? lateNs : std::max(lateNs, kFirstFrameNs);
    if (now - s->frameAt > limit) s->late = true;
    waiting = waiting || !s->late;
  }
  if (waiting) return FrameState::kWaiting;
  // The outputs that show frames go on without those that are late.
  return !pending || showing ? FrameState::kShown : FrameState::kNoneShowing;
}

}  // namespace wl
