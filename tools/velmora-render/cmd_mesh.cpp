// velmora-render mesh: one build of the wave mesh, every record printed.
#include <cstdio>

#include "commands.h"
#include "saver/wave_mesh.h"

namespace render {

int CmdMesh(const MeshOptions& o) {
  saver::WaveMesh mesh;
  saver::BuildWaveMesh(mesh, o.size, o.frame, static_cast<double>(o.freq), o.height);
  const int32_t upper = mesh.VertexList.UBound();
  std::printf("count=%.17g upper=%d\n", mesh.VertexCount, upper);
  for (int32_t i = 0; i <= upper; ++i) {
    const dx7::D3DVERTEX& v = mesh.VertexList(i);
    std::printf("%d %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g\n", i, v.x, v.y, v.z, v.nx, v.ny, v.nz,
                v.tu, v.tv);
  }
  return 0;
}

}  // namespace render
