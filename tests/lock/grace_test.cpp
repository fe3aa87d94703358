// The grace period: what unlocks without a password, for how long, on which clock, and what
// ends it early.
#include "lock/grace.h"

#include <gtest/gtest.h>
#include <time.h>

namespace {

// A machine's two clocks: the monotonic one stands still while it sleeps, the boot clock does
// not.
struct Machine {
  uint64_t monotonic = 5000, boot = 5000;
  void Run(uint64_t ms) { monotonic += ms, boot += ms; }
  void Sleep(uint64_t ms) { boot += ms; }
  lock::ClockMs Boot() {
    return [this] { return boot; };
  }
  lock::ClockMs Monotonic() {
    return [this] { return monotonic; };
  }
};

TEST(Grace, NoneWithoutSecondsOrBeforeTheLock) {
  Machine m;
  lock::Grace none(0, m.Boot());
  none.Started();
  EXPECT_FALSE(none.Key());
  lock::Grace notYet(30, m.Boot());
  EXPECT_FALSE(notYet.Key());  // the session is not locked yet
  EXPECT_FALSE(notYet.Button());
}

TEST(Grace, KeysAndButtonsUnlockUntilTheEnd) {
  Machine m;
  lock::Grace g(30, m.Boot());
  g.Started();
  EXPECT_TRUE(g.Key());
  m.Run(29999);
  EXPECT_TRUE(g.Button());
  m.Run(1);
  EXPECT_FALSE(g.Key());
  m.Run(100000);
  EXPECT_FALSE(g.Button());
}

// The lid shut 10 s into a 30 s grace, opened an hour later: the hour counts.
TEST(Grace, TimeAsleepEndsIt) {
  Machine m;
  lock::Grace onBoot(30, m.Boot());
  lock::Grace onMonotonic(30, m.Monotonic());  // what a clock that stands still would give
  onBoot.Started(), onMonotonic.Started();
  m.Run(10000);
  m.Sleep(3600 * 1000);
  EXPECT_FALSE(onBoot.Key());
  EXPECT_FALSE(onBoot.Button());
  EXPECT_FALSE(onBoot.Motion(1, 1));
  EXPECT_TRUE(onMonotonic.Key());  // the fault the boot clock prevents
}

// The locker's clock is the boot clock: a reading lies between two of CLOCK_BOOTTIME's.
TEST(Grace, TheLockersClockCountsSuspend) {
  auto boot = [] {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
  };
  const uint64_t before = boot();
  const uint64_t read = lock::SuspendClockMs();
  const uint64_t after = boot();
  EXPECT_LE(before, read);
  EXPECT_LE(read, after);
}

// A second start ends it at once, also when it comes before the session is locked.
TEST(Grace, EndedEarly) {
  Machine m;
  lock::Grace running(30, m.Boot());
  running.Started();
  ASSERT_TRUE(running.Key());
  running.End();
  EXPECT_FALSE(running.Key());
  EXPECT_FALSE(running.Button());
  EXPECT_FALSE(running.Motion(1, 1));
  EXPECT_FALSE(running.Motion(50, 50));
  lock::Grace before(30, m.Boot());
  before.End();
  before.Started();
  EXPECT_FALSE(before.Key());
}

TEST(Grace, PointerMovesAsTheSaverCountsThem) {
  struct Step {
    int32_t x, y;
    bool unlocks;
  };
  // The first position is recorded; a move along one axis only does not count.
  const Step steps[] = {{100, 100, false}, {100, 150, false}, {150, 100, false}, {101, 101, true}};
  Machine m;
  lock::Grace g(5, m.Boot());
  g.Started();
  m.Run(10);
  for (const Step& s : steps) EXPECT_EQ(g.Motion(s.x, s.y), s.unlocks) << s.x << "," << s.y;
  lock::Grace late(5, m.Boot());
  late.Started();
  EXPECT_FALSE(late.Motion(0, 0));
  m.Run(5000);
  EXPECT_FALSE(late.Motion(9, 9));  // over
}

}  // namespace
