#include "lock/options.h"

#include <cstdint>
#include <optional>

#include "runtime/intparse.h"

namespace lock {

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
      const std::optional<int64_t> n = vb::ParseInteger(v, 0, kMaxGraceSeconds);
      if (!n) return "--grace wants whole seconds from 0 to 86400, not '" + v + "'";
      options.graceSeconds = static_cast<uint32_t>(*n);
    } else {
      return "unknown argument '" + a + "'";
    }
  }
  return "";
}

}  // namespace lock
