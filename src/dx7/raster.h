#pragma once
// Rasterising: the wire of a triangle as segments, and a solid triangle by scanlines.
#include <cstdint>

#include "dx7/clipping.h"
#include "dx7/segments.h"
#include "dx7/target.h"

namespace dx7 {

// The edge a-b (clip space), clipped and rounded; false when nothing is left.
bool LineSegment(const ScreenMap& vp, const Target& t, Vec4 a, Vec4 b, uint32_t pixel,
                 Target::Segment& out);
// The same, added to the batch.
void EmitLine(const ScreenMap& vp, const Target& t, Vec4 a, Vec4 b, uint32_t pixel,
              SegmentBatch& out);

// Fills the triangle (clip space, wholly between the near and far planes) by scanlines between
// its edges, sampling at pixel centres, inside the viewport.
void FillTriangle(const ScreenMap& vp, Target& t, const Vec4 clip[3], uint32_t pixel);

}  // namespace dx7
