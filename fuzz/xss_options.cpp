// velmora-xss's reading of its command line and of $XSCREENSAVER_WINDOW, for any input: the first
// NUL-separated part is the variable (an empty one: unset), the rest the arguments. Either the
// input is refused with a short message, or it names a window the program can use.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/options.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      parts.emplace_back();
    } else {
      parts.back() += static_cast<char>(data[i]);
    }
  }
  const std::string environment = parts.front();
  const std::vector<std::string> args(parts.begin() + 1, parts.end());
  host::Options o;
  const std::string problem =
      host::ParseOptions(args, environment.empty() ? nullptr : environment.c_str(), o);
  if (!problem.empty()) {
    // One short line, whatever the input held.
    Check(problem.size() < 200);
    for (const char c : problem) Check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
    return 0;
  }
  if (o.help || o.version) return 0;
  Check(o.window <= 0x7FFFFFFFul);
  // Reading the same input again gives the same outcome.
  host::Options again;
  Check(host::ParseOptions(args, environment.empty() ? nullptr : environment.c_str(), again) == "");
  Check(again.window == o.window && again.showFps == o.showFps);
  // Each option at most once: the same list twice over is refused.
  if (!args.empty()) {
    std::vector<std::string> twice = args;
    twice.insert(twice.end(), args.begin(), args.end());
    Check(!host::ParseOptions(twice, nullptr, again).empty());
  }
  return 0;
}
