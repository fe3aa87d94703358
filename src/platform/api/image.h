#pragma once
// A 32-bit XRGB picture in memory (0x00RRGGBB per pixel), the currency of every backend.
#include <algorithm>
#include <cstdint>
#include <vector>

namespace plat {

struct Image {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;  // the rows, unless the image is a view
  // A view's rows live in memory owned elsewhere (a window's surface), `pitch` pixels apart.
  uint32_t* view = nullptr;
  int32_t pitch = 0;

  Image() = default;
  Image(int32_t w, int32_t h, uint32_t fill = 0)
      : width(w), height(h), pixels(static_cast<size_t>(w) * static_cast<size_t>(h), fill) {}
  static Image View(uint32_t* data, int32_t w, int32_t h, int32_t pitchPixels) {
    Image img;
    img.width = w, img.height = h, img.view = data, img.pitch = pitchPixels;
    return img;
  }
  uint32_t* Row(int32_t y) {
    return view ? view + static_cast<size_t>(y) * static_cast<size_t>(pitch)
                : pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
  }
  const uint32_t* Row(int32_t y) const { return const_cast<Image*>(this)->Row(y); }
  uint32_t At(int32_t x, int32_t y) const { return Row(y)[x]; }
  void Fill(uint32_t pixel) {
    for (int32_t y = 0; y < height; ++y) std::fill(Row(y), Row(y) + width, pixel);
  }
};

// GDI colours are 0x00BBGGRR; pixels are 0x00RRGGBB.
constexpr uint32_t ColorRefToPixel(uint32_t c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

}  // namespace plat
