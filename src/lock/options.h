#pragma once
// The locker's command line: velmora --lock [--grace SECONDS] [--daemonize] [--seed N].
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lock {

struct Options {
  uint32_t graceSeconds = 0;
  bool daemonize = false;
  std::optional<int32_t> seed;  // the light a start at that second of the day picks
};

// Whether the command line asks for the locker (its first argument is --lock).
bool WantsLock(const std::vector<std::string>& args);
// Reads the arguments after --lock; an empty string, or the problem.
std::string ParseOptions(const std::vector<std::string>& args, Options& options);

inline constexpr uint32_t kMaxGraceSeconds = 86400;

}  // namespace lock
