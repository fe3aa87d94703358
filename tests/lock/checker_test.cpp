// The password check in its child process, with a fake check injected: verdicts, texts, the
// empty password, children that die, hang or stop, and giving a check up.
#include "lock/checker.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace {

using Result = lock::Checker::Result;
using Kind = lock::Verdict::Kind;

// The next thing the check says, waiting up to 10 s for it (the clock stays at nowMs).
Result Await(lock::Checker& c, uint64_t nowMs = 0) {
  for (int i = 0; i < 1000; ++i) {
    const Result r = c.Poll(nowMs);
    if (r != Result::kNone) return r;
    pollfd p{c.Fd(), POLLIN, 0};
    poll(&p, 1, 10);
  }
  return Result::kNone;
}

void Type(lock::Password& p, const std::string& s) {
  ASSERT_TRUE(p.Append(s.data(), s.size()));
}

lock::Verdict Is(const char* pw, const char* right) {
  return {std::strcmp(pw, right) == 0 ? Kind::kRight : Kind::kWrong, ""};
}

// Whether pid is gone or a zombie (killed, not yet reaped).
bool Ended(pid_t pid) {
  const std::string status = "/proc/" + std::to_string(pid) + "/stat";
  for (int i = 0; i < 500; ++i) {
    FILE* f = std::fopen(status.c_str(), "r");
    if (!f) return true;
    char state = 0;
    const int got = std::fscanf(f, "%*d %*s %c", &state);
    std::fclose(f);
    if (got == 1 && (state == 'Z' || state == 'X')) return true;
    usleep(10000);
  }
  return false;
}

// Waits until a child that is ours has died (its socket's other end closes), without reaping.
void AwaitDeath(lock::Checker& c) {
  pollfd p{c.Fd(), POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 10000), 1);
  ASSERT_TRUE(p.revents & POLLHUP);
}

TEST(Checker, AnswersEachPasswordAndClearsTheCallersCopy) {
  lock::Checker c([](const char* pw, const lock::Say&) { return Is(pw, "s\xC3\xA9same"); });
  ASSERT_TRUE(c.Start());
  lock::Password p;
  Type(p, "wrong");
  ASSERT_TRUE(c.Submit(p, 0));
  EXPECT_TRUE(p.Empty());
  EXPECT_TRUE(c.Busy());
  EXPECT_EQ(Await(c), Result::kWrong);
  Type(p, "s\xC3\xA9same");
  ASSERT_TRUE(c.Submit(p, 0));
  EXPECT_EQ(Await(c), Result::kRight);
  EXPECT_FALSE(c.Busy());
}

// Each verdict of the check's comes back as itself, with its reason; only kRight is a success.
TEST(Checker, EachVerdictArrivesWithItsReason) {
  const struct {
    Kind kind;
    const char* detail;
    Result result;
  } cases[] = {
      {Kind::kRight, "", Result::kRight},
      {Kind::kWrong, "Authentication failure", Result::kWrong},
      {Kind::kUnanswered, "\"Code: \"", Result::kUnanswered},
      {Kind::kUnavailable, "/etc/pam.d/velmora: Module is unknown", Result::kUnavailable},
  };
  for (const auto& k : cases) {
    lock::Checker c([&k](const char*, const lock::Say&) {
      return lock::Verdict{k.kind, k.detail};
    });
    lock::Password p;
    Type(p, "x");
    ASSERT_TRUE(c.Submit(p, 0));
    EXPECT_EQ(Await(c), k.result) << k.detail;
    EXPECT_EQ(c.Text(), k.detail);
    EXPECT_FALSE(c.Busy());
  }
}

// The check's texts come while it runs, in order, before its verdict; a long one is cut.
TEST(Checker, TextsArriveWhileTheCheckRuns) {
  lock::Checker c([](const char*, const lock::Say& say) {
    say(false, "Touch the key");
    say(true, "The account is locked");
    say(false, std::string(5000, 'x'));
    return lock::Verdict{Kind::kWrong, ""};
  });
  lock::Password p;
  Type(p, "x");
  ASSERT_TRUE(c.Submit(p, 0));
  ASSERT_EQ(Await(c), Result::kMessage);
  EXPECT_EQ(c.Text(), "Touch the key");
  EXPECT_FALSE(c.TextIsError());
  ASSERT_EQ(Await(c), Result::kMessage);
  EXPECT_EQ(c.Text(), "The account is locked");
  EXPECT_TRUE(c.TextIsError());
  ASSERT_EQ(Await(c), Result::kMessage);
  EXPECT_EQ(c.Text(), std::string(lock::Checker::kTextMax, 'x'));
  EXPECT_TRUE(c.Busy());
  EXPECT_EQ(Await(c), Result::kWrong);
}

