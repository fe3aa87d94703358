// The shared GDI drawing: what Polygon and BitBlt touch and what they leave alone.
#include "platform/toolkit/gdi.h"

#include <gtest/gtest.h>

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
