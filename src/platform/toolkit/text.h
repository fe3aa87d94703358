#pragma once
// What both hosts' text shares: the pixel size of a face, one cache of open faces, and the
// blending of a glyph coverage mask over our images.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/api/font.h"

namespace toolkit {

// The face's height in pixels for its point size at this many pixels per inch.
int FontPixels(const plat::FontSpec& want, float pixelsPerInch);

// The face for want at that size: opened by open(pixels) the first time, the same one after.
// A face that cannot be opened is asked for again next time.
std::shared_ptr<plat::Font> CachedFont(
    const plat::FontSpec& want, float pixelsPerInch,
    const std::function<std::shared_ptr<plat::Font>(int pixels)>& open);

// Draws colour (0x00RRGGBB) over target where coverage(col, row) (0 to 255) of a w x h mask at
// (x, y) says, clipped to clip and the image.
template <typename Coverage>
void BlendMask(plat::Image& target, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour,
               const plat::Rect& clip, Coverage coverage) {
  const int32_t top = std::max(clip.top, 0), bottom = std::min(clip.bottom, target.height);
  const int32_t left = std::max(clip.left, 0), right = std::min(clip.right, target.width);
  for (int32_t row = 0; row < h; ++row) {
    const int32_t ty = y + row;
    if (ty < top || ty >= bottom) continue;
    uint32_t* dst = target.Row(ty);
    for (int32_t col = 0; col < w; ++col) {
      const int32_t tx = x + col;
      if (tx < left || tx >= right) continue;
      const uint32_t a = coverage(col, row);
      if (a == 0) continue;
      const uint32_t d = dst[tx];
      auto mix = [&](int shift) {
        const uint32_t fg = (colour >> shift) & 0xFF, bg = (d >> shift) & 0xFF;
        return ((fg * a + bg * (255 - a) + 127) / 255) << shift;
      };
      dst[tx] = mix(16) | mix(8) | mix(0);
    }
  }
}

}  // namespace toolkit
