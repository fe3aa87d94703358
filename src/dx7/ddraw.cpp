// DirectDraw 7: windowed use, a primary surface that is the screen, off-screen 3D targets,
// a clipper bound to a window, and Blt from an off-screen surface onto the screen.
#include <algorithm>
#include <cstring>

#include "dx7/dx7.h"
#include "dx7/fault.h"
#include "platform/api/backend.h"

namespace dx7 {
namespace {

constexpr int32_t kMaxSurfaceSide = 16384;

}  // namespace

void DirectDrawClipper::SetHWnd(int32_t, plat::Hwnd w) {
  options_->failures.Enter("SetHWnd");
  hwnd_ = w;
}

DirectDrawSurface7::DirectDrawSurface7(bool primary, int32_t w, int32_t h, uint32_t caps,
                                       OptionsPtr options)
    : options_(std::move(options)), primary_(primary), caps_(caps) {
  if (!primary) target_.Create(w, h);
}

void DirectDrawSurface7::SetClipper(const std::shared_ptr<DirectDrawClipper>& c) {
  options_->failures.Enter("SetClipper");
  if (!c) RaiseResult(DDERR_INVALIDPARAMS, "SetClipper");
  clipper_ = c;
  last_ = LastCopy{};
}

int32_t DirectDrawSurface7::Blt(const plat::Rect& dest, DirectDrawSurface7* src,
                                const plat::Rect& srcRect, uint32_t) {
  if (options_->failures.Applies("Blt")) return DDERR_GENERIC;
  if (!src || src->primary_) return DDERR_INVALIDPARAMS;
  const plat::Rect whole{0, 0, src->target_.Width(), src->target_.Height()};
  if (Empty(srcRect) || Intersect(srcRect, whole) != srcRect || Empty(dest)) {
    return DDERR_INVALIDPARAMS;
  }
  if (!primary_) return DDERR_GENERIC;  // only copies onto the screen are needed
  return BltToWindow(dest, *src, srcRect);
}

int32_t DirectDrawSurface7::BltToWindow(const plat::Rect& dest, DirectDrawSurface7& src,
                                        const plat::Rect& srcRect) {
  if (!clipper_) return DDERR_GENERIC;
  plat::NativeWindow* win = plat::Current().OurWindow(clipper_->GetHWnd());
  if (!win) return DDERR_GENERIC;
  plat::Image& out = win->Client();
  const plat::Point origin = win->ClientOrigin();
  // The window's client area in screen pixels: the clipper's visible region.
  const plat::Rect clip{origin.x, origin.y, origin.x + out.width, origin.y + out.height};
  const Copy c{out, origin, Intersect(dest, clip), src.target_, dest, srcRect};
  watch_.Follow(win);

  const bool sameSize = dest.right - dest.left == srcRect.right - srcRect.left &&
                        dest.bottom - dest.top == srcRect.bottom - srcRect.top;
  // The whole source onto the whole client area, 1:1: the source can draw there itself.
  const plat::Rect whole{0, 0, src.target_.Width(), src.target_.Height()};
  const bool inPlace = options_->changeTracking && sameSize && srcRect == whole && dest == clip;
  const int32_t slot = std::clamp(win->BufferSlot(), 0, WindowPresenter::kSlots - 1);
  if (src.target_.Bound()) {
    const Binding& b = src.binding_;
    if (inPlace && b.window == clipper_->GetHWnd() && b.primary == this && b.win == win) {
      return PresentInPlace(src, *win, slot);
    }
    src.target_.Unbind();  // another copy, window or image: the plain way from here
  }
  // An identical copy to the last one, onto a window nobody else drew on since, brings only
  // what changed in the source.
  const bool tracked = options_->changeTracking && sameSize && last_.src == &src &&
                       last_.window == clipper_->GetHWnd() && last_.dest == dest &&
                       last_.srcRect == srcRect && last_.serial == watch_.Losses() &&
                       last_.slot == slot;
  std::vector<plat::Rect>& changed = changed_;
  changed.clear();
  if (!Empty(c.visible)) {
    if (!sameSize)
      CopyStretched(c, changed);
    else if (tracked)
      CopyTracked(c, changed);
    else
      CopyFull(c, changed);
  }
  src.target_.ForgetDirty();
  last_ = sameSize ? LastCopy{&src, clipper_->GetHWnd(), dest, srcRect, watch_.Losses(), slot}
                   : LastCopy{};
  if (inPlace && src.target_.Known()) {
    // The window now shows exactly the source's picture: from here on the source draws there.
    src.target_.Bind(src.presenter_, slot);
    src.binding_ = {clipper_->GetHWnd(), win, this, {}};
    src.binding_.serial[slot] = watch_.Losses();
    last_ = LastCopy{};
  }
  // Paced: returns at the display's next refresh, so the saver's loop runs at that rate.
  win->Present(changed, true);
  return DD_OK;
}

void WindowWatch::Follow(plat::NativeWindow* w) {
  if (w == window_) return;
  if (window_) window_->Unwatch(this);
  window_ = w;
  if (window_) window_->Watch(this);
  ++losses_;
}

int32_t DirectDrawSurface7::PresentInPlace(DirectDrawSurface7& src, plat::NativeWindow& win,
                                           int32_t slot) {
  // Nothing to copy: the source's picture is painted on the window's buffer over the last one
  // there, erasing what that drew, unless the window lost what was on it since. Its
  // coordinates are the client area's, since the copy covers that exactly.
  std::vector<plat::Rect>& changed = changed_;
  changed.clear();
  uint64_t& shown = src.binding_.serial[slot];
  src.presenter_.Show(src.target_, win.Client(), shown == watch_.Losses(), changed, slot);
  shown = watch_.Losses();
  win.Present(changed, true);  // paced, as every copy onto the screen
  return DD_OK;
}

void DirectDrawSurface7::CopyFull(const Copy& c, std::vector<plat::Rect>& changed) {
  const plat::Rect& v = c.visible;
  const int32_t dx = c.srcRect.left - c.dest.left, dy = c.srcRect.top - c.dest.top;
  for (int32_t y = v.top; y < v.bottom; ++y) {
    uint32_t* drow = c.out.Row(y - c.origin.y) - c.origin.x;  // indexed by screen x
    const uint32_t* srow = c.in.Pixels().Row(y + dy) + dx;
    std::memcpy(drow + v.left, srow + v.left, static_cast<size_t>(v.right - v.left) * 4);
  }
  changed.push_back(
      {v.left - c.origin.x, v.top - c.origin.y, v.right - c.origin.x, v.bottom - c.origin.y});
}

void DirectDrawSurface7::CopyTracked(const Copy& c, std::vector<plat::Rect>& changed) {
  const plat::Rect& v = c.visible;
  const int32_t dx = c.srcRect.left - c.dest.left, dy = c.srcRect.top - c.dest.top;
  for (int32_t y = v.top; y < v.bottom; ++y) {
    uint32_t* drow = c.out.Row(y - c.origin.y) - c.origin.x;  // indexed by screen x
    const uint32_t* srow = c.in.Pixels().Row(y + dy) + dx;
    Span row;  // what this row changes on the screen
    // Cleared and not drawn on since is black in the source: write zeros rather than read
    // them. What may hold ink is copied.
    auto zero = [&](int32_t a, int32_t b) {
      a = std::max(a - dx, v.left);
      b = std::min(b - dx, v.right);
      if (a >= b) return;
      std::fill(drow + a, drow + b, 0u);
      row.Add(a, b);
    };
    auto copy = [&](int32_t a, int32_t b) {
      a = std::max(a - dx, v.left);
      b = std::min(b - dx, v.right);
      if (a >= b) return;
      std::memcpy(drow + a, srow + a, static_cast<size_t>(b - a) * sizeof(uint32_t));
      row.Add(a, b);
    };
    const Span ink = c.in.Ink(y + dy), cleared = c.in.Cleared(y + dy);
    if (!cleared.Empty()) {
      if (ink.Empty()) {
        zero(cleared.x0, cleared.x1);
      } else {
        zero(cleared.x0, std::min(cleared.x1, ink.x0));
        zero(std::max(cleared.x0, ink.x1), cleared.x1);
      }
    }
    if (!ink.Empty()) copy(ink.x0, ink.x1);
    // One thin rectangle a row: the presentation copies exactly what changed.
    if (!row.Empty()) {
      changed.push_back(
          {row.x0 - c.origin.x, y - c.origin.y, row.x1 - c.origin.x, y + 1 - c.origin.y});
    }
  }
}

void DirectDrawSurface7::CopyStretched(const Copy& c, std::vector<plat::Rect>& changed) {
  // Nearest source pixel.
  const plat::Rect& v = c.visible;
  const int32_t dw = c.dest.right - c.dest.left, dh = c.dest.bottom - c.dest.top;
  const int32_t sw = c.srcRect.right - c.srcRect.left, sh = c.srcRect.bottom - c.srcRect.top;
  for (int32_t y = v.top; y < v.bottom; ++y) {
    const int32_t sy = c.srcRect.top + static_cast<int32_t>(int64_t{y - c.dest.top} * sh / dh);
    const uint32_t* srow = c.in.Pixels().Row(sy);
    uint32_t* drow = c.out.Row(y - c.origin.y);
    for (int32_t x = v.left; x < v.right; ++x) {
      drow[x - c.origin.x] =
          srow[c.srcRect.left + static_cast<int32_t>(int64_t{x - c.dest.left} * sw / dw)];
    }
  }
  changed.push_back(
      {v.left - c.origin.x, v.top - c.origin.y, v.right - c.origin.x, v.bottom - c.origin.y});
}

void DirectDraw7::SetCooperativeLevel(plat::Hwnd, uint32_t flags) {
  options_->failures.Enter("SetCooperativeLevel");
  if (flags != DDSCL_NORMAL) RaiseResult(DDERR_INVALIDPARAMS, "SetCooperativeLevel");
  cooperativeLevel_ = flags;
}

std::shared_ptr<DirectDrawSurface7> DirectDraw7::CreateSurface(DDSURFACEDESC2& desc) {
  options_->failures.Enter("CreateSurface");
  const uint32_t caps = (desc.dwFlags & DDSD_CAPS) ? desc.ddsCaps.dwCaps : 0;
  if (caps & DDSCAPS_PRIMARYSURFACE) {
    if (hasPrimary_) RaiseResult(DDERR_GENERIC, "CreateSurface");
    hasPrimary_ = true;
    return std::make_shared<DirectDrawSurface7>(true, 0, 0, caps, options_);
  }
  const uint32_t need = DDSD_WIDTH | DDSD_HEIGHT;
  const auto w = static_cast<int32_t>(desc.dwWidth), h = static_cast<int32_t>(desc.dwHeight);
  if ((desc.dwFlags & need) != need || w <= 0 || h <= 0 || w > kMaxSurfaceSide ||
      h > kMaxSurfaceSide) {
    RaiseResult(DDERR_INVALIDPARAMS, "CreateSurface");
  }
  return std::make_shared<DirectDrawSurface7>(false, w, h, caps, options_);
}

std::shared_ptr<DirectDrawClipper> DirectDraw7::CreateClipper(int32_t flags) {
  options_->failures.Enter("CreateClipper");
  if (flags != 0) RaiseResult(DDERR_INVALIDPARAMS, "CreateClipper");
  return std::make_shared<DirectDrawClipper>(options_);
}

std::shared_ptr<Direct3D7> DirectDraw7::GetDirect3D() {
  options_->failures.Enter("GetDirect3D");
  return std::make_shared<Direct3D7>(options_);
}

std::shared_ptr<Direct3DDevice7> Direct3D7::CreateDevice(
    const std::string& guid, const std::shared_ptr<DirectDrawSurface7>& target) {
  options_->failures.Enter("CreateDevice");
  if (guid != "IID_IDirect3DRGBDevice" || !target || target->IsPrimary() ||
      !(target->Caps() & DDSCAPS_3DDEVICE)) {
    RaiseResult(DDERR_INVALIDPARAMS, "CreateDevice");
  }
  return std::make_shared<Direct3DDevice7>(target);
}

}  // namespace dx7
