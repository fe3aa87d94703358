// The idle watcher's command line, and the children's arguments it makes of it.
#include "idle/options.h"

#include <gtest/gtest.h>

#include "idle/watcher.h"

namespace {

// A row with a null problem must parse and have its fields compared. Any other row must fail with
// a message containing the given fragment, and its seconds, lock and grace are fillers that
// nothing reads.
TEST(IdleOptions, Table) {
  struct Case {
    std::vector<std::string> args;
    const char* problem;  // what the message says, or null when the line is good
    uint32_t seconds;
    bool lock;
    int grace;  // -1: none given
  } cases[] = {
      {{"--idle", "2"}, nullptr, 2, false, -1},
      {{"--idle", "86400", "--lock"}, nullptr, 86400, true, -1},
      {{"--idle", "600", "--lock", "--grace", "5"}, nullptr, 600, true, 5},
      {{"--idle", "600", "--grace", "0", "--lock"}, nullptr, 600, true, 0},
      {{"--idle"}, "needs the idle time", 0, false, -1},
      {{"--idle", "0"}, "from 1 to 86400", 0, false, -1},
      {{"--idle", "86401"}, "from 1 to 86400", 0, false, -1},
      {{"--idle", "-5"}, "from 1 to 86400", 0, false, -1},
      {{"--idle", "+5"}, "from 1 to 86400", 0, false, -1},
      {{"--idle", " 5"}, "from 1 to 86400", 0, false, -1},
      {{"--idle", "5s"}, "from 1 to 86400", 0, false, -1},
      {{"--idle", "0x10"}, "from 1 to 86400", 0, false, -1},
      {{"--idle", "99999999999999999999"}, "from 1 to 86400", 0, false, -1},
      {{"--idle", ""}, "from 1 to 86400", 0, false, -1},
      {{"--idle", "--lock"}, "from 1 to 86400", 0, false, -1},
      {{"--idle", "5", "--lock", "--lock"}, "more than once", 0, false, -1},
      {{"--idle", "5", "--lock", "--grace"}, "needs a number", 0, false, -1},
      {{"--idle", "5", "--lock", "--grace", "x"}, "from 0 to 86400", 0, false, -1},
      {{"--idle", "5", "--lock", "--grace", "86401"}, "from 0 to 86400", 0, false, -1},
      {{"--idle", "5", "--lock", "--grace", "1", "--grace", "2"}, "more than once", 0, false, -1},
      {{"--idle", "5", "--grace", "3"}, "goes with --lock", 0, false, -1},
      {{"--idle", "5", "/s"}, "unknown argument '/s'", 0, false, -1},
      {{"--idle", "5", "--daemonize"}, "unknown argument", 0, false, -1},
      {{"--idle", "5", "--seed", "7"}, "unknown argument", 0, false, -1},
      {{"--idle", "5", std::string(100, 'x')}, "xxxxxxxxxx...'", 0, false, -1},
      {{"/s", "--idle", "5"}, "not --idle", 0, false, -1},
  };
  for (const auto& c : cases) {
    // Made anew for each row, so a lock or grace set by one row cannot make a later one pass.
    idle::Options o;
    const std::string problem = idle::ParseOptions(c.args, o);
    std::string line;
    // The arguments are joined only to name the row when a check fails, since the loop has no
    // other label for it.
    for (const auto& a : c.args) line += a + " ";
    if (!c.problem) {
      EXPECT_EQ(problem, "") << line;
      EXPECT_EQ(o.seconds, c.seconds) << line;
      EXPECT_EQ(o.lock, c.lock) << line;
      // An absent grace and a grace of 0 are different results: "--grace 0" must give 0, while a
      // line without --grace leaves the optional empty and maps to -1, which no accepted value can
      // equal.
      EXPECT_EQ(o.graceSeconds ? static_cast<int>(*o.graceSeconds) : -1, c.grace) << line;
    } else {
      EXPECT_NE(problem.find(c.problem), std::string::npos) << line << ": " << problem;
      // Checked for each refused row, but the row with 100 x's is the one that tests it: quoted
      // whole, it would leave under 20 characters for the rest of the message.
      EXPECT_LT(problem.size(), 120u) << line;  // a long value is cut in the message
    }
  }
}

TEST(IdleOptions, ChildrenArguments) {
  idle::Options o;
  ASSERT_EQ(idle::ParseOptions({"--idle", "5", "--lock", "--grace", "7"}, o), "");
  using V = std::vector<std::string>;
  // The saver's arguments stay the same even though this line set both --lock and --grace.
  EXPECT_EQ(idle::ChildArguments(idle::kSaver, o), (V{"/s"}));
  EXPECT_EQ(idle::ChildArguments(idle::kLocker, o), (V{"--lock", "--grace", "7"}));
  // Before sleep: at once, no grace; returns when the lock is confirmed.
  EXPECT_EQ(idle::ChildArguments(idle::kLockNow, o), (V{"--lock", "--daemonize"}));
  // The same object is parsed into again on purpose: the grace of 7 from the first line must not
  // survive, or the locker below would still be given "--grace 7".
  ASSERT_EQ(idle::ParseOptions({"--idle", "5", "--lock"}, o), "");
  EXPECT_EQ(idle::ChildArguments(idle::kLocker, o), (V{"--lock"}));
}

}  // namespace
