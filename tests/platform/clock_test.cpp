// The Linux backends' one clock: it never goes back, a sleep lasts at least what was asked, and
// a signal ends a sleep early (velmora-xss acts on a restart at once, not at the next frame).
#include "platform/linux/clock.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <csignal>
#include <thread>

namespace {

constexpr uint64_t kMs = 1000000;

TEST(MonotonicClock, NeverGoesBackAndSleepsAtLeastTillAsked) {
  uint64_t last = lnx::MonotonicNs();
  for (int i = 0; i < 1000; ++i) {
    const uint64_t now = lnx::MonotonicNs();
    ASSERT_GE(now, last);
    last = now;
  }
  const uint64_t until = lnx::MonotonicNs() + 5 * kMs;
  lnx::SleepUntilNs(until);
  EXPECT_GE(lnx::MonotonicNs(), until);
  lnx::SleepUntilNs(0);  // long past: returns
}

std::atomic<int> g_signals{0};
void Count(int) {
  ++g_signals;
}

TEST(MonotonicClock, ASignalEndsTheSleepEarly) {
  struct sigaction sa {};
  struct sigaction old {};
  sa.sa_handler = Count;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;  // as velmora-xss asks for its restart signal
  ASSERT_EQ(sigaction(SIGUSR2, &sa, &old), 0);
  const pthread_t sleeper = pthread_self();
  std::atomic<bool> woke{false};
  // Signalled until the sleep is over, so that a signal sent before the sleep began counts.
  std::thread waker([&] {
    while (!woke) {
      pthread_kill(sleeper, SIGUSR2);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  const uint64_t start = lnx::MonotonicNs();
  // A minute: a sleep that a signal does not end fails here after it, not at ctest's limit.
  constexpr uint64_t kMinute = 60 * 1000 * kMs;
  lnx::SleepUntilNs(start + kMinute);
  woke = true;
  waker.join();
  sigaction(SIGUSR2, &old, nullptr);
  EXPECT_GE(g_signals.load(), 1);
  EXPECT_LT(lnx::MonotonicNs() - start, kMinute);
}

}  // namespace
