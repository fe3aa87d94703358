#include "platform/toolkit/gdi.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

namespace toolkit {
namespace {

std::map<gdi32::HDC, DeviceContext*>& Registry() {
  static std::map<gdi32::HDC, DeviceContext*> dcs;
  return dcs;
}
gdi32::HDC g_next = 0x100;

struct Bounds {
  int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
  void Add(int32_t x, int32_t y) {
    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x + 1), y1 = std::max(y1, y + 1);
  }
  bool Empty() const { return x1 <= x0; }
};

void Put(DeviceContext& dc, int32_t x, int32_t y, uint32_t pixel, Bounds& b) {
  const int32_t ix = x + dc.area.left, iy = y + dc.area.top;
  if (ix < dc.area.left || iy < dc.area.top || ix >= dc.area.right || iy >= dc.area.bottom) return;
  dc.image->Row(iy)[ix] = pixel;
  b.Add(ix, iy);
}

void Notify(DeviceContext& dc, const Bounds& b) {
  if (!b.Empty() && dc.changed) dc.changed({b.x0, b.y0, b.x1, b.y1});
}

// Bresenham from (x1, y1) towards (x2, y2), the end pixel left out.
void Segment(DeviceContext& dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t pixel,
             Bounds& b) {
  int32_t dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
  const int32_t sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  int32_t err = dx + dy;
  while (x1 != x2 || y1 != y2) {
    Put(dc, x1, y1, pixel, b);
    const int32_t e2 = 2 * err;
    if (e2 >= dy) err += dy, x1 += sx;
    if (e2 <= dx) err += dx, y1 += sy;
  }
}

}  // namespace

gdi32::HDC RegisterDC(DeviceContext* dc) {
  const gdi32::HDC h = g_next++;
  Registry()[h] = dc;
  return h;
}
void UnregisterDC(gdi32::HDC h) {
  Registry().erase(h);
}
DeviceContext* LookupDC(gdi32::HDC h) {
  auto it = Registry().find(h);
  return it == Registry().end() ? nullptr : it->second;
}

void DrawLine(DeviceContext& dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t pixel) {
  Bounds b;
  Segment(dc, x1, y1, x2, y2, pixel, b);
  Notify(dc, b);
}

void FillPolygon(DeviceContext& dc, const plat::Point* pts, int32_t n) {
  if (n < 2) return;
  Bounds b;
  if (!dc.hollowBrush && n >= 3) {
    int32_t ymin = INT32_MAX, ymax = INT32_MIN;
    for (int32_t i = 0; i < n; ++i)
      ymin = std::min(ymin, pts[i].y), ymax = std::max(ymax, pts[i].y);
    ymin = std::max(ymin, 0);
    ymax = std::min(ymax, dc.area.bottom - dc.area.top);
    std::vector<double> xs;
    for (int32_t y = ymin; y < ymax; ++y) {
      const double cy = y + 0.5;  // sample at pixel centres
      xs.clear();
      for (int32_t i = 0; i < n; ++i) {
        const plat::Point& p = pts[i];
        const plat::Point& q = pts[(i + 1) % n];
        if ((p.y <= cy && q.y > cy) || (q.y <= cy && p.y > cy)) {
          xs.push_back(p.x + (cy - p.y) * (q.x - p.x) / static_cast<double>(q.y - p.y));
        }
      }
      std::sort(xs.begin(), xs.end());
      const int32_t iy = y + dc.area.top;
      for (size_t k = 0; k + 1 < xs.size(); k += 2) {  // alternate: between pairs of crossings
        int32_t xa = static_cast<int32_t>(std::ceil(xs[k] - 0.5)) + dc.area.left;
        int32_t xb = static_cast<int32_t>(std::ceil(xs[k + 1] - 0.5)) + dc.area.left;
        xa = std::max(xa, dc.area.left);
        xb = std::min(xb, dc.area.right);
        if (xa >= xb) continue;
        std::fill(dc.image->Row(iy) + xa, dc.image->Row(iy) + xb, dc.brush);
        b.Add(xa, iy);
        b.Add(xb - 1, iy);
      }
    }
  }
  for (int32_t i = 0; i < n; ++i) {
    const plat::Point& p = pts[i];
    const plat::Point& q = pts[(i + 1) % n];
    Segment(dc, p.x, p.y, q.x, q.y, dc.pen, b);
  }
  Notify(dc, b);
}

}  // namespace toolkit

namespace plat {
namespace {
NativeGdi* g_native = nullptr;
}
void InstallNativeGdi(NativeGdi* gdi) {
  g_native = gdi;
}
NativeGdi* CurrentNativeGdi() {
  return g_native;
}
}  // namespace plat

namespace gdi32 {

int32_t BitBlt(HDC dest, int32_t x, int32_t y, int32_t w, int32_t h, HDC src, int32_t sx,
               int32_t sy, uint32_t rop) {
  plat::DeviceContext* d = toolkit::LookupDC(dest);
  plat::DeviceContext* s = toolkit::LookupDC(src);
  if (!d || !s || rop != plat::SRCCOPY || w < 0 || h < 0) return 0;
  if (d->native && s->native && plat::CurrentNativeGdi() &&
      plat::CurrentNativeGdi()->BitBlt(*d, x, y, w, h, *s, sx, sy)) {
    if (d->changed) d->changed(d->area);
    return 1;
  }
  // Clip against both areas; what falls outside either is left out.
  int32_t x0 = 0, y0 = 0, x1 = w, y1 = h;
  x0 = std::max({x0, -x, -sx});
  y0 = std::max({y0, -y, -sy});
  x1 = std::min({x1, d->area.right - d->area.left - x, s->area.right - s->area.left - sx});
  y1 = std::min({y1, d->area.bottom - d->area.top - y, s->area.bottom - s->area.top - sy});
  if (x0 >= x1 || y0 >= y1) return 1;
  for (int32_t r = y0; r < y1; ++r) {
    std::memmove(d->image->Row(d->area.top + y + r) + d->area.left + x + x0,
                 s->image->Row(s->area.top + sy + r) + s->area.left + sx + x0,
                 static_cast<size_t>(x1 - x0) * sizeof(uint32_t));
  }
  if (d->changed) {
    d->changed(
        {d->area.left + x + x0, d->area.top + y + y0, d->area.left + x + x1, d->area.top + y + y1});
  }
  return 1;
}

int32_t Polygon(HDC dc, const plat::Point* points, int32_t count) {
  plat::DeviceContext* d = toolkit::LookupDC(dc);
  if (!d || !points || count < 2) return 0;
  if (d->native && plat::CurrentNativeGdi() &&
      plat::CurrentNativeGdi()->Polygon(*d, points, count)) {
    if (d->changed) d->changed(d->area);
    return 1;
  }
  toolkit::FillPolygon(*d, points, count);
  return 1;
}

}  // namespace gdi32
