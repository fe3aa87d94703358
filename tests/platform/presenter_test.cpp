#include "platform/toolkit/presenter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using plat::Rect;

// What each X11 request sends: the rectangles clipped to the image and, where thin ones share a
// band of rows, one per band.
TEST(PresenterBands, ClipsAndGathersThinRectanglesBandByBand) {
  struct Case {
    const char* what;
    std::vector<Rect> in, out;
  } cases[] = {
      {"nothing", {}, {}},
      {"outside the image", {{-10, -10, 0, 5}, {0, 80, 10, 90}, {5, 5, 5, 9}}, {}},
      {"clipped", {{-5, -5, 10, 10}}, {{0, 0, 10, 10}}},
      {"rows of one band", {{5, 0, 9, 1}, {2, 1, 4, 2}, {7, 31, 12, 32}}, {{2, 0, 12, 32}}},
      {"rows of two bands", {{5, 31, 9, 32}, {2, 32, 4, 33}}, {{5, 31, 9, 32}, {2, 32, 4, 33}}},
      {"one inside a band's rectangle joins it",
       {{0, 0, 100, 32}, {3, 5, 4, 6}},
       {{0, 0, 100, 32}}},
      {"one across bands", {{1, 20, 3, 40}, {2, 41, 5, 42}}, {{1, 20, 3, 40}, {2, 41, 5, 42}}},
  };
  for (const Case& c : cases) {
    std::vector<Rect> out{{1, 2, 3, 4}};  // cleared first
    toolkit::Presenter::Bands(c.in, 100, 80, out);
    EXPECT_EQ(out, c.out) << c.what;
  }
}

// A counter in microseconds whose sleeps only move it on.
class FakeClock : public toolkit::Presenter::Clock {
 public:
  uint64_t now = 1'000'000;
  std::vector<uint64_t> slept;  // how long each sleep took
  uint64_t Now() override { return now; }
  uint64_t PerSecond() override { return 1'000'000; }
  void SleepUntil(uint64_t until) override {
    slept.push_back(until > now ? until - now : 0);
    now = std::max(now, until);
  }
};

TEST(Presenter, PacedFramesLeaveTheirWaitToTheNextPause) {
  FakeClock clock;
  toolkit::Presenter p(clock);
  p.SetRefreshRate(50);  // 20 ms
  int shown = 0;
  p.Present(true, [&] { ++shown; });
  EXPECT_TRUE(clock.slept.empty()) << "the first frame is due at once";
  clock.now += 5'000;
  p.Sleep(2);  // nothing of the first frame's is left to wait: the pause is its own
  ASSERT_EQ(clock.slept.size(), 1u);
  EXPECT_EQ(clock.slept[0], 2'000u);
  p.Present(true, [&] { ++shown; });  // due 20 ms after the first: noted, not slept
  EXPECT_EQ(clock.slept.size(), 1u) << "a paced frame leaves its wait to the next pause";
  clock.now += 1'000;
  p.Present(true, [&] { ++shown; });  // no pause between: this frame sleeps the last one's wait
  ASSERT_EQ(clock.slept.size(), 2u);
  EXPECT_EQ(clock.slept[1], 12'000u);
  p.Sleep(30);  // a pause longer than the frame's wait sleeps its own length
  EXPECT_EQ(clock.slept.back(), 30'000u);
  p.Present(false, [&] { ++shown; });
  EXPECT_EQ(clock.slept.size(), 3u) << "an unpaced frame never waits";
  EXPECT_EQ(shown, 4);
}

}  // namespace
