// The shared GDI drawing: what Polygon and BitBlt touch and what they leave alone.
#include "platform/toolkit/gdi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "platform/toolkit/text.h"

namespace {

struct Canvas {
  plat::Image image{40, 30, 0x111111};
  plat::DeviceContext dc;
  gdi32::HDC h;
  explicit Canvas(plat::Rect area) {
    dc.image = &image;
    dc.area = area;
    dc.brush = 0x00FF00;
    dc.pen = 0x000000;
    h = toolkit::RegisterDC(&dc);
  }
  ~Canvas() { toolkit::UnregisterDC(h); }
};

TEST(Gdi, PolygonFillsInsideOutlinesAndClipsToItsArea) {
  Canvas c({10, 5, 30, 25});
  const plat::Point quad[] = {{-50, -50}, {15, 2}, {12, 40}, {2, 12}};
  EXPECT_EQ(gdi32::Polygon(c.h, quad, 4), 1);
  int inside = 0;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) {
      const bool inArea = x >= 10 && x < 30 && y >= 5 && y < 25;
      if (!inArea) {
        ASSERT_EQ(c.image.At(x, y), 0x111111u) << x << "," << y;
      } else {
        inside += c.image.At(x, y) == 0x00FF00u;
      }
    }
  }
  EXPECT_GT(inside, 20);
  // The outline: a vertex lies on the pen's colour.
  EXPECT_EQ(c.image.At(10 + 2, 5 + 12), 0x000000u);
}

TEST(Gdi, BitBltCopiesAndClipsToBothContexts) {
  Canvas src({0, 0, 40, 30});
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) src.image.Row(y)[x] = static_cast<uint32_t>(y * 100 + x);
  Canvas dst({5, 5, 15, 15});
  EXPECT_EQ(gdi32::BitBlt(dst.h, 4, 4, 100, 100, src.h, 1, 2, plat::SRCCOPY), 1);
  EXPECT_EQ(dst.image.At(5 + 4, 5 + 4), static_cast<uint32_t>(2 * 100 + 1));
  EXPECT_EQ(dst.image.At(14, 14), static_cast<uint32_t>(7 * 100 + 6));
  EXPECT_EQ(dst.image.At(15, 15), 0x111111u);
  EXPECT_EQ(dst.image.At(8, 8), 0x111111u);
  EXPECT_EQ(gdi32::BitBlt(dst.h, 0, 0, 1, 1, 12345, 0, 0, plat::SRCCOPY), 0);
}

TEST(Gdi, ALineLeavesOutItsLastPixel) {
  Canvas c({0, 0, 40, 30});
  toolkit::DrawLine(c.dc, 2, 3, 8, 3, 0xFFFFFF);
  EXPECT_EQ(c.image.At(2, 3), 0xFFFFFFu);
  EXPECT_EQ(c.image.At(7, 3), 0xFFFFFFu);
  EXPECT_EQ(c.image.At(8, 3), 0x111111u);
}

TEST(Text, CoverageBlendsTheColourAndKeepsToTheClip) {
  plat::Image img(6, 4, 0x000000);
  // Full, half and no coverage in the first three columns; the clip leaves out column 3 on.
  const uint32_t cover[3] = {255, 128, 0};
  toolkit::BlendMask(
      img, -1, -1, 5, 3, 0xFF8000, plat::Rect{0, 0, 3, 4},
      [&](int32_t col, int32_t) { return col >= 1 && col <= 3 ? cover[col - 1] : 255u; });
  EXPECT_EQ(img.At(0, 0), 0xFF8000u);
  EXPECT_EQ(img.At(1, 1), 0x804000u);
  EXPECT_EQ(img.At(2, 1), 0x000000u);
  EXPECT_EQ(img.At(3, 0), 0x000000u) << "outside the clip";
  EXPECT_EQ(img.At(0, 2), 0x000000u) << "below the mask";
}

}  // namespace

