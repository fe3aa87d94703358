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
  p.SetRefreshRate(50);
  EXPECT_NEAR(p.PeriodMs(), 1000.0 / 50, 1e-9) << "a slower display sets the rate";
  p.Wait(0, kUs);
  EXPECT_EQ(p.Wait(0, kUs), 20u);
}

TEST(FramePacer, AFasterDisplayGetsFramesAtSixtyASecond) {
  // The wave turns a step a frame: at 144 Hz it would turn 2.4 times as fast and cost as much
  // more. However fast the refresh, a second has as many passes as at 60 Hz.
  auto passesInASecond = [](double hertz) {
    toolkit::FramePacer p;
    p.SetRefreshRate(hertz);
    uint64_t now = 0;  // a loop that draws in no time
    int passes = 0;
    while (now < kUs) now += p.Wait(now, kUs) * 1000 + 1, ++passes;
    return passes;
  };
  const int at60 = passesInASecond(60);
  EXPECT_NEAR(at60, 60, 2);
  for (double hertz : {75.0, 120.0, 143.88, 144.0, 165.0, 240.0}) {
    EXPECT_EQ(passesInASecond(hertz), at60) << hertz;
  }
  EXPECT_LT(passesInASecond(50), at60) << "a slower display sets the rate itself";
}

TEST(FramePacer, ADeferredWaitIsSleptOnceByTheNextPauseOrFrame) {
  toolkit::FramePacer p;
  p.Defer(0, kUs);
  EXPECT_EQ(p.TakeWait(0, kUs), 0u) << "the first frame is due at once";
  p.Defer(1000, kUs);  // shown 1 ms after the first: the next is due at 16.7 ms
  EXPECT_EQ(p.TakeWait(2000, kUs), 14u) << "a 1 ms pause at 2 ms lasts until the frame is due";
  EXPECT_EQ(p.TakeWait(2000, kUs), 0u) << "and the wait is then done with";
  // The same passes with the plain wait sleep the same in all.
  toolkit::FramePacer q;
  q.Wait(0, kUs);
  EXPECT_EQ(q.Wait(1000, kUs), 15u);
  // Deferred past its time: nothing to sleep, and the count goes on from the due time.
  toolkit::FramePacer r;
  r.Defer(0, kUs);
  r.Defer(1000, kUs);
  EXPECT_EQ(r.TakeWait(20'000, kUs), 0u);
  r.Defer(20'000, kUs);
  EXPECT_EQ(r.TakeWait(20'000, kUs), 13u) << "due at 33.3 ms, two periods after the first";
}

}  // namespace
