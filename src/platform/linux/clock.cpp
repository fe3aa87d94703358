/*
 * Reads the kernel's timespec clocks as single nanosecond counts through one shared helper, and
 * splits an absolute deadline back into seconds and nanoseconds for the sleep, which uses the
 * monotonic clock.
 */
#include "platform/linux/clock.h"

#include <ctime>

namespace lnx {
namespace {

uint64_t Read(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

}  // namespace

uint64_t MonotonicNs() {
  return Read(CLOCK_MONOTONIC);
}

uint64_t BoottimeNs() {
  return Read(CLOCK_BOOTTIME);
}

void SleepUntilNs(uint64_t until) {
  const timespec ts{static_cast<time_t>(until / 1000000000u),
                    static_cast<long>(until % 1000000000u)};
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
}

}  // namespace lnx