namespace {

// What one fill leaves: the pixels and the rectangles it reported as changed.
struct Drawn {
  std::vector<uint32_t> pixels;
  std::vector<plat::Rect> changed;
};

Drawn Fill(void (*fill)(plat::DeviceContext&, const plat::Point*, int32_t),
           const std::vector<plat::Point>& pts, plat::Rect area, bool hollow) {
  Drawn d;
  plat::Image image(120, 90, 0x111111);
  plat::DeviceContext dc;
  dc.image = &image;
  dc.area = area;
  dc.brush = 0x00FF00;
  dc.pen = 0x0000FF;
  dc.hollowBrush = hollow;
  dc.changed = [&](const plat::Rect& r) { d.changed.push_back(r); };
  fill(dc, pts.data(), static_cast<int32_t>(pts.size()));
  d.pixels = image.pixels;
  return d;
}

TEST(Gdi, PolygonFillMatchesThePlainFillPixelForPixel) {
  std::mt19937 rng(7);
  const plat::Rect areas[] = {{0, 0, 120, 90}, {13, 7, 101, 77}, {50, 40, 51, 41}};
  struct Spread {
    int32_t lo, hi;
  };
  // The last spread passes the range where the edges are walked in integers; its outlines are
  // long, so it has few cases.
  const Spread spreads[] = {{-20, 140}, {30, 60}, {-3000, 3000}, {-(1 << 20), 1 << 20}};
  int cases = 0;
  for (const plat::Rect& area : areas) {
    for (const Spread& sp : spreads) {
      std::uniform_int_distribution<int32_t> at(sp.lo, sp.hi);
      for (int32_t n : {2, 3, 4, 4, 4, 5, 7, 12}) {
        const bool far = sp.hi > 100000;
        if (far && n > 4) continue;
        for (int k = 0; k < (far ? 1 : 150); ++k) {
          std::vector<plat::Point> pts;
          for (int32_t i = 0; i < n; ++i) pts.push_back({at(rng), at(rng)});
          if (far) pts[0] = {(1 << 19) + 3, -5}, pts[1] = {40, 20};  // one corner far out
          if (k % 5 == 0 && n >= 3) pts[2] = pts[1];                 // a repeated corner
          if (k % 7 == 0 && n >= 3) pts[2] = {2 * pts[1].x - pts[0].x, 2 * pts[1].y - pts[0].y};
          if (k % 11 == 0 && n >= 2) pts[1].y = pts[0].y;  // a level edge
          for (bool hollow : {false, true}) {
            const Drawn fast = Fill(toolkit::FillPolygon, pts, area, hollow);
            const Drawn plain = Fill(toolkit::FillPolygonPlain, pts, area, hollow);
            ASSERT_EQ(fast.pixels, plain.pixels) << "case " << cases;
            ASSERT_EQ(fast.changed.size(), plain.changed.size()) << "case " << cases;
            for (size_t i = 0; i < fast.changed.size(); ++i) {
              EXPECT_TRUE(fast.changed[i] == plain.changed[i]) << "case " << cases;
            }
            ++cases;
          }
        }
      }
    }
  }
  // The dialog's own shape: the cells of a rotated grid, small and convex or nearly so.
  for (int turn = 0; turn < 400; ++turn) {
    const double a = turn * 0.071, c = std::cos(a), s = std::sin(a);
    auto corner = [&](int i, int j) {
      const double x = 15.0 * i, y = 15.0 * j * (0.3 + 0.7 * std::abs(std::sin(a * 1.7)));
      return plat::Point{60 + static_cast<int32_t>(std::lround(x * c - y * s)),
                         45 + static_cast<int32_t>(std::lround(x * s + y * c))};
    };
    const std::vector<plat::Point> quad = {corner(-1, -1), corner(0, -1), corner(0, 0),
                                           corner(-1, 0)};
    EXPECT_EQ(Fill(toolkit::FillPolygon, quad, areas[0], false).pixels,
              Fill(toolkit::FillPolygonPlain, quad, areas[0], false).pixels)
        << "turn " << turn;
  }
}

}  // namespace
