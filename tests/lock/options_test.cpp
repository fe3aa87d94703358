// The locker's command line.
#include "lock/options.h"

#include <gtest/gtest.h>

namespace {

TEST(LockOptions, Table) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    // From 0 to 86400 seconds (24 * 3600, one day), both ends allowed; 86401 is refused rather
    // than cut down to the limit.
    uint32_t grace;
    bool daemonize;
  } cases[] = {
      {{"--lock"}, true, 0, false},
      {{"--lock", "--grace", "30", "--daemonize"}, true, 30, true},
      {{"--lock", "--daemonize", "--grace", "0"}, true, 0, true},
      {{"--lock", "--grace", "86400"}, true, 86400, false},
      {{"--lock", "--grace"}, false, 0, false},
      {{"--lock", "--grace", "-1"}, false, 0, false},
      {{"--lock", "--grace", "86401"}, false, 0, false},
      {{"--lock", "--grace", "3x"}, false, 0, false},
      {{"--lock", "--grace", "99999999999999"}, false, 0, false},
      {{"--lock", "/s"}, false, 0, false},
      {{"--lock", "--seed", "7"}, false, 0, false},  // the start-up takes it out before
      {{"/s", "--lock"}, false, 0, false},
  };
  for (const auto& c : cases) {
    // Fresh for each case, so the row with --lock alone also checks the defaults: no grace, no
    // daemon.
    lock::Options o;
    const std::string problem = lock::ParseOptions(c.args, o);
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    // An empty string means the arguments were accepted; otherwise it holds the problem, whose
    // wording is printed but not compared.
    EXPECT_EQ(problem.empty(), c.ok) << line << ": " << problem;
    // After a refusal the options are not looked at, so the last two columns of those rows mean
    // nothing.
    if (!c.ok) continue;
    EXPECT_EQ(o.graceSeconds, c.grace) << line;
    EXPECT_EQ(o.daemonize, c.daemonize) << line;
  }
}

}  // namespace
