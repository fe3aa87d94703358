#pragma once
// The triangle list of the water surface: a grid of 0.3-unit cells in the x-z plane, two
// triangles a cell, whose corner heights are a sine of the distance from the origin.
#include <cstdint>
#include <vector>

#include "dx7/types.h"
#include "runtime/array.h"

namespace saver {

// What never changes between builds at one size: the grid's corners, the root of each
// corner's squared distance from the origin, and which cells are kept.
struct WaveGrid {
  bool built = false;
  bool usable = false;  // false: the build takes the long way (and fails as it does)
  float size = 0;
  int32_t upper = 0;           // the records' upper bound
  int32_t corners = 0;         // per axis
  std::vector<float> axis;     // the corners' coordinates as singles, the same on x and z
  std::vector<double> root;    // sqrt(x*x + z*z), corners x-major
  std::vector<int32_t> cells;  // the kept cells' first corners, in drawing order
  std::vector<float> heights;  // this build's corner heights
};

struct WaveMesh {
  vb::Array<dx7::D3DVERTEX> VertexList;
  double VertexCount = 0;  // the next record to write; after a build, the records written
  WaveGrid grid;
};

// freq is the exact value of the wave number, whether it is held as an integer or a single.
void BuildWaveMesh(WaveMesh& mesh, const float& size, const int32_t& frame, const double& freq,
                   const double& height);

// The build without the kept grid: every corner of every cell worked out as it is written.
// The reference that the build must match bit for bit.
void BuildWaveMeshPlain(WaveMesh& mesh, const float& size, const int32_t& frame, const double& freq,
                        const double& height);

}  // namespace saver
