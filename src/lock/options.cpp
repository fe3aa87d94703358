#include "lock/options.h"

#include <charconv>

namespace lock {
namespace {

bool Number(const std::string& text, uint32_t max, uint32_t& out) {
  if (text.empty() || text.size() > 10) return false;
  uint32_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v > max) return false;
  out = v;
  return true;
}

}  // namespace

bool WantsLock(const std::vector<std::string>& args) {
  return !args.empty() && args[0] == "--lock";
}

std::string ParseOptions(const std::vector<std::string>& args, Options& options) {
  if (!WantsLock(args)) return "the first argument is not --lock";
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--daemonize") {
      options.daemonize = true;
    } else if (a == "--grace") {
      if (i + 1 >= args.size()) return a + " needs a number";
      const std::string& v = args[++i];
      uint32_t n = 0;
      if (!Number(v, kMaxGraceSeconds, n))
        return "--grace wants whole seconds from 0 to 86400, not '" + v + "'";
      options.graceSeconds = n;
    } else {
      return "unknown argument '" + a + "'";
    }
  }
  return "";
}

}  // namespace lock
