// GDI itself for the picture boxes: persistent images are DIB sections selected into memory
// device contexts, and Polygon and BitBlt between them are the system's own.
// clang-format off
// Our headers first: windows.h defines macros with the names of the constants they declare.
#include "platform/win32/gdi_native.h"
#include "platform/win32/dib.h"

#include <windows.h>
// clang-format on

#include <vector>

namespace win32 {
namespace {

COLORREF ToColorRef(uint32_t pixel) {
  return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}

class DibSurface : public plat::DrawingSurface {
 public:
  DibSurface(int32_t w, int32_t h) : dc_(CreateCompatibleDC(nullptr)) {
    BITMAPINFO bi = TopDownDib(w, h);
    void* bits = nullptr;
    bmp_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bmp_) {
      old_ = SelectObject(dc_, bmp_);
      view_ = plat::Image::View(static_cast<uint32_t*>(bits), w, h, w);
    }
  }
  ~DibSurface() override {
    if (bmp_) {
      SelectObject(dc_, old_);
      DeleteObject(bmp_);
    }
    DeleteDC(dc_);
  }
  bool Ok() const { return bmp_ != nullptr; }
  plat::Image& Pixels() override { return view_; }
  intptr_t NativeDC() override { return reinterpret_cast<intptr_t>(dc_); }

 private:
  HDC dc_;
  HBITMAP bmp_ = nullptr;
  HGDIOBJ old_ = nullptr;
  plat::Image view_;
};

// Drawing is limited to the context's area, as the toolkit's contexts are.
struct Clip {
  Clip(HDC dc, const plat::Rect& area) : dc_(dc), saved_(SaveDC(dc)) {
    IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
  }
  ~Clip() {
    RestoreDC(dc_, saved_);
    GdiFlush();  // the pixels are read directly afterwards
  }
  HDC dc_;
  int saved_;
};

}  // namespace

std::unique_ptr<plat::DrawingSurface> Gdi::CreateSurface(int32_t w, int32_t h) {
  auto s = std::make_unique<DibSurface>(w, h);
  if (!s->Ok()) return nullptr;
  return s;
}

bool Gdi::Polygon(plat::DeviceContext& dc, const plat::Point* points, int32_t count) {
  HDC h = reinterpret_cast<HDC>(dc.native);
  Clip clip(h, dc.area);
  HPEN pen = CreatePen(PS_SOLID, 1, ToColorRef(dc.pen));
  HBRUSH brush = dc.hollowBrush ? static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))
                                : CreateSolidBrush(ToColorRef(dc.brush));
  HGDIOBJ oldPen = SelectObject(h, pen), oldBrush = SelectObject(h, brush);
  SetPolyFillMode(h, ALTERNATE);
  std::vector<POINT> pts(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i)
    pts[static_cast<size_t>(i)] = {points[i].x + dc.area.left, points[i].y + dc.area.top};
  const BOOL ok = ::Polygon(h, pts.data(), count);
  SelectObject(h, oldPen);
  SelectObject(h, oldBrush);
  DeleteObject(pen);
  if (!dc.hollowBrush) DeleteObject(brush);
  return ok != 0;
}

bool Gdi::BitBlt(plat::DeviceContext& dest, int32_t x, int32_t y, int32_t w, int32_t h,
                 plat::DeviceContext& src, int32_t sx, int32_t sy) {
  HDC d = reinterpret_cast<HDC>(dest.native);
  Clip clip(d, dest.area);
  return ::BitBlt(d, dest.area.left + x, dest.area.top + y, w, h, reinterpret_cast<HDC>(src.native),
                  src.area.left + sx, src.area.top + sy, SRCCOPY) != 0;
}

}  // namespace win32
