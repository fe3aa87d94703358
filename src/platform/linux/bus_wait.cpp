/*
 * Turns the absolute deadline sd-bus gives into the relative wait poll takes.
 */
#include "platform/linux/bus_wait.h"

#include <time.h>

#include <cstdint>

namespace lnx {

int BusTimeoutMs(sd_bus* bus) {
  uint64_t usec = 0;
  if (sd_bus_get_timeout(bus, &usec) < 0 || usec == UINT64_MAX) return -1;
  // sd-bus names the moment on CLOCK_MONOTONIC.
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  const uint64_t nowUsec = static_cast<uint64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
  if (usec <= nowUsec) return 0;
  // Rounded up so poll does not wake early: 1 microsecond left gives 1 ms, not 0.
  const uint64_t ms = (usec - nowUsec + 999) / 1000;
  return ms > 60000 ? 60000 : static_cast<int>(ms);
}

}  // namespace lnx
