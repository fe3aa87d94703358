#pragma once
// The idle watcher's command line: velmora --idle SECONDS [--lock [--grace SECONDS]].
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace idle {

struct Options {
  uint32_t seconds = 0;  // idle time before the saver (or the locker) starts
  bool lock = false;     // the locker instead of the saver, and a lock before the machine sleeps
  std::optional<uint32_t> graceSeconds;  // handed to the locker started on idle
};

inline constexpr uint32_t kMaxSeconds = 86400;

// Whether the command line asks for the idle watcher (its first argument is --idle).
bool WantsIdle(const std::vector<std::string>& args);
// Reads the whole command line (from --idle on); an empty string, or the problem.
std::string ParseOptions(const std::vector<std::string>& args, Options& options);

inline constexpr const char* kUsage = "Usage: velmora --idle SECONDS [--lock [--grace SECONDS]]";

}  // namespace idle
