// velmora-render mesh: one build of the wave mesh, every record printed.
#include <cstdio>

#include "args.h"
#include "commands.h"
#include "saver/wave_mesh.h"

namespace render {

int CmdMesh(const std::vector<std::string>& argv) {
  const Args args(argv, {"size", "frame", "freq", "height"});
  const float size = args.Single("size", 1.0f);
  const int32_t frame = args.Int32("frame", 0);
  const float freq = args.Single("freq", 1.0f);
  const double height = args.Double("height", 0.1);

  saver::WaveMesh mesh;
  saver::BuildWaveMesh(mesh, size, frame, static_cast<double>(freq), height);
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