TEST(Checker, OneCheckAtATime) {
  lock::Checker c([](const char*, const lock::Say&) {
    usleep(300000);
    return lock::Verdict{Kind::kRight, ""};
  });
  ASSERT_TRUE(c.Start());
  lock::Password p;
  Type(p, "a");
  ASSERT_TRUE(c.Submit(p, 0));
  EXPECT_EQ(c.Poll(0), Result::kNone);  // the caller never waits
  Type(p, "b");
  EXPECT_FALSE(c.Submit(p, 0));
  EXPECT_TRUE(p.Empty());
  EXPECT_EQ(Await(c), Result::kRight);
}

// The empty password is a password like any other (PAM may let an account in without one),
// not the end of the socket; checked once, not again on the next Enter.
TEST(Checker, TheEmptyPasswordIsCheckedOnce) {
  lock::Checker c([](const char* pw, const lock::Say&) { return Is(pw, ""); });
  ASSERT_TRUE(c.Start());
  lock::Password p;
  EXPECT_FALSE(c.RepeatsEmpty(p));
  ASSERT_TRUE(c.Submit(p, 0));
  EXPECT_EQ(Await(c), Result::kRight);
  EXPECT_TRUE(c.RepeatsEmpty(p));
  Type(p, "x");
  EXPECT_FALSE(c.RepeatsEmpty(p));
  ASSERT_TRUE(c.Submit(p, 0));
  EXPECT_EQ(Await(c), Result::kWrong);
  EXPECT_FALSE(c.RepeatsEmpty(p));  // something was checked since
  ASSERT_TRUE(c.Submit(p, 0));
  EXPECT_EQ(Await(c), Result::kRight);
}

TEST(Checker, TheLongestPasswordArrivesWhole) {
  lock::Checker c([](const char* pw, const lock::Say&) {
    return lock::Verdict{std::strlen(pw) == lock::Password::kCapacity ? Kind::kRight : Kind::kWrong,
                         ""};
  });
  ASSERT_TRUE(c.Start());
  lock::Password p;
  Type(p, std::string(lock::Password::kCapacity, 'z'));
  ASSERT_TRUE(c.Submit(p, 0));
  EXPECT_EQ(Await(c), Result::kRight);
}

