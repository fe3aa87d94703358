#pragma once
// A 32-bit XRGB picture in memory (0x00RRGGBB per pixel), the currency of every backend.
#include <cstdint>
#include <vector>

namespace plat {

struct Image {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;

  Image() = default;
  Image(int32_t w, int32_t h, uint32_t fill = 0)
      : width(w), height(h), pixels(static_cast<size_t>(w) * static_cast<size_t>(h), fill) {}
  uint32_t* Row(int32_t y) {
    return pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
  }
  const uint32_t* Row(int32_t y) const {
    return pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
  }
  uint32_t At(int32_t x, int32_t y) const { return Row(y)[x]; }
};

// GDI colours are 0x00BBGGRR; pixels are 0x00RRGGBB.
constexpr uint32_t ColorRefToPixel(uint32_t c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

}  // namespace plat
