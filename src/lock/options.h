#pragma once
// The locker's command line: velmora --lock [--grace SECONDS] [--daemonize] (the start-up takes
// --seed N out before, as for the other modes).
#include <cstdint>
#include <string>
#include <vector>

namespace lock {

struct Options {
  uint32_t graceSeconds = 0;
  bool daemonize = false;
};

// Whether the command line asks for the locker (its first argument is --lock).
bool WantsLock(const std::vector<std::string>& args);
// Reads the arguments after --lock; an empty string, or the problem.
std::string ParseOptions(const std::vector<std::string>& args, Options& options);

inline constexpr uint32_t kMaxGraceSeconds = 86400;

}  // namespace lock
