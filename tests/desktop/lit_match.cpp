// Finds which frame velmora-render drew a screenshot of: the lit pixels (the saver's light
// colour is random) of SHOT against those of each frame's part at X,Y of the shot's size.
//   lit_match DIR SHOT.png X Y   prints "FILE DIFFERING" for the nearest frame-*.png of DIR;
//                                status 0 when it matches exactly, 1 otherwise, 2 on an error
//   lit_match count SHOT.png RRGGBB  how many pixels have that colour
#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/api/descriptors.h"
#include "platform/linux/png.h"

int main(int argc, char** argv) {
  plat::OpenMissingStandardDescriptors();
  if (argc == 4 && std::string(argv[1]) == "count") {
    plat::Image shot;
    if (!host::ReadPng(argv[2], shot)) return 2;
    const auto colour = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 16));
    long n = 0;
    for (int y = 0; y < shot.height; ++y)
      for (int x = 0; x < shot.width; ++x) n += shot.At(x, y) == colour;
    std::printf("%ld\n", n);
    return 0;
  }
  if (argc != 5) {
    std::fputs("usage: lit_match DIR SHOT.png X Y\n", stderr);
    return 2;
  }
  plat::Image shot;
  if (!host::ReadPng(argv[2], shot)) {
    std::fprintf(stderr, "lit_match: cannot read %s\n", argv[2]);
    return 2;
  }
  const int x0 = std::atoi(argv[3]), y0 = std::atoi(argv[4]);
  std::vector<std::string> frames;
  if (DIR* dir = opendir(argv[1])) {
    while (const dirent* e = readdir(dir)) {
      const std::string name = e->d_name;
      if (name.starts_with("frame-") && name.ends_with(".png")) frames.push_back(name);
    }
    closedir(dir);
  }
  std::sort(frames.begin(), frames.end());
  std::string nearest = "none";
  long fewest = -1;
  for (const std::string& name : frames) {
    plat::Image frame;
    if (!host::ReadPng(std::string(argv[1]) + "/" + name, frame)) continue;
    long differ = 0;
    for (int y = 0; y < shot.height && (fewest < 0 || differ < fewest); ++y) {
      for (int x = 0; x < shot.width; ++x) {
        const int fx = x0 + x, fy = y0 + y;
        const bool in = fx >= 0 && fy >= 0 && fx < frame.width && fy < frame.height;
        differ += (shot.At(x, y) != 0) != (in && frame.At(fx, fy) != 0);
      }
    }
    if (fewest < 0 || differ < fewest) fewest = differ, nearest = name;
    if (fewest == 0) break;
  }
  std::printf("%s %ld\n", nearest.c_str(), fewest);
  return fewest == 0 ? 0 : 1;
}
