// The yardstick of bench/cpu-share-wayland: what touching every pixel of a frame costs at a
// display's rate. Each period it fills one frame-sized buffer and copies it to another, as a
// client that redraws and copies out its whole picture every frame would.
//   frame_touch WxH [HZ]   runs until killed (60 Hz unless HZ is given)
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  int w = 0, h = 0;
  if (argc < 2 || std::sscanf(argv[1], "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) {
    std::fputs("usage: frame_touch WxH [HZ]\n", stderr);
    return 2;
  }
  const double hz = argc > 2 ? std::atof(argv[2]) : 60.0;
  if (!(hz > 0)) return 2;
  const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
  std::vector<unsigned char> a(bytes), b(bytes);
  const auto period = static_cast<long long>(1e9 / hz);
  timespec next;
  clock_gettime(CLOCK_MONOTONIC, &next);
  for (unsigned frame = 0;; ++frame) {
    std::memset(a.data(), static_cast<int>(frame & 0xFF), bytes);
    std::memcpy(b.data(), a.data(), bytes);
    // Keeps the copy from being left out.
    if (b[bytes / 2] != static_cast<unsigned char>(frame)) std::abort();
    long long ns = next.tv_nsec + period;
    next.tv_sec += static_cast<time_t>(ns / 1000000000);
    next.tv_nsec = static_cast<long>(ns % 1000000000);
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
  }
}
