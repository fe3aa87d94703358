#include "platform/linux/clock.h"

#include <ctime>

namespace lnx {

uint64_t MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

void SleepUntilNs(uint64_t until) {
  const timespec ts{static_cast<time_t>(until / 1000000000u),
                    static_cast<long>(until % 1000000000u)};
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
}

}  // namespace lnx
