#pragma once
// The one monotonic clock of the Linux backends (CLOCK_MONOTONIC, in nanoseconds): frame
// pacing, frame callbacks and the toolkit's timers all read it, so their times compare. It
// stands still while the machine sleeps; what must count that time (the locker's grace period)
// reads the boot clock instead.
#include <cstdint>

namespace lnx {

uint64_t MonotonicNs();
// Time since boot, the time the machine slept included (CLOCK_BOOTTIME, in nanoseconds).
uint64_t BoottimeNs();
// Sleeps until the clock reads `until` (at once when that has passed); a signal ends the sleep
// early, so that the program can act on it at once.
void SleepUntilNs(uint64_t until);

}  // namespace lnx
