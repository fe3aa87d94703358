#pragma once
#include "platform/api/gdi.h"

namespace win32 {

class Gdi : public soft::NativeGdi {
 public:
  std::unique_ptr<soft::DrawingSurface> CreateSurface(int32_t w, int32_t h) override;
  bool Polygon(soft::DeviceContext& dc, const plat::Point* points, int32_t count) override;
  bool BitBlt(soft::DeviceContext& dest, int32_t x, int32_t y, int32_t w, int32_t h,
              soft::DeviceContext& src, int32_t sx, int32_t sy) override;
};

}  // namespace win32
