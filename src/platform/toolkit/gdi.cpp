#include "platform/toolkit/gdi.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

namespace toolkit {
namespace {

// The handles of device contexts, as the system's are: one numbering for the whole process, so
// that a handle never names two contexts, whichever window or backend made them.
struct DcTable {
  std::map<gdi32::HDC, DeviceContext*> dcs;
  gdi32::HDC next = 0x100;
};
DcTable& Dcs() {
  static DcTable table;
  return table;
}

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

// Bresenham from (x1, y1) towards (x2, y2), the end pixel left out: each pixel tested.
void SegmentPlain(DeviceContext& dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t pixel,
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

// The same line. Wholly inside the area it is drawn without tests: its steps move along the
// longer axis every time (max(|dx|, |dy|) of them) and along the other when the error says,
// and as they only ever move towards the end, the first and the last pixel bound them all.
void Segment(DeviceContext& dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t pixel,
             Bounds& b) {
  const int32_t w = dc.area.right - dc.area.left, h = dc.area.bottom - dc.area.top;
  if (!(std::min(x1, x2) >= 0 && std::min(y1, y2) >= 0 && std::max(x1, x2) < w &&
        std::max(y1, y2) < h)) {
    return SegmentPlain(dc, x1, y1, x2, y2, pixel, b);
  }
  const int32_t dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
  const int32_t n = std::max(dx, -dy);
  if (n == 0) return;
  const int32_t sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  const int32_t left = dc.area.left, top = dc.area.top;
  const ptrdiff_t pitch = h > 1 ? dc.image->Row(top + 1) - dc.image->Row(top) : 0;
  uint32_t* p = dc.image->Row(top + y1) + left + x1;
  int32_t err = dx + dy, x = x1, y = y1, lx = x1, ly = y1;
  // The minor axis steps without a branch (masks of all ones or zero): along a slanted line
  // whether it steps is as good as random.
  const ptrdiff_t rowStep = sy * pitch;
  if (dx >= -dy) {
    for (int32_t i = 0; i < n; ++i) {
      *p = pixel;
      lx = x, ly = y;
      const int32_t e2 = 2 * err;
      err += dy;
      p += sx;
      x += sx;
      const int32_t m = -static_cast<int32_t>(e2 <= dx);
      err += dx & m, y += sy & m, p += rowStep & static_cast<ptrdiff_t>(m);
    }
  } else {
    for (int32_t i = 0; i < n; ++i) {
      *p = pixel;
      lx = x, ly = y;
      const int32_t e2 = 2 * err;
      err += dx;
      p += rowStep;
      y += sy;
      const int32_t m = -static_cast<int32_t>(e2 >= dy);
      err += dy & m, x += sx & m, p += sx & m;
    }
  }
  b.Add(x1 + left, y1 + top);
  b.Add(lx + left, ly + top);
}

}  // namespace

void FillPixels(uint32_t* p, size_t n, uint32_t v) {
  // Eight at a time where it can, the rest overlapping the last eight.
  if (n < 8) {
    for (size_t i = 0; i < n; ++i) p[i] = v;
    return;
  }
  const uint64_t two = (uint64_t{v} << 32) | v;
  const uint64_t q[4] = {two, two, two, two};
  size_t i = 0;
  for (; i + 8 <= n; i += 8) std::memcpy(p + i, q, sizeof q);
  if (i < n) std::memcpy(p + n - 8, q, sizeof q);
}

void FillRect(plat::Image& img, plat::Rect r, uint32_t pixel) {
  r = plat::Intersect(r, {0, 0, img.width, img.height});
  if (plat::Empty(r)) return;
  const auto w = static_cast<size_t>(r.right - r.left);
  if (!img.view && r.left == 0 && r.right == img.width) {
    // Whole rows of an image of its own lie end to end: one run.
    FillPixels(img.Row(r.top), w * static_cast<size_t>(r.bottom - r.top), pixel);
    return;
  }
  for (int32_t y = r.top; y < r.bottom; ++y) FillPixels(img.Row(y) + r.left, w, pixel);
}

gdi32::HDC RegisterDC(DeviceContext* dc) {
  DcTable& t = Dcs();
  const gdi32::HDC h = t.next++;
  t.dcs[h] = dc;
  return h;
}
void UnregisterDC(gdi32::HDC h) {
  Dcs().dcs.erase(h);
}
DeviceContext* LookupDC(gdi32::HDC h) {
  const auto& dcs = Dcs().dcs;
  auto it = dcs.find(h);
  return it == dcs.end() ? nullptr : it->second;
}

void DrawLine(DeviceContext& dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t pixel) {
  Bounds b;
  Segment(dc, x1, y1, x2, y2, pixel, b);
  Notify(dc, b);
}

namespace {

// The pairs of crossings of one row, as columns (before the area's offset), drawn in brush.
// Returns the columns filled as lo and hi (inclusive); lo > hi when none.
struct Filled {
  int32_t lo, hi;
};
Filled FillRowBetween(const DeviceContext& dc, int32_t iy, int32_t* xs, int32_t k) {
  if (k == 2) {
    if (xs[0] > xs[1]) std::swap(xs[0], xs[1]);
  } else {
    for (int32_t i = 1; i < k; ++i) {  // insertion sort: a handful of crossings a row
      const int32_t v = xs[i];
      int32_t j = i;
      for (; j > 0 && xs[j - 1] > v; --j) xs[j] = xs[j - 1];
      xs[j] = v;
    }
  }
  const int32_t left = dc.area.left, right = dc.area.right;
  const uint32_t brush = dc.brush;
  uint32_t* row = dc.image->Row(iy);
  Filled f{INT32_MAX, INT32_MIN};
  for (int32_t c = 0; c + 1 < k; c += 2) {  // alternate: between pairs of crossings
    const int32_t xa = std::max(xs[c] + left, left);
    const int32_t xb = std::min(xs[c + 1] + left, right);
    if (xa >= xb) continue;
    FillPixels(row + xa, static_cast<size_t>(xb - xa), brush);
    f.lo = std::min(f.lo, xa), f.hi = std::max(f.hi, xb - 1);
  }
  return f;
}

void Outline(DeviceContext& dc, const plat::Point* pts, int32_t n, Bounds& b) {
  for (int32_t i = 0; i < n; ++i) {
    const plat::Point& p = pts[i];
    const plat::Point& q = pts[(i + 1) % n];
    Segment(dc, p.x, p.y, q.x, q.y, dc.pen, b);
  }
}

// Below this the edges are walked in integers; beyond it the plain fill is used.
constexpr int32_t kExactLimit = 1 << 19;

// One edge's crossings with the rows' centres, from row lo up to (not with) hi. The plain fill
// takes the column ceil(x - 0.5) of the crossing x worked out in doubles; here that column is
// stepped exactly along the edge as ceil(N / D), N = (2 ax - 1) dy + (2 (y - ay) + 1) dx,
// D = 2 dy, for the edge from a to c (ay < cy). The two agree: when x - 0.5 is a whole number
// the doubles hold it exactly, and otherwise it is at least 1 / D from one, far more than the
// doubles' error at these sizes.
struct EdgeWalk {
  int32_t lo = 0, hi = 0;
  int64_t q = 0, rem = 0, D = 1, stepQ = 0, stepR = 0;
  // The edge p-q clipped to the rows [ymin, ymax); false when it crosses none of them.
  bool Start(plat::Point a, plat::Point c, int32_t ymin, int32_t ymax) {
    if (a.y == c.y) return false;
    if (a.y > c.y) std::swap(a, c);
    lo = std::max(a.y, ymin), hi = std::min(c.y, ymax);
    if (lo >= hi) return false;
    const int64_t dy = c.y - a.y, dx = c.x - a.x;
    D = 2 * dy;
    const int64_t N = (2 * int64_t{a.x} - 1) * dy + (2 * (int64_t{lo} - a.y) + 1) * dx;
    q = N >= 0 ? (N + D - 1) / D : -((-N) / D);  // ceil(N / D); rem = q D - N in [0, D)
    rem = q * D - N;
    const int64_t step = 2 * dx;  // what each row adds to N
    stepQ = step >= 0 ? step / D : -((-step + D - 1) / D);
    stepR = step - stepQ * D;
    return true;
  }
  int32_t Next() {
    // Without a branch: whether the remainder carries is as good as random along an edge.
    const auto x = static_cast<int32_t>(q);
    const int64_t carry = -static_cast<int64_t>(stepR > rem);  // all ones or zero
    q += stepQ - carry;
    rem += (D & carry) - stepR;
    return x;
  }
};

// Whether the four corners turn the same way at every one, none straight: then every row
// centre between the lowest and the highest corner crosses exactly two edges.
bool StrictlyConvexQuad(const plat::Point* p) {
  int positive = 0, negative = 0;
  for (int i = 0; i < 4; ++i) {
    const plat::Point& a = p[i];
    const plat::Point& b = p[(i + 1) % 4];
    const plat::Point& c = p[(i + 2) % 4];
    const int64_t cross = int64_t{b.x - a.x} * (c.y - b.y) - int64_t{b.y - a.y} * (c.x - b.x);
    positive += cross > 0, negative += cross < 0;
  }
  return positive == 4 || negative == 4;
}

}  // namespace

void FillPolygon(DeviceContext& dc, const plat::Point* pts, int32_t n) {
  if (n < 2) return;
  bool small = true;
  for (int32_t i = 0; i < n; ++i) {
    small = small && std::abs(pts[i].x) < kExactLimit && std::abs(pts[i].y) < kExactLimit;
  }
  if (!small) return FillPolygonPlain(dc, pts, n);
  Bounds b;
  if (!dc.hollowBrush && n >= 3) {
    int32_t ymin = INT32_MAX, ymax = INT32_MIN;
    for (int32_t i = 0; i < n; ++i)
      ymin = std::min(ymin, pts[i].y), ymax = std::max(ymax, pts[i].y);
    ymin = std::max(ymin, 0);
    ymax = std::min(ymax, dc.area.bottom - dc.area.top);
    // The rows filled and their widest columns, kept here rather than in b row by row.
    int32_t fx0 = INT32_MAX, fx1 = INT32_MIN, fy0 = INT32_MAX, fy1 = INT32_MIN;
    if (ymin < ymax && n == 4 && StrictlyConvexQuad(pts)) {
      // Two chains of edges run from the highest corner to the lowest, one each way round;
      // each crosses every row once, so a row is filled between its two crossings.
      const auto rows = static_cast<size_t>(ymax - ymin);
      constexpr size_t kOnStack = 2048;
      int32_t stackA[kOnStack], stackB[kOnStack];
      std::vector<int32_t> heap;
      int32_t* chain[2] = {stackA, stackB};
      if (rows > kOnStack) {
        heap.resize(2 * rows);
        chain[0] = heap.data(), chain[1] = heap.data() + rows;
      }
      int32_t top = 0, bottom = 0;
      for (int32_t i = 1; i < 4; ++i) {
        if (pts[i].y < pts[top].y) top = i;
        if (pts[i].y > pts[bottom].y) bottom = i;
      }
      for (int32_t side = 0; side < 2; ++side) {
        const int32_t dir = side == 0 ? 1 : 3;  // forwards, backwards
        for (int32_t i = top; i != bottom; i = (i + dir) % 4) {
          EdgeWalk e;
          if (!e.Start(pts[i], pts[(i + dir) % 4], ymin, ymax)) continue;
          for (int32_t y = e.lo; y < e.hi; ++y) chain[side][y - ymin] = e.Next();
        }
      }
      const int32_t left = dc.area.left, right = dc.area.right;
      const uint32_t brush = dc.brush;
      for (size_t r = 0; r < rows; ++r) {
        const int32_t a = chain[0][r], c = chain[1][r];
        const int32_t xa = std::max(std::min(a, c) + left, left);
        const int32_t xb = std::min(std::max(a, c) + left, right);
        if (xa >= xb) continue;
        const int32_t y = static_cast<int32_t>(r) + ymin;
        FillPixels(dc.image->Row(y + dc.area.top) + xa, static_cast<size_t>(xb - xa), brush);
        fx0 = std::min(fx0, xa), fx1 = std::max(fx1, xb - 1);
        fy0 = std::min(fy0, y), fy1 = y;
      }
    } else if (ymin < ymax) {
      // An edge crosses the centre y + 0.5 of the rows from its lower end to the one before
      // its upper; the crossings are gathered edge by edge.
      const auto rows = static_cast<size_t>(ymax - ymin);
      constexpr size_t kOnStack = 4096;  // a quad of up to 1024 rows
      int32_t xsStack[kOnStack], countStack[kOnStack / 4];
      std::vector<int32_t> xsHeap, countHeap;
      int32_t* xs = xsStack;
      int32_t* count = countStack;
      if (rows * static_cast<size_t>(n) > kOnStack || rows > kOnStack / 4) {
        xsHeap.resize(rows * static_cast<size_t>(n));
        countHeap.resize(rows);
        xs = xsHeap.data(), count = countHeap.data();
      }
      std::fill(count, count + rows, 0);
      for (int32_t i = 0; i < n; ++i) {
        EdgeWalk e;
        if (!e.Start(pts[i], pts[i + 1 == n ? 0 : i + 1], ymin, ymax)) continue;
        for (int32_t y = e.lo; y < e.hi; ++y) {
          const auto r = static_cast<size_t>(y - ymin);
          xs[r * static_cast<size_t>(n) + static_cast<size_t>(count[r]++)] = e.Next();
        }
      }
      for (size_t r = 0; r < rows; ++r) {
        const int32_t y = static_cast<int32_t>(r) + ymin;
        const Filled f =
            FillRowBetween(dc, y + dc.area.top, xs + r * static_cast<size_t>(n), count[r]);
        if (f.lo <= f.hi)
          fx0 = std::min(fx0, f.lo), fx1 = std::max(fx1, f.hi), fy0 = std::min(fy0, y), fy1 = y;
      }
    }
    if (fx0 <= fx1) {
      b.Add(fx0, fy0 + dc.area.top);
      b.Add(fx1, fy1 + dc.area.top);
    }
  }
  Outline(dc, pts, n, b);
  Notify(dc, b);
}

void FillPolygonPlain(DeviceContext& dc, const plat::Point* pts, int32_t n) {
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
    SegmentPlain(dc, p.x, p.y, q.x, q.y, dc.pen, b);
  }
  Notify(dc, b);
}

}  // namespace toolkit

namespace plat {
namespace {
// The system's own drawing, where the backend has one: installed by the backend, which is one
// for the process.
NativeGdi* g_native = nullptr;
}  // namespace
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
