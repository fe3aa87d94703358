// The saver's window: a surface on every output (a fullscreen xdg_toplevel, a lock surface or a
// background layer surface: roles.cpp), each showing its part of one picture the size of the
// layout. The picture is drawn straight into a shared-memory buffer the
// compositor does not hold; presenting attaches that buffer's part to every surface and damages
// only the rectangles that changed.
#include <algorithm>
#include <climits>
#include <cstring>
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
  s->owner->outputsChanged_ = true;
}
const wp_fractional_scale_v1_listener kPreferredScaleListener = {PreferredScale};

void FrameDone(void* data, wl_callback* cb, uint32_t) {
  auto* s = static_cast<WaylandWindow::Surface*>(data);
  wl_callback_destroy(cb);
  s->frame = nullptr;
  s->late = false;
}
const wl_callback_listener kFrameListener = {FrameDone};

// A frame committed on an output, reported as shown there when the compositor next asks for a
// frame of that surface: it does so once it has drawn the output with the commit on it (a
// surface not yet placed on its output is asked for none).
struct CommittedFrame {
  int32_t frame = 0;
  uint32_t generation = 0;
  std::vector<ShownPart> shown;         // the outputs it shows on, and each one's part
  uint64_t commit = 0;                  // the surface's count of commits at this one
  std::shared_ptr<uint64_t> lastShown;  // the latest commit of the surface reported shown
};
void CommitShown(void* data, wl_callback* cb, uint32_t) {
  wl_callback_destroy(cb);
  auto* c = static_cast<CommittedFrame*>(data);
  // Callbacks of two commits may come in one go, the older last: it shows no more.
  if (c->commit > *c->lastShown) {
    *c->lastShown = c->commit;
    for (const ShownPart& p : c->shown)
      plat::ReportFrameShown(p.output, c->frame, p.part, c->generation);
  }
  delete c;
}
const wl_callback_listener kCommitShownListener = {CommitShown};

}  // namespace

void WaylandWindow::Surface::DropBuffers() {
  for (auto& b : buffers) {
    if (!b) continue;
    if (b->busy) --b->slot->busy;  // the compositor's hold on the slot ends with the buffer
    wl_buffer_destroy(b->buffer);
  }
  buffers.clear();
  fresh = true;
}

WaylandWindow::Surface::~Surface() {
  DropBuffers();
  if (frame) wl_callback_destroy(frame);
  if (fractional) wp_fractional_scale_v1_destroy(fractional);
  if (viewport) wp_viewport_destroy(viewport);
  DropRole(*this);
  if (surface) wl_surface_destroy(surface);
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
  // What the window showed is kept where it still fits, as on any other window.
  plat::Image keep(w, h, design_.backColor);
  const plat::Image& old =
      presented_ >= 0 ? slots_[static_cast<size_t>(presented_)]->image : spare_;
  for (int32_t row = 0; row < std::min(h, old.height); ++row)
    std::copy_n(old.Row(row), std::min(w, old.width), keep.Row(row));
  for (auto& s : surfaces_) s->DropBuffers();
  slots_.clear();
  current_ = presented_ = -1;
  width_ = w, height_ = h;
  spare_ = std::move(keep);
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
    if (surface->surface != s) continue;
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
  const double scale = owner_.Scale();
  const bool fractional = owner_.Fractional();
  // A locker's background has every output at 0,0: each shows the whole picture, at its own
  // size through a viewport where the compositor has them (else its top-left part).
  const bool whole = owner_.role() == Role::kBackground && owner_.viewporter_;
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
        whole ? owner_.ToPicture({0, 0, layout.right - layout.left, layout.bottom - layout.top})
              : owner_.ToPicture(l);
    if (it != surfaces_.end()) {
      Surface& s = **it;
      if (s.rect != rect || s.scale != scale) {
        // Moved in the layout: its buffers name another part of the picture.
        s.DropBuffers();
        s.rect = rect, s.scale = scale;
        ShowAtScale(s, l);
      } else if (s.viewport && (s.destW != l.right - l.left || s.destH != l.bottom - l.top)) {
        ShowAtScale(s, l);  // the same part, shown at the output's new size
      }
      continue;
    }
    auto s = std::make_unique<Surface>();
    s->owner = &owner_;
    s->output = o.get();
    s->rect = rect;
    s->scale = scale;
    s->surface = wl_compositor_create_surface(owner_.Compositor());
    if (fractional || whole)
      s->viewport = wp_viewporter_get_viewport(owner_.viewporter_, s->surface);
    if (fractional) {
      s->fractional =
          wp_fractional_scale_manager_v1_get_fractional_scale(owner_.fractionalScales_, s->surface);
      wp_fractional_scale_v1_add_listener(s->fractional, &kPreferredScaleListener, s.get());
    }
    ShowAtScale(*s, l);
    GiveRole(owner_, *s, *o, design_.caption);
    // No buffer yet: asks for the first configure (a lock surface is configured unasked, and
    // must never be committed without a buffer).
    if (owner_.role() != Role::kLock) wl_surface_commit(s->surface);
    surfaces_.push_back(std::move(s));
    created = true;
  }
  // A layout of another size (an output beyond the others, or one fewer) needs another picture;
  // the saver's scene follows it when the pump delivers the news.
  const plat::Rect picture =
      owner_.ToPicture({0, 0, layout.right - layout.left, layout.bottom - layout.top});
  const int32_t w = picture.right, h = picture.bottom;
  if (w > 0 && h > 0 && (w != width_ || h != height_)) {
    Resize(w, h);
    owner_.Queue({Input::Kind::kResized});
  }
  if (created) {
    // Until the compositor has configured them, the new surfaces can show nothing.
    wl_display_roundtrip(owner_.Display());
    // A configure of another size than the output's moves a surface's part before it shows one.
    if (std::exchange(owner_.outputsChanged_, false)) OutputsChanged();
    if (presented_ >= 0 || !spare_.pixels.empty()) {
      Present({plat::Rect{0, 0, width_, height_}}, false);
    }
  }
}

