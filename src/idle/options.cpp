/*
 * Reads the idle watcher's arguments strictly from left to right and stops at the first problem,
 * which it returns as a sentence. Numbers pass through one range-checked reader, and the rule that
 * ties --grace to --lock is checked last, once both could have been seen.
 */
#include "idle/options.h"

#include <charconv>

namespace idle {
namespace {

// Whole seconds from min to max, digits only: no sign, no blank, no unit.
bool Seconds(const std::string& text, uint32_t min, uint32_t max, uint32_t& out) {
  // Ten digits hold any 32-bit value. A longer text is refused even if it is only padded with
  // zeros.
  if (text.empty() || text.size() > 10) return false;
  uint32_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // "60s" stops before its end and "4294967296" overflows, so both are refused; out is written
  // only on success.
  if (ec != std::errc() || end != text.data() + text.size() || v < min || v > max) return false;
  out = v;
  return true;
}

// At most 40 characters of what the user gave, for a message.
std::string Quoted(const std::string& text) {
  return "'" + (text.size() > 40 ? text.substr(0, 40) + "..." : text) + "'";
}

}  // namespace

bool WantsIdle(const std::vector<std::string>& args) {
  return !args.empty() && args[0] == "--idle";
}

std::string ParseOptions(const std::vector<std::string>& args, Options& options) {
  options = Options{};
  if (!WantsIdle(args)) return "the first argument is not --idle";
  if (args.size() < 2) return "--idle needs the idle time in seconds";
  if (!Seconds(args[1], 1, kMaxSeconds, options.seconds))
    return "--idle wants whole seconds from 1 to 86400, not " + Quoted(args[1]);
  for (size_t i = 2; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--lock") {
      if (options.lock) return "--lock given more than once";
      options.lock = true;
    } else if (a == "--grace") {
      // The optional tells "--grace 0" from no --grace at all, so a zero still counts as given.
      if (options.graceSeconds) return "--grace given more than once";
      if (i + 1 >= args.size()) return "--grace needs a number";
      uint32_t n = 0;
      if (!Seconds(args[++i], 0, kMaxSeconds, n))
        return "--grace wants whole seconds from 0 to 86400, not " + Quoted(args[i]);
      options.graceSeconds = n;
    } else {
      return "unknown argument " + Quoted(a);
    }
  }
  // Checked after the loop so that --grace may also stand before --lock.
  if (options.graceSeconds && !options.lock) return "--grace goes with --lock";
  return "";
}

}  // namespace idle
