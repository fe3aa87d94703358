#include "saver/wave_mesh.h"

#include <cmath>

#include "runtime/convert.h"

namespace saver {
namespace {

void WriteVertex(WaveMesh& m, double cx, double cz, double r, int32_t frame, double freq,
                 double height) {
  dx7::D3DVERTEX& v = m.VertexList(vb::CLng(m.VertexCount));
  v.x = vb::CheckSingle(cx);
  v.z = vb::CheckSingle(cz);
  const double phase = vb::CheckFloat(freq * (std::sqrt(r) - static_cast<double>(frame) / 10.0));
  v.y = vb::CheckSingle(height * std::sin(phase));
  m.VertexCount = m.VertexCount + 1;
}

}  // namespace

void BuildWaveMesh(WaveMesh& m, const float& size, const int32_t& frame, const double& freq,
                   const double& height) {
  constexpr double kStep = 0.3;
  m.VertexCount = 0;
  const double perAxis = vb::CheckFloat(static_cast<double>(size) * 9.0 / kStep);
  const int32_t upper = vb::CLng(perAxis * perAxis * 6.0);
  m.VertexList.ReDim(upper);

  const double xLimit = 3.0 * static_cast<double>(size);
  // The positions advance by repeated addition, so the last one lands just below the limit
  // and neighbouring cells share their corner values bit for bit.
  for (double x = -3.0 * static_cast<double>(size); x <= xLimit; x = x + kStep) {
    const double zLimit = 3.0 * static_cast<double>(size);
    for (double z = -3.0 * static_cast<double>(size); z <= zLimit; z = z + kStep) {
      const double x1 = x + kStep, z1 = z + kStep;
      const double r0 = x * x + z * z;
      const double r1 = x1 * x1 + z * z;
      const double r2 = x * x + z1 * z1;
      const double r3 = x1 * x1 + z1 * z1;
      if (!(r0 > 0 && r1 > 0 && r2 > 0 && r3 > 0)) continue;
      WriteVertex(m, x, z, r0, frame, freq, height);    // A
      WriteVertex(m, x1, z, r1, frame, freq, height);   // B
      WriteVertex(m, x, z1, r2, frame, freq, height);   // C
      WriteVertex(m, x1, z, r1, frame, freq, height);   // B
      WriteVertex(m, x, z1, r2, frame, freq, height);   // C
      WriteVertex(m, x1, z1, r3, frame, freq, height);  // D
    }
  }
}

}  // namespace saver
