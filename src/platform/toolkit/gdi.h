#pragma once
// The GDI drawing every backend shares, over the device contexts of platform/api/gdi.h.
#include <cstddef>
#include <cstdint>

#include "platform/api/gdi.h"

namespace toolkit {

using plat::DeviceContext;

gdi32::HDC RegisterDC(DeviceContext* dc);
void UnregisterDC(gdi32::HDC h);
DeviceContext* LookupDC(gdi32::HDC h);

// The GDI rules: a line leaves out its last pixel; a polygon is filled by the alternate rule
// and then outlined with the pen. Coordinates are the DC's, clipped to its area.
void DrawLine(DeviceContext& dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t pixel);
void FillPolygon(DeviceContext& dc, const plat::Point* points, int32_t count);
// The same fill worked out row by row in doubles: the reference FillPolygon matches exactly.
void FillPolygonPlain(DeviceContext& dc, const plat::Point* points, int32_t count);

// n pixels of one value from p on, in wide stores (a plain loop of 32-bit stores is not
// vectorised at our optimisation level).
void FillPixels(uint32_t* p, size_t n, uint32_t v);
// The rectangle r of img (clipped to it) in one value.
void FillRect(plat::Image& img, plat::Rect r, uint32_t pixel);

}  // namespace toolkit
