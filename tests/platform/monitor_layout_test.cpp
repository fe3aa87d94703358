/*
 * Checks how sdl::MonitorParts splits one window among the monitors it covers. Rows of a table
 * hold the monitors, the window and the rectangles expected back, and one loop passes each row to
 * the call and compares the results in order. An empty expected list means the window stays whole.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sdl/layout.h"

namespace {

using plat::Rect;
using sdl::Monitor;

// Rectangles are left, top, right, bottom, and the flag after a monitor's rectangle marks the
// primary one. The order of parts counts, since results are compared index by index.
struct LayoutCase {
  std::string what;
  std::vector<Monitor> monitors;
  Rect window;
  std::vector<Rect> parts;
};

// A saver window as large as the X screen on the layouts users have: the parts are where each
// monitor's own window goes, and what it shows of the picture.
TEST(MonitorParts, OneWindowPerMonitorTheWindowCovers) {
  const Rect screen{0, 0, 3200, 1080};
  const std::vector<LayoutCase> cases = {
      {"no monitors reported: one window", {}, screen, {}},
      {"one monitor: one window", {{{0, 0, 3200, 1080}, true}}, screen, {}},
      {"two of different heights side by side",
       {{{0, 0, 1920, 1080}, false}, {{1920, 0, 3200, 1024}, false}},
       screen,
       {{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}}},
      {"the primary monitor comes first",
       {{{0, 0, 1920, 1080}, false}, {{1920, 0, 3200, 1024}, true}},
       screen,
       {{1920, 0, 3200, 1024}, {0, 0, 1920, 1080}}},
      {"stacked, the second one offset",
       {{{0, 0, 1280, 1024}, true}, {{200, 1024, 1480, 1824}, false}},
       {0, 0, 1480, 1824},
       {{0, 0, 1280, 1024}, {200, 1024, 1480, 1824}}},
      {"a mirror of the same size is one window",
       {{{0, 0, 1920, 1080}, false}, {{0, 0, 1920, 1080}, true}},
       {0, 0, 1920, 1080},
       {}},
      {"a smaller clone inside a larger monitor shows through the larger one",
       {{{0, 0, 1280, 1024}, true}, {{0, 0, 1920, 1080}, false}, {{1920, 0, 2560, 480}, false}},
       {0, 0, 2560, 1080},
       {{0, 0, 1920, 1080}, {1920, 0, 2560, 480}}},
      {"monitors are clipped to the window",
       {{{-100, 0, 1820, 1080}, true}, {{1820, 0, 3740, 1080}, false}},
       {0, 0, 3200, 1080},
       {{0, 0, 1820, 1080}, {1820, 0, 3200, 1080}}},
      {"a monitor the window does not reach is left out",
       {{{0, 0, 1920, 1080}, true}, {{1920, 0, 3200, 1024}, false}, {{5000, 0, 6000, 800}, false}},
       screen,
       {{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}}},
      {"a window on one monitor only: one window",
       {{{0, 0, 1920, 1080}, true}, {{1920, 0, 3200, 1024}, false}},
       {100, 100, 900, 700},
       {}},
      {"an empty window: one window",
       {{{0, 0, 1920, 1080}, true}, {{1920, 0, 3200, 1024}, false}},
       {0, 0, 0, 0},
       {}},
  };
  for (const LayoutCase& c : cases) {
    // Clipping example: monitors at -100..1820 and 1820..3740 against a window 0..3200 wide give
    // parts 0..1820 and 1820..3200.
    const std::vector<Rect> parts = sdl::MonitorParts(c.monitors, c.window);
    // Must stop the test on a mismatch: the loop below indexes c.parts up to parts.size(), so a
    // longer result would read past its end.
    ASSERT_EQ(parts.size(), c.parts.size()) << c.what;
    for (size_t i = 0; i < parts.size(); ++i)
      EXPECT_EQ(parts[i], c.parts[i]) << c.what << ", part " << i;
  }
}

}  // namespace
