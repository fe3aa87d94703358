#pragma once
// The GDI drawing every backend shares, over the device contexts of platform/api/gdi.h.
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

}  // namespace toolkit
