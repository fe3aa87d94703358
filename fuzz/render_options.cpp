// velmora-render's option parser, for any argument list (the input split at NUL bytes): it
// either rejects the list with a UsageError or gives options every command can run with.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

#include "args.h"

namespace {

// Aborts in every build, where an assert would vanish under NDEBUG, so the fuzzer records a broken
// promise as a crash.
void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckSize(int32_t w, int32_t h) {
  Check(w >= 1 && w <= render::kMaxSide && h >= 1 && h <= render::kMaxSide);
}

// Visitor over the parser's result, one overload per command, so a new kind of options without a
// matching overload fails to compile.
struct Valid {
  void operator()(const render::MeshOptions& o) const {
    Check(o.size > 0 && std::isfinite(o.size) && std::isfinite(o.freq) && std::isfinite(o.height));
  }
  void operator()(const render::FramesOptions& o) const {
    CheckSize(o.width, o.height);
    // Bounding last is enough: first is at most last, so both fit an int32_t.
    Check(o.first >= 1 && o.first <= o.last && o.last <= INT32_MAX && !o.out.empty());
    Check(!(o.light && o.seed));
    if (o.seed) Check(*o.seed >= 0 && *o.seed < 86400);
    if (o.light) {
      // Written as two comparisons that must hold, so a NaN fails as well; 0 passes, 1 does not.
      for (const float d : *o.light) Check(d >= 0 && d < 1);
    }
  }
  void operator()(const render::SweepOptions& o) const { Check(o.passes >= 1); }
  void operator()(const render::SceneOptions& o) const { CheckSize(o.width, o.height); }
  void operator()(const render::BenchOptions& o) const {
    CheckSize(o.width, o.height);
    Check(o.passes >= 1);
  }
  void operator()(const render::PreviewOptions& o) const {
    CheckSize(o.width, o.height);
    Check(!o.out.empty());
  }
  void operator()(const render::SettingsOptions& o) const {
    Check(o.frames >= 1 && !o.out.empty());
  }
  void operator()(const render::SettingsStateOptions& o) const { Check(o.frames >= 1); }
  void operator()(const render::PromptOptions& o) const { Check(!o.out.empty()); }
  void operator()(const render::CommandHelp& h) const { Check(!h.text.empty()); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Starts with one empty string, so back() is valid at the first byte: "a", NUL, "b" gives two
  // arguments, empty input gives one empty argument.
  std::vector<std::string> argv(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      argv.emplace_back();
    } else {
      argv.back() += static_cast<char>(data[i]);
    }
  }
  // Only UsageError counts as a rejection; another exception escapes and ends the run as a crash.
  try {
    std::visit(Valid{}, render::ParseCommandLine(argv));
  } catch (const render::UsageError&) {
  }
  return 0;
}
