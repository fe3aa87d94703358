#pragma once
// The triangle list of the water surface: a grid of 0.3-unit cells in the x-z plane, two
// triangles a cell, whose corner heights are a sine of the distance from the origin.
#include <cstdint>

#include "dx7/types.h"
#include "runtime/array.h"

namespace saver {

struct WaveMesh {
  vb::Array<dx7::D3DVERTEX> VertexList;
  double VertexCount = 0;  // the next record to write; after a build, the records written
};

// freq is the exact value of the wave number, whether it is held as an integer or a single.
void BuildWaveMesh(WaveMesh& mesh, const float& size, const int32_t& frame, const double& freq,
                   const double& height);

}  // namespace saver
