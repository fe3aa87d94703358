// The decision to draw nothing while the screens are off, with the display's answer and the
// clock given from outside: what no X server here can show (none has the DPMS extension).
#include "platform/toolkit/screen_power.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Display {
  std::vector<bool> off;  // the answer at each ask; the last one repeats
  int asks = 0;
  uint64_t now = 0;
  bool Ask() {
    const size_t i = std::min<size_t>(static_cast<size_t>(asks), off.size() - 1);
    ++asks;
    return off[i];
  }
};

toolkit::ScreenPower PowerOf(Display& d) {
  return toolkit::ScreenPower([&d] { return d.Ask(); }, [&d] { return d.now; });
}

TEST(ScreenPower, WhileTheScreensAreOnTheDisplayIsAskedOnceASecond) {
  Display d{{false}};
  toolkit::ScreenPower power = PowerOf(d);
  for (d.now = 0; d.now < 3000; d.now += 16) EXPECT_FALSE(power.AllOff());
  EXPECT_EQ(d.asks, 3) << "a round trip a second, not one a frame";
}

TEST(ScreenPower, OffWaitsForInputOrTheScreensAndNeverDraws) {
  struct Case {
    const char* what;
    std::vector<bool> off;
    int inputAtStep;  // -1: none
    int steps;        // the waits made before the next frame
  } cases[] = {
      {"screens on: the frame comes at once", {false}, -1, 0},
      {"off for three seconds, then on", {true, true, true, false}, -1, 12},
      {"input while off ends the wait", {true}, 2, 3},
  };
  for (const Case& c : cases) {
    Display d{c.off};
    toolkit::ScreenPower power = PowerOf(d);
    int steps = 0;
    power.HoldWhileOff([&](int32_t ms) {
      EXPECT_EQ(ms, toolkit::ScreenPower::kStepMs);
      d.now += static_cast<uint64_t>(ms);  // slept: no frame drawn meanwhile
      return steps++ == c.inputAtStep;
    });
    EXPECT_EQ(steps, c.steps) << c.what;
  }
}

TEST(ScreenPower, WithoutAWayToAskTheScreensAreOn) {
  toolkit::ScreenPower power({}, [] { return uint64_t{0}; });
  EXPECT_FALSE(power.AllOff());
}

}  // namespace
