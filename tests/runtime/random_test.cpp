// The generator started afresh at a chosen second: every scene a run starts at that second
// (velmora-xss starts one afresh on SIGUSR1) gets the light of a program's start there.
#include "runtime/random.h"

#include <gtest/gtest.h>

#include <array>

namespace {

std::array<float, 3> LightAt(double second) {
  vb::ResetRnd();
  vb::Randomize(second);
  return {vb::Rnd(), vb::Rnd(), vb::Rnd()};
}

TEST(Random, AChosenSecondGivesEverySceneTheSameLight) {
  const std::array<float, 3> first = LightAt(7);
  for (int i = 0; i < 100; ++i) vb::Rnd();  // what a scene draws in between
  EXPECT_EQ(LightAt(7), first);
  EXPECT_NE(LightAt(8), first) << "another second, another light";
  // Without the fresh start, what was drawn before counts, as at the time of day.
  vb::Randomize(7);
  EXPECT_NE((std::array<float, 3>{vb::Rnd(), vb::Rnd(), vb::Rnd()}), first);
}

}  // namespace