// A child gone while it waited (killed, crashed, ended) costs no attempt: the password goes to
// a new child, and so does one sent to a child that died before it took it.
TEST(Checker, NoAttemptIsLostToAChildThatWentBeforeTakingIt) {
  const struct {
    const char* what;
    int signal;
    bool stoppedFirst;  // the password waits in the socket of a stopped child, then it dies
  } cases[] = {
      {"killed while it waited", SIGKILL, false},
      {"ended while it waited", SIGTERM, false},
      {"killed with the password unread", SIGKILL, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    lock::Checker c([](const char* pw, const lock::Say&) { return Is(pw, "right"); });
    ASSERT_TRUE(c.Start());
    const pid_t first = c.Child();
    lock::Password p;
    if (k.stoppedFirst) {
      kill(first, SIGSTOP);
      Type(p, "right");
      ASSERT_TRUE(c.Submit(p, 0));
      kill(first, k.signal);
    } else {
      kill(first, k.signal);
      AwaitDeath(c);
      Type(p, "right");
      ASSERT_TRUE(c.Submit(p, 0));
    }
    EXPECT_EQ(Await(c), Result::kRight);
    EXPECT_NE(c.Child(), first);
  }
}

// A child that dies during the check (it took the password) is no success; another is waiting
// for the next attempt at once.
TEST(Checker, AChildThatDiesDuringTheCheckIsNoSuccessAndIsMadeAgain) {
  const struct {
    const char* what;
    bool killed;  // else it crashes
  } cases[] = {{"crashes", false}, {"is killed", true}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    lock::Checker c([](const char* pw, const lock::Say& say) {
      if (std::strcmp(pw, "crash") == 0) std::abort();
      if (std::strcmp(pw, "wait") == 0) {
        say(false, "waiting");
        pause();
      }
      return Is(pw, "right");
    });
    ASSERT_TRUE(c.Start());
    const pid_t first = c.Child();
    lock::Password p;
    Type(p, k.killed ? "wait" : "crash");
    ASSERT_TRUE(c.Submit(p, 0));
    if (k.killed) {
      ASSERT_EQ(Await(c), Result::kMessage);  // it has taken the password
      kill(first, SIGKILL);
    }
    EXPECT_EQ(Await(c), Result::kBroken);
    EXPECT_FALSE(c.Busy());
    EXPECT_GT(c.Child(), 0);
    EXPECT_NE(c.Child(), first);
    Type(p, "right");
    ASSERT_TRUE(c.Submit(p, 0));
    EXPECT_EQ(Await(c), Result::kRight);
  }
}

// A check that never answers (a module that hangs, a stopped child, one that talks on and on)
// is given up by Escape at once, or by itself after kGiveUpMs: its child is ended, a new one
// waits, and the next attempt is checked. The empty password may be checked again after it.
TEST(Checker, AHungCheckIsGivenUpAndTheNextOneIsChecked) {
  enum class Hang { kInTheCheck, kStopped, kTalking };
  enum class End { kEscape, kTime };
  const struct {
    const char* what;
    Hang hang;
    End end;
  } cases[] = {
      {"a hanging check, Escape", Hang::kInTheCheck, End::kEscape},
      {"a hanging check, in time", Hang::kInTheCheck, End::kTime},
      {"a stopped child, Escape", Hang::kStopped, End::kEscape},
      {"a stopped child, in time", Hang::kStopped, End::kTime},
      {"a check that talks on, in time", Hang::kTalking, End::kTime},
  };
  constexpr uint64_t kStart = 1000;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    lock::Checker c([](const char* pw, const lock::Say& say) {
      if (std::strcmp(pw, "talk") == 0) {
        for (;;) say(false, "still here");
      }
      if (std::strcmp(pw, "right") != 0 && std::strcmp(pw, "") != 0) pause();
      return Is(pw, "right");
    });
    ASSERT_TRUE(c.Start());
    const pid_t first = c.Child();
    lock::Password p;
    if (k.hang == Hang::kStopped) kill(first, SIGSTOP);
    Type(p, k.hang == Hang::kTalking ? "talk" : k.hang == Hang::kStopped ? "right" : "hang");
    ASSERT_TRUE(c.Submit(p, kStart));
    usleep(100000);
    // Not before its time.
    for (int i = 0; i < 100; ++i) {
      const Result r = c.Poll(kStart + lock::Checker::kGiveUpMs - 1);
      EXPECT_TRUE(r == Result::kNone || r == Result::kMessage);
      if (r == Result::kNone) break;
    }
    EXPECT_TRUE(c.Busy());
    if (k.end == End::kEscape) {
      EXPECT_TRUE(c.GiveUp());
    } else {
      EXPECT_EQ(c.Poll(kStart + lock::Checker::kGiveUpMs), Result::kGivenUp);
    }
    EXPECT_FALSE(c.Busy());
    EXPECT_FALSE(c.GiveUp());  // nothing runs now
    EXPECT_TRUE(Ended(first));
    EXPECT_GT(c.Child(), 0);
    EXPECT_NE(c.Child(), first);
    Type(p, "right");
    ASSERT_TRUE(c.Submit(p, kStart + 2 * lock::Checker::kGiveUpMs));
    EXPECT_EQ(Await(c, kStart + 2 * lock::Checker::kGiveUpMs), Result::kRight);
  }
  // An empty password given up may be checked again: it got no answer.
  lock::Checker c([](const char*, const lock::Say&) {
    pause();
    return lock::Verdict{};
  });
  lock::Password p;
  ASSERT_TRUE(c.Submit(p, 0));
  EXPECT_TRUE(c.RepeatsEmpty(p));
  EXPECT_TRUE(c.GiveUp());
  EXPECT_FALSE(c.RepeatsEmpty(p));
}

// The child holds nothing of the caller's but its socket and the standard descriptors, a child
// made again later included.
TEST(Checker, TheChildKeepsOnlyItsSocket) {
  int extra[2];
  ASSERT_EQ(pipe(extra), 0);  // what the locker holds: its connection, say
  lock::Checker c([](const char*, const lock::Say&) {
    pause();
    return lock::Verdict{};
  });
  ASSERT_TRUE(c.Start());
  auto descriptors = [](pid_t pid) {
    std::set<std::string> fds;
    const std::string dir = "/proc/" + std::to_string(pid) + "/fd";
    for (int i = 0; i < 200 && fds.empty(); ++i) {
      // Until the child has closed what it inherited.
      std::set<std::string> now;
      if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
          if (e->d_name[0] != '.') now.insert(e->d_name);
        }
        closedir(d);
      }
      if (now.size() <= 4) fds = now;
      usleep(10000);
    }
    return fds;
  };
  EXPECT_EQ(descriptors(c.Child()), (std::set<std::string>{"0", "1", "2", "3"}));
  lock::Password p;
  Type(p, "x");
  ASSERT_TRUE(c.Submit(p, 0));
  ASSERT_TRUE(c.GiveUp());
  EXPECT_EQ(descriptors(c.Child()), (std::set<std::string>{"0", "1", "2", "3"}));
  close(extra[0]);
  close(extra[1]);
}

}  // namespace
