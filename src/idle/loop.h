#pragma once
// The idle watcher's loop: waits, taking no processor, on the idle source, the system's sleep
// signal, the children and the signals that end it, and hands each event to the watcher.
#include "idle/watcher.h"
#include "platform/api/idle.h"

namespace idle {

// Runs until SIGTERM, SIGINT or SIGHUP (status 0) or until the session is gone (a message,
// status 1). Those signals must be blocked in the calling thread (BlockEndSignals) before any
// child is started; the children get them unblocked.
int RunLoop(Watcher& watcher, plat::IdleSource& source, plat::ChildRunner& runner,
            plat::SleepWatch* sleep);

// Blocks SIGTERM, SIGINT and SIGHUP, so that the loop takes them in turn.
void BlockEndSignals();

}  // namespace idle
