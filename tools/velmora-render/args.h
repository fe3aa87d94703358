#pragma once
// Command-line parsing for the subcommands: "--name value" pairs read strictly into each
// command's options, before any work starts; a bad one is a UsageError (exit status 2).
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace render {

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The largest picture side the tool draws: more than any real display has, and small enough
// that every buffer of a run can be allocated.
constexpr int32_t kMaxSide = 8192;

class Args {
 public:
  // Each known option at most once; every name must be known.
  Args(const std::vector<std::string>& argv, const std::vector<std::string>& known);
  bool Has(const std::string& name) const { return values_.count(name) != 0; }
  std::string Text(const std::string& name, const std::string& fallback) const;
  // Decimal numbers only: no blanks, no "+", no hexadecimal, nothing after the number.
  float Single(const std::string& name, float fallback) const;
  double Double(const std::string& name, double fallback) const;
  int32_t Int32(const std::string& name, int32_t fallback, int32_t lo = INT32_MIN,
                int32_t hi = INT32_MAX) const;
  // "WxH", each side from 1 to kMaxSide.
  void Size(const std::string& name, int32_t& w, int32_t& h, int32_t fw, int32_t fh) const;
  // "A-B" or "A", 1 <= A <= B.
  void Range(const std::string& name, int64_t& a, int64_t& b, int64_t fa, int64_t fb) const;
  // Three comma-separated draws, each in [0, 1).
  std::array<float, 3> Draws(const std::string& name) const;
  // An existing directory the tool may create files in.
  std::string OutputDirectory(const std::string& name) const;
  // A file the tool may create or replace.
  std::string OutputFile(const std::string& name) const;

 private:
  std::map<std::string, std::string> values_;
};

struct MeshOptions {
  float size = 1.0f;
  int32_t frame = 0;
  float freq = 1.0f;
  double height = 0.1;
};
struct FramesOptions {
  int32_t width = 640, height = 480;
  int64_t first = 1, last = 1;
  std::optional<std::array<float, 3>> light;
  std::optional<int32_t> seed;
  std::string out;
};
struct SweepOptions {
  int32_t passes = 1;
};
struct SceneOptions {
  int32_t width = 1024, height = 768;
};
struct BenchOptions {
  int32_t width = 1920, height = 1080;
  int32_t passes = 300;
  int32_t idleMs = 0;  // a pause before each pass, as the saver idles between frames
};
struct PreviewOptions {
  int32_t width = 152, height = 112;
  std::string out;
};
struct SettingsOptions {
  int32_t frames = 1;
  std::string out;
};
struct SettingsStateOptions {
  int32_t frames = 1;
};
struct PromptOptions {
  bool capsLock = false;
  bool wrong = false;  // after a check that failed ("Wrong password")
  std::string layout;
  std::string out;
};

// `COMMAND --help` (or -h) where an option's name may stand: that command's usage, on stdout.
struct CommandHelp {
  std::string text;
};

using Options =
    std::variant<MeshOptions, FramesOptions, SweepOptions, SceneOptions, BenchOptions,
                 PreviewOptions, SettingsOptions, SettingsStateOptions, PromptOptions, CommandHelp>;

// The command names, in the order the usage lists them.
const std::vector<std::string>& CommandNames();
// A command's usage: its synopsis, what it writes, and each option with its range and default.
// Empty for a name that is no command.
std::string CommandUsage(const std::string& command);

// argv[0] is the command, the rest its options. Reads and checks everything the command will
// use (numbers, ranges, that --out can be written), so that no error is found after work began.
Options ParseCommandLine(const std::vector<std::string>& argv);

}  // namespace render