void WaylandWindow::ShowAtScale(Surface& s, const plat::Rect& logical) {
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
  for (size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i]->busy == 0) {
      current_ = static_cast<int32_t>(i);
      return true;
    }
  }
  if (slots_.size() >= 4) return false;
  auto slot = Slot::Create(owner_.Shm(), width_, height_);
  if (!slot) vb::Raise(7, "Out of memory (no shared memory for the window's picture)");
  // A new picture starts as what the window shows.
  const plat::Image& from =
      presented_ >= 0 ? slots_[static_cast<size_t>(presented_)]->image : spare_;
  const bool copy = from.width == width_ && from.height == height_;
  slots_.push_back(std::move(slot));
  current_ = static_cast<int32_t>(slots_.size()) - 1;
  if (copy) {
    if (presented_ >= 0)
      CopyFromPresented(*slots_.back(), {plat::Rect{0, 0, width_, height_}});
    else
      for (int32_t y = 0; y < height_; ++y)
        std::copy_n(from.Row(y), width_, slots_.back()->image.Row(y));
  }
  return true;
}

plat::Image& WaylandWindow::Client() {
  if (width_ <= 0 || height_ <= 0) return spare_;
  if (current_ >= 0) return slots_[static_cast<size_t>(current_)]->image;
  // The compositor gives a buffer back once a newer one replaced it on every output; the wait
  // for the last frame has normally read that already.
  while (!TakeFreeSlot()) {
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
  // viewport, the viewport's size is the surface's); the layout follows that size in the next
  // pump.
  if (s.configW > 0) {
    if (s.viewport) {
      if (s.destW != s.configW || s.destH != s.configH) return false;
    } else {
      const plat::Rect want = owner_.ToPicture({0, 0, s.configW, s.configH});
      if (w != want.right - want.left || h != want.bottom - want.top) return false;
    }
  }
  if (!FitsConfigured(owner_, s, w, h)) return false;  // until its new part is had, in the pump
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
  if (whole || s.fresh) {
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
  if (current_ < 0) {
    // Presented again without drawing: the buffer shown last is shown again.
    if (presented_ >= 0)
      current_ = presented_;
    else
      Client();
  }
  const bool whole = presented_ < 0;
  bool committed = false;
  // Shown again without drawing: the overlay is drawn afresh on the picture below it.
  RestoreUnder(*slots_[static_cast<size_t>(current_)]);
  for (auto& s : surfaces_) {
    if (!s->configured || !Attach(*s, changed, whole)) continue;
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
  if (pace && committed) owner_.FrameCommitted();
}

void WaylandWindow::Commit(Surface& s) {
  s.unanswered = false;
  // Only a view the compositor has placed on its output shows what it is given.
  if (FrameLabel() > 0 && plat::FrameReportOn() && s.output && s.placed) {
    auto* c = new CommittedFrame{FrameLabel(), FrameGeneration(),
                                 ShownParts(owner_, s, Intersect(s.rect, {0, 0, width_, height_})),
                                 ++s.commits, s.lastShown};
    wl_callback_add_listener(wl_surface_frame(s.surface), &kCommitShownListener, c);
  }
  wl_surface_commit(s.surface);
}

void WaylandWindow::CommitConfigured() {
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
  bool pending = false, showing = false;
  for (const auto& s : surfaces_) {
    if (!s->frame) continue;
    pending = true;
    if (now - s->frameAt > lateNs) s->late = true;
    showing = showing || !s->late;
  }
  if (!pending) return FrameState::kShown;
  return showing ? FrameState::kWaiting : FrameState::kNoneShowing;
}

}  // namespace wl
