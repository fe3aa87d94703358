/*
 * Draws and copies through GDI on bitmaps whose pixels stay directly addressable.
 */
#pragma once
#include "platform/api/gdi.h"

namespace win32 {

class Gdi : public plat::NativeGdi {
 public:
  // Null when the DIB section can't be created.
  std::unique_ptr<plat::DrawingSurface> CreateSurface(int32_t w, int32_t h) override;
  bool Polygon(plat::DeviceContext& dc, const plat::Point* points, int32_t count) override;
  // Only dest's area clips; src's area just offsets sx and sy.
  bool BitBlt(plat::DeviceContext& dest, int32_t x, int32_t y, int32_t w, int32_t h,
              plat::DeviceContext& src, int32_t sx, int32_t sy) override;
};

}  // namespace win32
