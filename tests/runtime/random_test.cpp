// The generator seeded from a fixed time of day: every scene a run starts (velmora-xss starts
// one afresh on SIGUSR1) gets the light of a start at that time.
#include "runtime/random.h"

#include <gtest/gtest.h>

#include <array>

namespace {

std::array<float, 3> Light() {
  vb::Randomize(vb::SecondsSinceMidnight());
  return {vb::Rnd(), vb::Rnd(), vb::Rnd()};
}

TEST(Random, AFixedTimeOfDayGivesEverySceneTheSameLight) {
  vb::FixTimeOfDay(7);
  const std::array<float, 3> first = Light();
  for (int i = 0; i < 100; ++i) vb::Rnd();  // what a scene draws in between
  EXPECT_EQ(Light(), first);
  vb::FixTimeOfDay(8);
  EXPECT_NE(Light(), first) << "another second, another light";
  vb::FixTimeOfDay(-1);
}

}  // namespace
