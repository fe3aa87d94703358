// The grace period: what unlocks without a password, and for how long.
#include "lock/grace.h"

#include <gtest/gtest.h>

namespace {

TEST(Grace, NoneWithoutSecondsOrBeforeTheLock) {
  lock::Grace none(0);
  none.Started(0);
  EXPECT_FALSE(none.Key(0));
  lock::Grace notYet(30);
  EXPECT_FALSE(notYet.Key(0));  // the session is not locked yet
  EXPECT_FALSE(notYet.Button(0));
}

TEST(Grace, KeysAndButtonsUnlockUntilTheEnd) {
  lock::Grace g(30);
  g.Started(1000);
  EXPECT_TRUE(g.Key(1000));
  EXPECT_TRUE(g.Button(30999));
  EXPECT_FALSE(g.Key(31000));
  EXPECT_FALSE(g.Button(100000));
}

TEST(Grace, PointerMovesAsTheSaverCountsThem) {
  struct Step {
    int32_t x, y;
    bool unlocks;
  };
  // The first position is recorded; a move along one axis only does not count.
  const Step steps[] = {{100, 100, false}, {100, 150, false}, {150, 100, false}, {101, 101, true}};
  lock::Grace g(5);
  g.Started(0);
  for (const Step& s : steps) EXPECT_EQ(g.Motion(10, s.x, s.y), s.unlocks) << s.x << "," << s.y;
  lock::Grace late(5);
  late.Started(0);
  EXPECT_FALSE(late.Motion(10, 0, 0));
  EXPECT_FALSE(late.Motion(5000, 9, 9));  // over
}

}  // namespace
