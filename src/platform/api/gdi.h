#pragma once
// GDI by the names the windows use: device contexts, BitBlt and Polygon. Every backend shares
// the drawing; a device context names a rectangle of a 32-bit image.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/api/image.h"
#include "platform/api/types.h"

namespace gdi32 {

using HDC = int32_t;

int32_t BitBlt(HDC dest, int32_t x, int32_t y, int32_t w, int32_t h, HDC src, int32_t sx,
               int32_t sy, uint32_t rop);
int32_t Polygon(HDC dc, const plat::Point* points, int32_t count);

}  // namespace gdi32

namespace soft {

struct DeviceContext {
  plat::Image* image = nullptr;
  plat::Rect area;     // the drawable part of the image; (0, 0) of the DC is its top-left
  uint32_t brush = 0;  // pixel value of the solid brush
  bool hollowBrush = false;
  uint32_t pen = 0;                                // pixel value of the 1-pixel solid pen
  std::function<void(const plat::Rect&)> changed;  // image coordinates of what was drawn
  intptr_t native = 0;  // the system's own device context over the same image, where there is one
};

// Memory with a device context of the system's own, for a picture box's persistent image.
class DrawingSurface {
 public:
  virtual ~DrawingSurface() = default;
  virtual plat::Image& Pixels() = 0;  // a view onto the surface's memory
  virtual intptr_t NativeDC() = 0;
};

// A backend whose system draws (GDI on Windows) hands these out; the others have none, and the
// drawing below is done here.
class NativeGdi {
 public:
  virtual ~NativeGdi() = default;
  virtual std::unique_ptr<DrawingSurface> CreateSurface(int32_t w, int32_t h) = 0;
  virtual bool Polygon(DeviceContext& dc, const plat::Point* points, int32_t count) = 0;
  virtual bool BitBlt(DeviceContext& dest, int32_t x, int32_t y, int32_t w, int32_t h,
                      DeviceContext& src, int32_t sx, int32_t sy) = 0;
};
void InstallNativeGdi(NativeGdi* gdi);
NativeGdi* CurrentNativeGdi();

gdi32::HDC RegisterDC(DeviceContext* dc);
void UnregisterDC(gdi32::HDC h);
DeviceContext* LookupDC(gdi32::HDC h);

// The GDI rules: a line leaves out its last pixel; a polygon is filled by the alternate rule
// and then outlined with the pen. Coordinates are the DC's, clipped to its area.
void DrawLine(DeviceContext& dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t pixel);
void FillPolygon(DeviceContext& dc, const plat::Point* points, int32_t count);
// The same fill worked out row by row in doubles: the reference FillPolygon matches exactly.
void FillPolygonPlain(DeviceContext& dc, const plat::Point* points, int32_t count);

}  // namespace soft
