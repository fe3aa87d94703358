#include "saver/wave_mesh.h"

#include <cmath>
#include <cstring>

#include "runtime/convert.h"
#include "runtime/error.h"

namespace saver {
namespace {

constexpr double kStep = 0.3;
// Grids wider than this take the long way; the saver's is 22 corners a side.
constexpr int32_t kMaxCorners = 4096;

void WriteVertex(WaveMesh& m, double cx, double cz, double r, int32_t frame, double freq,
                 double height) {
  dx7::D3DVERTEX& v = m.VertexList(vb::CLng(m.VertexCount));
  v.x = vb::CheckSingle(cx);
  v.z = vb::CheckSingle(cz);
  const double phase = vb::CheckFloat(freq * (std::sqrt(r) - static_cast<double>(frame) / 10.0));
  v.y = vb::CheckSingle(height * std::sin(phase));
  m.VertexCount = m.VertexCount + 1;
}

int32_t Capacity(float size) {
  const double perAxis = vb::CheckFloat(static_cast<double>(size) * 9.0 / kStep);
  return vb::CLng(perAxis * perAxis * 6.0);
}

// Fills the grid for this size. The positions advance by repeated addition exactly as the
// plain build's loops do, so each corner is bit for bit the value the plain build computes
// for it: a cell's x + 0.3 is the next column's x.
void Prepare(WaveGrid& g, float size) {
  g = WaveGrid{};
  g.built = true;
  g.size = size;
  try {
    g.upper = Capacity(size);
    const double limit = 3.0 * static_cast<double>(size);
    std::vector<double> xs;
    for (double x = -3.0 * static_cast<double>(size); x <= limit; x = x + kStep) {
      if (static_cast<int32_t>(xs.size()) >= kMaxCorners) return;
      xs.push_back(x);
    }
    if (xs.empty()) return;
    xs.push_back(xs.back() + kStep);  // the far corner of the last column
    const auto n = static_cast<int32_t>(xs.size());
    g.corners = n;
    for (double x : xs) g.axis.push_back(vb::CheckSingle(x));
    g.root.resize(static_cast<size_t>(n) * static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
      for (int32_t j = 0; j < n; ++j) {
        const double x = xs[static_cast<size_t>(i)], z = xs[static_cast<size_t>(j)];
        g.root[static_cast<size_t>(i * n + j)] = std::sqrt(x * x + z * z);
      }
    }
    for (int32_t i = 0; i + 1 < n; ++i) {
      for (int32_t j = 0; j + 1 < n; ++j) {
        const double x = xs[static_cast<size_t>(i)], z = xs[static_cast<size_t>(j)];
        const double x1 = x + kStep, z1 = z + kStep;
        if (x * x + z * z > 0 && x1 * x1 + z * z > 0 && x * x + z1 * z1 > 0 &&
            x1 * x1 + z1 * z1 > 0) {
          g.cells.push_back(i * n + j);
        }
      }
    }
    // The plain build fails part-way when the records overrun their capacity.
    g.usable = g.upper >= 0 && int64_t{g.upper} + 1 >= 6 * static_cast<int64_t>(g.cells.size());
  } catch (const vb::Error&) {
    g.usable = false;  // the plain build raises the same error at the same point
  }
}

}  // namespace

void BuildWaveMeshPlain(WaveMesh& m, const float& size, const int32_t& frame, const double& freq,
                        const double& height) {
  m.VertexCount = 0;
  const int32_t upper = Capacity(size);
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

void BuildWaveMesh(WaveMesh& m, const float& size, const int32_t& frame, const double& freq,
                   const double& height) {
  WaveGrid& g = m.grid;
  if (!g.built || std::memcmp(&g.size, &size, sizeof size) != 0) Prepare(g, size);
  if (!g.usable) return BuildWaveMeshPlain(m, size, frame, freq, height);

  // One sine a corner rather than one a record; the same expression as the plain build's.
  const auto n = static_cast<size_t>(g.corners);
  std::vector<float>& heights = g.heights;
  heights.resize(n * n);
  try {
    for (size_t k = 0; k < n * n; ++k) {
      const double phase = vb::CheckFloat(freq * (g.root[k] - static_cast<double>(frame) / 10.0));
      heights[k] = vb::CheckSingle(height * std::sin(phase));
    }
  } catch (const vb::Error&) {
    return BuildWaveMeshPlain(m, size, frame, freq, height);  // fails where it fails
  }

  // As if dimensioned afresh: the records past the written ones are empty again, but the
  // storage is kept.
  const size_t records = static_cast<size_t>(g.upper) + 1, written = 6 * g.cells.size();
  if (!m.VertexList.Dimensioned() || m.VertexList.size() != records) m.VertexList.ReDim(g.upper);
  dx7::D3DVERTEX* out = m.VertexList.data();
  std::memset(static_cast<void*>(out + written), 0, (records - written) * sizeof *out);
  auto put = [&](size_t i, size_t j) {
    dx7::D3DVERTEX v{};
    v.x = g.axis[i];
    v.y = heights[i * n + j];
    v.z = g.axis[j];
    *out++ = v;
  };
  for (int32_t c : g.cells) {
    const size_t i = static_cast<size_t>(c) / n, j = static_cast<size_t>(c) % n;
    put(i, j), put(i + 1, j), put(i, j + 1);          // A B C
    put(i + 1, j), put(i, j + 1), put(i + 1, j + 1);  // B C D
  }
  m.VertexCount = static_cast<double>(written);
}

}  // namespace saver
