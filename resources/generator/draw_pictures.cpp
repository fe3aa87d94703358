// Draws the pictures of resources/ and writes them into the folder given:
//   draw-pictures resources/
// The preview picture is a frame of our own saver, rendered small with a yellow-green light.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/soft/jpeg.h"
#include "runtime/random.h"
#include "saver_session.h"

namespace {

// fclose is called before ok is looked at, so the file is closed after a short write too. Its
// result counts because buffered bytes may fail to reach the disk only at that point.
bool WriteFile(const std::string& path, const std::vector<unsigned char>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

plat::Image PreviewStill() {
  vb::ScriptRnd({0.3f, 0.9f, 0.0f});  // red 6, green 180, blue 0: yellow-green wire
  render::SaverSession s(152, 112);
  s.stopAfter = 75;  // turned far enough to show the mesh at a slant
  plat::Image still;
  s.onCopied = [&](saver::Velmora_S& f) {
    if (f.FrameNo == 75) still = s.h.Capture();
  };
  s.Run();
  return still;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: draw-pictures <resources folder>\n", stderr);
    return 2;
  }
  const std::string dir = argv[1];
  std::vector<unsigned char> jpeg;
  if (!soft::EncodeJpeg(PreviewStill(), 90, jpeg) || !WriteFile(dir + "/preview.jpg", jpeg)) {
    std::fprintf(stderr, "draw-pictures: cannot write %s/preview.jpg\n", dir.c_str());
    return 1;
  }
  std::printf("preview.jpg %zu bytes\n", jpeg.size());
  return 0;
}
