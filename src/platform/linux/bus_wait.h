#pragma once
// How long a loop that polls an sd-bus connection's descriptor may wait before the bus has
// something to do (a method call's time-out, say), as poll takes it.
#include <systemd/sd-bus.h>

namespace lnx {

// Milliseconds until the bus wants a turn (0: now), at most a minute; -1 when it wants none.
int BusTimeoutMs(sd_bus* bus);

}  // namespace lnx
