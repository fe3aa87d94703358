#include "platform/toolkit/pacer.h"

#include <gtest/gtest.h>

namespace {

constexpr uint64_t kUs = 1'000'000;  // a microsecond counter

TEST(FramePacer, SleepsTheRestOfEachPeriodWithoutDrifting) {
  toolkit::FramePacer p;
  EXPECT_EQ(p.Wait(5 * kUs, kUs), 0u) << "the first pass is due at once";
  EXPECT_EQ(p.Wait(5 * kUs + 1000, kUs), 15u) << "one 16.7 ms period after the first, 1 ms in";
  // Passes that arrive on time sleep nothing and keep the count: the fifth is due 4 periods in.
  toolkit::FramePacer q;
  for (uint64_t i = 0; i < 4; ++i) EXPECT_EQ(q.Wait(i * 16666, kUs), 0u);
  EXPECT_EQ(q.Wait(4 * 16666 - 5000, kUs), 5u);
}

TEST(FramePacer, ALatePassStartsTheCountAfresh) {
  toolkit::FramePacer p;
  p.Wait(0, kUs);
  EXPECT_EQ(p.Wait(200'000, kUs), 0u) << "far behind: no sleep";
  EXPECT_EQ(p.Wait(200'000, kUs), 16u) << "then one period from the late pass, not a burst";
}

TEST(FramePacer, FollowsTheDisplaysRateWhereItIsKnown) {
  toolkit::FramePacer p;
  p.SetRefreshRate(0);
  EXPECT_NEAR(p.PeriodMs(), 1000.0 / 60, 1e-9) << "an unknown rate stays 60 Hz";
  p.SetRefreshRate(75);
  EXPECT_NEAR(p.PeriodMs(), 1000.0 / 75, 1e-9);
  p.Wait(0, kUs);
  EXPECT_EQ(p.Wait(0, kUs), 13u);
}

}  // namespace
