// A held key's repeats at the lock screen, as the compositor's rate and delay ask.
#include "platform/wayland/key_repeat.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The times in [from, to] at which a repeat comes, looking every millisecond (a fast loop).
std::vector<uint64_t> RepeatsBetween(wl::KeyRepeat& r, uint64_t from, uint64_t to,
                                     uint32_t want = 14) {
  std::vector<uint64_t> at;
  uint32_t key = 0;
  // Both ends are included. Due uses up the repeat it reports, so a second call on the same r goes
  // on from a later time.
  for (uint64_t t = from; t <= to; ++t) {
    if (r.Due(t, &key)) {
      // EXPECT, since gtest's ASSERT macros return no value and cannot stand in a function that
      // returns a vector.
      EXPECT_EQ(key, want) << "at " << t;
      at.push_back(t);
    }
  }
  return at;
}

TEST(KeyRepeat, FirstAfterTheDelayThenAtTheRate) {
  wl::KeyRepeat r;
  r.Configure(25, 600);
  r.Pressed(14, true, 1000);
  // 25 a second is one every 1000 / 25 = 40 ms, the first at 1000 + 600; after 1680 comes 1720,
  // outside the window.
  EXPECT_EQ(RepeatsBetween(r, 1000, 1700), (std::vector<uint64_t>{1600, 1640, 1680}));
  r.Released(14);
  EXPECT_TRUE(RepeatsBetween(r, 1701, 3000).empty()) << "released: no more";
}

TEST(KeyRepeat, ALatePassGetsOneRepeatNotABurst) {
  wl::KeyRepeat r;
  r.Configure(25, 600);
  r.Pressed(14, true, 0);
  uint32_t key;
  // From 600 to 5000 at 40 ms apart, 111 repeats have fallen due; one is handed out and the next
  // waits until 5040.
  EXPECT_TRUE(r.Due(5000, &key));
  EXPECT_FALSE(r.Due(5000, &key));
  EXPECT_EQ(RepeatsBetween(r, 5001, 5100), (std::vector<uint64_t>{5040, 5080}));
}

TEST(KeyRepeat, WhichKeyIsHeld) {
  struct Case {
    const char* what;
    void (*after)(wl::KeyRepeat&);  // what happens once key 14 is held at 0
    bool repeats;                   // key 14 still repeats at 1000
  } cases[] = {
      {"nothing else", [](wl::KeyRepeat&) {}, true},
      {"another key's release", [](wl::KeyRepeat& r) { r.Released(30); }, true},
      {"a key that does not repeat (a modifier) pressed",
       [](wl::KeyRepeat& r) { r.Pressed(42, false, 10); }, true},
      {"another key that repeats pressed", [](wl::KeyRepeat& r) { r.Pressed(30, true, 10); },
       false},
      {"the focus lost", [](wl::KeyRepeat& r) { r.Stop(); }, false},
      {"the compositor turned repeats off", [](wl::KeyRepeat& r) { r.Configure(0, 600); }, false},
  };
  for (const Case& c : cases) {
    wl::KeyRepeat r;
    r.Configure(25, 600);
    r.Pressed(14, true, 0);
    c.after(r);
    uint32_t key = 0;
    const bool due = r.Due(1000, &key);
    // Key 30, pressed at 10, is itself due from 610, so Due alone would not tell it from key 14.
    EXPECT_EQ(due && key == 14, c.repeats) << c.what;
  }
}

TEST(KeyRepeat, NoneBeforeTheCompositorGivesARateOrForKeysThatDoNotRepeat) {
  wl::KeyRepeat r;
  r.Pressed(14, true, 0);
  EXPECT_TRUE(RepeatsBetween(r, 0, 2000).empty()) << "no rate yet";
  r.Configure(25, 600);
  // Key 14, pressed before there was a rate, was never released: the empty result below also shows
  // that the later rate does not start it.
  r.Pressed(42, false, 0);
  EXPECT_TRUE(RepeatsBetween(r, 0, 2000).empty()) << "a key that does not repeat";
}

}  // namespace
