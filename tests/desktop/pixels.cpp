// The desktop tests' pixel statistics, headless: pictures in, numbers out (no display).
//   pixels compare FRAME.png X Y W H SHOT.png [--shape | --565]
//                                  whether SHOT (W x H) is exactly the part at X,Y of FRAME:
//                                  prints 0 (status 0), or how many pixels differ and the first
//                                  of them (status 1). --shape compares only which pixels are
//                                  lit (not black), for a picture whose light is not known;
//                                  --565 the frame's top 5, 6 and 5 bits, what a 16-bit screen
//                                  keeps of it.
//   pixels diff A.png B.png [W H]  how many pixels of the top-left W x H differ
//   pixels diff-outside A.png B.png X Y W H  how many pixels differ outside that rectangle
//   pixels lit FILE.png X Y W H    how many pixels of that part are not black
//   pixels white FILE.png X Y W H  how many pixels of that part are white
//   pixels unlike FILE.png X Y W H RRGGBB  how many pixels of that part differ from the colour
//   pixels crop FILE.png X Y W H OUT.png   writes that part (inside the picture) to OUT, for a
//                                  screenshot of several outputs at once
// Status 2: bad arguments or a picture that cannot be read.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/api/descriptors.h"
#include "platform/linux/png.h"

namespace {

bool Read(const char* file, plat::Image& image) {
  if (lnx::ReadPng(file, image)) return true;
  std::fprintf(stderr, "pixels: cannot read %s\n", file);
  return false;
}

uint32_t Rgb(uint32_t pixel) {
  return pixel & 0xFFFFFF;
}

int Compare(int argc, char** argv) {
  const int x0 = std::atoi(argv[3]), y0 = std::atoi(argv[4]), w = std::atoi(argv[5]),
            h = std::atoi(argv[6]);
  const bool shape = argc > 8 && std::string(argv[8]) == "--shape";
  const uint32_t keep = argc > 8 && std::string(argv[8]) == "--565" ? 0xF8FCF8 : 0xFFFFFF;
  plat::Image frame, shot;
  if (!Read(argv[2], frame) || !Read(argv[7], shot)) return 2;
  if (shot.width != w || shot.height != h) {
    std::printf("the shot is %dx%d, not %dx%d\n", shot.width, shot.height, w, h);
    return 1;
  }
  if (x0 < 0 || y0 < 0 || x0 + w > frame.width || y0 + h > frame.height) {
    std::fprintf(stderr, "pixels: %dx%d at %d,%d is not inside the %dx%d frame\n", w, h, x0, y0,
                 frame.width, frame.height);
    return 2;
  }
  long differ = 0;
  int fx = -1, fy = -1;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t s = Rgb(shot.At(x, y)), f = Rgb(frame.At(x0 + x, y0 + y)) & keep;
      if (shape ? (s != 0) == (f != 0) : s == f) continue;
      if (differ++ == 0) fx = x, fy = y;
    }
  }
  if (differ == 0) {
    std::puts("0");
    return 0;
  }
  std::printf("%ld pixels differ, the first at %d,%d: shot %06X, frame %06X\n", differ, fx, fy,
              Rgb(shot.At(fx, fy)), Rgb(frame.At(x0 + fx, y0 + fy)));
  return 1;
}

// Counts the pixels of the part at x0,y0 (w x h, clipped to the picture) that `count` picks.
template <typename Pick>
long Count(const plat::Image& a, int x0, int y0, int w, int h, Pick count) {
  long n = 0;
  for (int y = std::max(y0, 0); y < std::min(y0 + h, a.height); ++y) {
    for (int x = std::max(x0, 0); x < std::min(x0 + w, a.width); ++x) n += count(Rgb(a.At(x, y)));
  }
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  plat::OpenMissingStandardDescriptors();
  const std::string cmd = argc > 1 ? argv[1] : "";
  if (cmd == "compare" && argc >= 8) return Compare(argc, argv);
  if ((cmd == "diff" && argc >= 4) || (cmd == "diff-outside" && argc >= 8)) {
    plat::Image a, b;
    if (!Read(argv[2], a) || !Read(argv[3], b)) return 2;
    long differ = 0;
    if (cmd == "diff") {
      const int w = argc > 5 ? std::atoi(argv[4]) : std::min(a.width, b.width);
      const int h = argc > 5 ? std::atoi(argv[5]) : std::min(a.height, b.height);
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) differ += Rgb(a.At(x, y)) != Rgb(b.At(x, y));
      }
    } else {
      if (a.width != b.width || a.height != b.height) {
        std::fprintf(stderr, "pixels: %dx%d beside %dx%d\n", a.width, a.height, b.width, b.height);
        return 2;
      }
      const int x0 = std::atoi(argv[4]), y0 = std::atoi(argv[5]);
      const int x1 = x0 + std::atoi(argv[6]), y1 = y0 + std::atoi(argv[7]);
      for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
          const bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
          differ += !inside && Rgb(a.At(x, y)) != Rgb(b.At(x, y));
        }
      }
    }
    std::printf("%ld\n", differ);
    return 0;
  }
  if ((cmd == "lit" || cmd == "white" || cmd == "unlike") && argc >= (cmd == "unlike" ? 8 : 7)) {
    plat::Image a;
    if (!Read(argv[2], a)) return 2;
    const int x0 = std::atoi(argv[3]), y0 = std::atoi(argv[4]), w = std::atoi(argv[5]),
              h = std::atoi(argv[6]);
    const uint32_t colour =
        cmd == "unlike" ? static_cast<uint32_t>(std::strtoul(argv[7], nullptr, 16)) : 0;
    long n = 0;
    if (cmd == "lit") n = Count(a, x0, y0, w, h, [](uint32_t p) { return p != 0; });
    if (cmd == "white") n = Count(a, x0, y0, w, h, [](uint32_t p) { return p == 0xFFFFFF; });
    if (cmd == "unlike") n = Count(a, x0, y0, w, h, [&](uint32_t p) { return p != colour; });
    std::printf("%ld\n", n);
    return 0;
  }
  if (cmd == "crop" && argc >= 8) {
    plat::Image a;
    if (!Read(argv[2], a)) return 2;
    const int x0 = std::atoi(argv[3]), y0 = std::atoi(argv[4]), w = std::atoi(argv[5]),
              h = std::atoi(argv[6]);
    if (w <= 0 || h <= 0 || x0 < 0 || y0 < 0 || x0 + w > a.width || y0 + h > a.height) {
      std::fprintf(stderr, "pixels: %dx%d at %d,%d is not inside the %dx%d picture\n", w, h, x0, y0,
                   a.width, a.height);
      return 2;
    }
    plat::Image part(w, h, 0);
    for (int y = 0; y < h; ++y) std::copy_n(a.Row(y0 + y) + x0, w, part.Row(y));
    return lnx::WritePng(argv[7], part) ? 0 : 2;
  }
  std::fputs(
      "usage: pixels compare FRAME.png X Y W H SHOT.png [--shape]\n"
      "       pixels diff A.png B.png [W H]\n"
      "       pixels diff-outside A.png B.png X Y W H\n"
      "       pixels lit|white FILE.png X Y W H\n"
      "       pixels unlike FILE.png X Y W H RRGGBB\n"
      "       pixels crop FILE.png X Y W H OUT.png\n",
      stderr);
  return 2;
}
