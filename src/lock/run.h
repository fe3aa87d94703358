#pragma once
// `velmora --lock`: the locker's processes and their order at the start (see run.cpp), then the
// lock screen until the password unlocks. The backend comes from the program's main, which
// knows which can lock this session.
#include <functional>
#include <memory>
#include <string>

#include "platform/api/backend.h"

namespace lock {

struct LockBackend {
  // Whether this session can be locked at all (checked before anything is started); why not,
  // when it cannot.
  std::function<bool(std::string* why)> available;
  // Connects, once the checker is forked: a backend whose Locking() is its session lock, or
  // null with the reason.
  std::function<std::unique_ptr<plat::Backend>(std::string* why)> open;
};

// The program's exit status; returns only before the lock screen runs (the lock screen ends
// the program itself).
int RunLock(int argc, char** argv, const LockBackend& backend);

}  // namespace lock
