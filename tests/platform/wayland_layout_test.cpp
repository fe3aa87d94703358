#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/wayland/layout.h"

namespace {

using plat::Rect;

struct PlaneCase {
  std::string what;
  std::vector<Rect> outputs;  // the compositor's logical rectangles
  Rect bounds;                // the picture's
  std::vector<Rect> places;   // each output's part of it
};

// The native Wayland saver's one picture: the outputs where the compositor puts them, less the
// rows and columns none of them covers. Layouts without gaps keep the compositor's places (the
// pictures every other test compares); outputs apart cost their pixels only.
TEST(PicturePlane, LeavesOutWhatNoOutputCovers) {
  const std::vector<PlaneCase> cases = {
      {"no output: an empty picture", {}, {0, 0, 0, 0}, {}},
      {"one output", {{0, 0, 1920, 1080}}, {0, 0, 1920, 1080}, {{0, 0, 1920, 1080}}},
      {"side by side, of different heights: as placed",
       {{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}},
       {0, 0, 3200, 1080},
       {{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}}},
      {"stacked, the second offset: as placed",
       {{0, 0, 1280, 1024}, {200, 1024, 1480, 1824}},
       {0, 0, 1480, 1824},
       {{0, 0, 1280, 1024}, {200, 1024, 1480, 1824}}},
      {"corners that meet: as placed",
       {{0, 0, 1920, 1080}, {1920, 1080, 3200, 2104}},
       {0, 0, 3200, 2104},
       {{0, 0, 1920, 1080}, {1920, 1080, 3200, 2104}}},
      {"left of 0,0: moved to 0,0",
       {{0, 0, 1920, 1080}, {-1280, 0, 0, 1024}},
       {0, 0, 3200, 1080},
       {{1280, 0, 3200, 1080}, {0, 0, 1280, 1024}}},
      {"far away on both axes: the space between taken out",
       {{0, 0, 1920, 1080}, {40000, 40000, 41280, 41024}},
       {0, 0, 3200, 2104},
       {{0, 0, 1920, 1080}, {1920, 1080, 3200, 2104}}},
      {"a gap between columns only",
       {{0, 0, 1920, 1080}, {2500, 0, 3780, 1024}},
       {0, 0, 3200, 1080},
       {{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}}},
      {"a gap between rows that a third output's columns bridge",
       {{0, 0, 100, 100}, {200, 0, 300, 100}, {100, 200, 200, 300}},
       {0, 0, 300, 200},
       {{0, 0, 100, 100}, {200, 0, 300, 100}, {100, 100, 200, 200}}},
      {"mirrored: one place",
       {{0, 0, 1920, 1080}, {0, 0, 1920, 1080}},
       {0, 0, 1920, 1080},
       {{0, 0, 1920, 1080}, {0, 0, 1920, 1080}}},
      {"overlapping: as placed",
       {{0, 0, 1920, 1080}, {1000, 500, 2920, 1580}},
       {0, 0, 2920, 1580},
       {{0, 0, 1920, 1080}, {1000, 500, 2920, 1580}}},
      {"an empty output covers nothing",
       {{0, 0, 1920, 1080}, {5000, 5000, 5000, 5000}},
       {0, 0, 1920, 1080},
       {{0, 0, 1920, 1080}, {1920, 1080, 1920, 1080}}},
  };
  for (const PlaneCase& c : cases) {
    const wl::PicturePlane plane(c.outputs);
    EXPECT_EQ(plane.Bounds(), c.bounds) << c.what;
    for (size_t i = 0; i < c.outputs.size(); ++i)
      EXPECT_EQ(plane.Place(c.outputs[i]), c.places[i]) << c.what << ", output " << i;
  }
}

}  // namespace
