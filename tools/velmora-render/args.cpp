/*
 * Turns the words of a command line into a checked options value for one command, or throws
 * UsageError with a message that quotes the bad input. ParseCommandLine picks the command, then
 * builds an Args from the remaining words with the option names that command takes. The
 * constructor fills values_ with raw text, and the typed getters convert and range-check an entry
 * only when a command asks for it. Defaults come mostly from the option structs, whose fields are
 * passed in as fallbacks. Output paths are tested against the file system here too, so a bad path
 * is refused during parsing.
 */
#include "args.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "runtime/intparse.h"
#include "runtime/random.h"

namespace render {
namespace {

std::string Quoted(const std::string& s) {
  return "'" + s + "'";
}

// The whole text is one decimal number; from_chars takes no blanks, no "+" and no "0x".
std::optional<double> ReadDouble(const std::string& s) {
  // General format also takes exponents, so "1e3" is 1000.
  double v = 0;
  const char* end = s.data() + s.size();
  const auto [ptr, ec] = std::from_chars(s.data(), end, v, std::chars_format::general);
  // from_chars stops at the first character it cannot use, so "1.5x" is caught by ptr falling
  // short of end. It also reads "inf" and "nan" without an error, which is why the value must be
  // finite as well.
  if (s.empty() || ec != std::errc() || ptr != end || !std::isfinite(v)) return std::nullopt;
  return v;
}

double ParseDouble(const std::string& name, const std::string& s) {
  const std::optional<double> v = ReadDouble(s);
  if (!v) throw UsageError("--" + name + " wants a decimal number, got " + Quoted(s));
  return *v;
}

// s is the part to convert and whole is what the error quotes. They differ for one side of a
// range: in "3-x" the part is "x", but the user sees '3-x'.
int64_t ParseInt(const std::string& name, const std::string& s, int64_t lo, int64_t hi,
                 const std::string& whole) {
  const std::optional<int64_t> v = vb::ParseInteger(s, lo, hi);
  if (!v) {
    throw UsageError("--" + name + " wants an integer from " + std::to_string(lo) + " to " +
                     std::to_string(hi) + ", got " + Quoted(whole));
  }
  return *v;
}

// Asks the system about write permission without opening or changing anything. It serves both
// files and directories.
bool Writable(const std::filesystem::path& p) {
  return access(p.c_str(), W_OK) == 0;
}

}  // namespace

// Reads argv as strict name and value pairs. known holds names without their dashes, and the
// command word must already be gone.
Args::Args(const std::vector<std::string>& argv, const std::vector<std::string>& known) {
  for (size_t i = 0; i < argv.size(); ++i) {
    const std::string& a = argv[i];
    if (a.rfind("--", 0) != 0) throw UsageError("unexpected argument " + Quoted(a));
    const std::string name = a.substr(2);
    if (std::find(known.begin(), known.end(), name) == known.end()) {
      throw UsageError("unknown option " + Quoted(a));
    }
    if (i + 1 >= argv.size()) throw UsageError("option " + Quoted(a) + " needs a value");
    // The word after a name is its value whatever it looks like, even with leading dashes. emplace
    // keeps the first entry and reports false for a repeated name, so a duplicate is an error and
    // not an override.
    if (!values_.emplace(name, argv[++i]).second) {
      throw UsageError("option " + Quoted(a) + " is given more than once");
    }
  }
}

// With an empty fallback, an option left out and one given as an empty string look the same; Has
// tells them apart.
std::string Args::Text(const std::string& name, const std::string& fallback) const {
  auto it = values_.find(name);
  return it == values_.end() ? fallback : it->second;
}

float Args::Single(const std::string& name, float fallback) const {
  if (!Has(name)) return fallback;
  const double v = ParseDouble(name, values_.at(name));
  const float f = static_cast<float>(v);
  // The text is parsed as a double first, so 1e39 passes ParseDouble but is too large for a single
  // and is caught only here.
  if (!std::isfinite(f)) throw UsageError("--" + name + " is out of the single range");
  return f;
}

double Args::Double(const std::string& name, double fallback) const {
  return Has(name) ? ParseDouble(name, values_.at(name)) : fallback;
}

// The bounds are 32-bit themselves, so the narrowing cast cannot lose anything. The fallback is
// returned without a range check.
int32_t Args::Int32(const std::string& name, int32_t fallback, int32_t lo, int32_t hi) const {
  if (!Has(name)) return fallback;
  const std::string& s = values_.at(name);
  return static_cast<int32_t>(ParseInt(name, s, lo, hi, s));
}

// The fallbacks arrive by value, so a caller may pass the same fields as both result and default.
// Both sides are parsed before either is stored: on an error w and h still hold the defaults.
void Args::Size(const std::string& name, int32_t& w, int32_t& h, int32_t fw, int32_t fh) const {
  w = fw;
  h = fh;
  if (!Has(name)) return;
  const std::string& s = values_.at(name);
  // Splits at the first 'x': "640x480" gives 640 and 480. Without an 'x' both sides stay empty and
  // share the error below.
  const size_t x = s.find('x');
  const std::string_view text(s);
  const std::optional<int64_t> a =
      x == std::string::npos ? std::nullopt : vb::ParseInteger(text.substr(0, x), 1, kMaxSide);
  const std::optional<int64_t> b =
      x == std::string::npos ? std::nullopt : vb::ParseInteger(text.substr(x + 1), 1, kMaxSide);
  if (!a || !b) {
    throw UsageError("--" + name + " wants WxH, each side from 1 to " + std::to_string(kMaxSide) +
                     " pixels, got " + Quoted(s));
  }
  w = static_cast<int32_t>(*a);
  h = static_cast<int32_t>(*b);
}

// Takes "A-B" or a single "A": "3-7" gives 3 and 7, "5" gives 5 and 5, and "7-3" is refused. The
// results are 64-bit, yet given values are held to 1 through INT32_MAX.
void Args::Range(const std::string& name, int64_t& a, int64_t& b, int64_t fa, int64_t fb) const {
  a = fa;
  b = fb;
  if (!Has(name)) return;
  const std::string& s = values_.at(name);
  // The first dash is always the separator, so "-5" is read as an empty A and a B of 5, not as a
  // negative number.
  const size_t dash = s.find('-');
  if (dash == std::string::npos) {
    a = b = ParseInt(name, s, 1, INT32_MAX, s);
  } else {
    a = ParseInt(name, s.substr(0, dash), 1, INT32_MAX, s);
    b = ParseInt(name, s.substr(dash + 1), 1, INT32_MAX, s);
  }
  if (b < a) throw UsageError("--" + name + " wants A-B with A <= B, got " + Quoted(s));
}

// The option must be present: at() throws std::out_of_range, not UsageError, when it is missing.
// Callers test Has first.
std::array<float, 3> Args::Draws(const std::string& name) const {
  const std::string& s = values_.at(name);
  std::array<float, 3> draws{};
  size_t pos = 0;
  for (size_t i = 0; i < draws.size(); ++i) {
    const size_t comma = s.find(',', pos);
    const bool last = i + 1 == draws.size();
    // Exactly three parts: a comma after the third is a fourth value.
    if (last != (comma == std::string::npos)) {
      throw UsageError("--" + name + " wants three draws R,G,B, got " + Quoted(s));
    }
    const std::optional<double> v =
        ReadDouble(s.substr(pos, last ? std::string::npos : comma - pos));
    // Checked as the single it becomes: 0.99999999 rounds up to 1.
    const float f = v ? static_cast<float>(*v) : -1.0f;
    // Text that is no number was turned into -1 above, so this one test refuses both it and values
    // outside the range.
    if (!(f >= 0 && f < 1)) {
      throw UsageError("--" + name + " wants three draws R,G,B, each in [0, 1), got " + Quoted(s));
    }
    draws[i] = f;
    // After the third part comma is npos and this wraps to 0, but the loop ends before pos is used
    // again.
    pos = comma + 1;
  }
  return draws;
}

// The directory must already exist; it is not created. The error_code overload makes a failed
// lookup count as "not a directory" instead of throwing a filesystem exception.
std::string Args::OutputDirectory(const std::string& name) const {
  if (!Has(name)) throw UsageError("--" + name + " DIR is required");
  const std::string& dir = values_.at(name);
  std::error_code ec;
  if (dir.empty()) throw UsageError("--" + name + " wants a directory, got ''");
  if (!std::filesystem::is_directory(dir, ec)) {
    throw UsageError("--" + name + ": " + Quoted(dir) + " is not a directory");
  }
  if (!Writable(dir)) throw UsageError("--" + name + ": cannot write into " + Quoted(dir));
  return dir;
}

std::string Args::OutputFile(const std::string& name) const {
  if (!Has(name)) throw UsageError("--" + name + " FILE.png is required");
  const std::string& file = values_.at(name);
  if (file.empty()) throw UsageError("--" + name + " wants a file name, got ''");
  std::error_code ec;
  // One lookup answers both questions below. If it fails, st counts as not existing and the parent
  // directory decides.
  const std::filesystem::file_status st = std::filesystem::status(file, ec);
  if (std::filesystem::is_directory(st)) {
    throw UsageError("--" + name + ": " + Quoted(file) + " is a directory");
  }
  // An existing file needs write permission itself, and its directory is not looked at. A new file
  // needs a writable directory instead.
  if (std::filesystem::exists(st)) {
    if (!Writable(file)) throw UsageError("--" + name + ": cannot write " + Quoted(file));
    return file;
  }
  std::filesystem::path parent = std::filesystem::path(file).parent_path();
  // A bare name such as "a.png" has an empty parent path, which stands for the current directory.
  if (parent.empty()) parent = ".";
  if (!std::filesystem::is_directory(parent, ec) || !Writable(parent)) {
    throw UsageError("--" + name + ": cannot create " + Quoted(file));
  }
  return file;
}

namespace {

MeshOptions Mesh(const Args& args) {
  MeshOptions o;
  o.size = args.Single("size", o.size);
  // Tested after narrowing to a single, so a tiny positive input such as 1e-50, which becomes 0,
  // is refused along with zero and negatives.
  if (!(o.size > 0)) {
    throw UsageError("--size wants a positive number, got " + Quoted(args.Text("size", "")));
  }
  o.frame = args.Int32("frame", o.frame);
  o.freq = args.Single("freq", o.freq);
  o.height = args.Double("height", o.height);
  return o;
}

// light and seed are set only when given, so the struct's own defaults continue to mean that
// neither was chosen.
FramesOptions Frames(const Args& args) {
  FramesOptions o;
  args.Size("size", o.width, o.height, o.width, o.height);
  args.Range("frames", o.first, o.last, o.first, o.last);
  if (args.Has("light") && args.Has("seed")) {
    throw UsageError("--light and --seed exclude each other");
  }
  if (args.Has("light")) o.light = args.Draws("light");
  // A second of the day, as velmora's --seed: nothing outside it has a meaning.
  if (args.Has("seed")) o.seed = args.Int32("seed", 0, 0, vb::kSecondsPerDay - 1);
  o.out = args.OutputDirectory("out");
  return o;
}

// A count of at least 1 when given; the fallback is not checked.
int32_t Count(const Args& args, const std::string& name, int32_t fallback) {
  return args.Int32(name, fallback, 1, INT32_MAX);
}

}  // namespace

// The names must match the comparisons in ParseCommandLine, which does not consult this list.
const std::vector<std::string>& CommandNames() {
  static const std::vector<std::string> names = {"bench",    "frames",         "mesh",
                                                 "preview",  "prompt",         "scene",
                                                 "settings", "settings-state", "sweep"};
  return names;
}

// Empty for a command without a text here, such as prompt, and for an unknown one. The limits and
// defaults in the texts are typed out by hand, so a change to kMaxSide, an option struct or a
// fallback must be repeated here.
std::string CommandUsage(const std::string& command) {
  static const std::map<std::string, std::string> usage = {
      {"mesh",
       "usage: velmora-render mesh [--size S] [--frame N] [--freq F] [--height H]\n"
       "One build of the wave mesh: count=<n> upper=<u>, then every vertex record.\n"
       "  --size S       the mesh's size, a positive decimal number (default 1)\n"
       "  --frame N      the frame number it is built for, an integer (default 0)\n"
       "  --freq F       the wave's frequency, a decimal number (default 1)\n"
       "  --height H     the wave's height, a decimal number (default 0.1)\n"},
      {"frames",
       "usage: velmora-render frames [--size WxH] [--frames A-B] [--light R,G,B | --seed N]\n"
       "                             --out DIR\n"
       "What the screen shows after each pass, as DIR/frame-NNNNNN.png.\n"
       "  --size WxH     the screen, each side 1 to 8192 pixels (default 640x480)\n"
       "  --frames A-B   the passes to write, 1 <= A <= B, or the one pass A (default 1)\n"
       "  --light R,G,B  the light's three random draws, each in [0, 1)\n"
       "  --seed N       the light a start at second N of the day (0 to 86399) picks, as\n"
       "                 velmora --seed N; without --light or --seed, the time of day\n"
       "  --out DIR      an existing directory to write into (required)\n"},
      {"sweep",
       "usage: velmora-render sweep [--passes N]\n"
       "Per pass: pass FrameNo WaveStep WaveHeight WaveFreq.\n"
       "  --passes N     how many passes, 1 or more (default 1)\n"},
      {"scene",
       "usage: velmora-render scene [--size WxH]\n"
       "The scene set-up, one name and value a line.\n"
       "  --size WxH     the screen, each side 1 to 8192 pixels (default 1024x768)\n"},
      {"bench",
       "usage: velmora-render bench [--size WxH] [--passes N] [--idle MS]\n"
       "The mean time of a pass and of its stages beside one memset and memcpy of a frame.\n"
       "  --size WxH     the screen, each side 1 to 8192 pixels (default 1920x1080)\n"
       "  --passes N     how many passes each figure is the mean of, 1 or more (default 300)\n"
       "  --idle MS      a pause before each pass, 0 to 1000 milliseconds (default 0)\n"},
      {"preview",
       "usage: velmora-render preview [--size WxH] --out FILE.png\n"
       "What the preview shows inside a host window of that size.\n"
       "  --size WxH     the host window, each side 1 to 8192 pixels (default 152x112)\n"
       "  --out FILE     the picture to create or replace (required)\n"},
      {"settings",
       "usage: velmora-render settings [--frames K] --out DIR\n"
       "The settings dialog after each of frames 0 to K-1, as DIR/settings-NNNNNN.png.\n"
       "  --frames K     how many frames, 1 or more (default 1)\n"
       "  --out DIR      an existing directory to write into (required)\n"},
      {"settings-state",
       "usage: velmora-render settings-state [--frames K]\n"
       "One JSON object per frame of the dialog's animation.\n"
       "  --frames K     how many frames, 1 or more (default 1)\n"},
  };
  const auto it = usage.find(command);
  return it == usage.end() ? "" : it->second;
}

// argv starts with the command, not the program's name. The type held by the result tells the
// caller which command was asked for.
Options ParseCommandLine(const std::vector<std::string>& argv) {
  if (argv.empty()) throw UsageError("no command");
  const std::string& command = argv[0];
  const std::vector<std::string> rest(argv.begin() + 1, argv.end());
  // Asked for where an option's name stands (not as another option's value: --out --help is a
  // directory of that name), before the options are checked.
  const std::string usage = CommandUsage(command);
  // Names stand at even positions, hence the step of 2. Help wins over mistakes elsewhere: "mesh
  // --bogus 1 --help" returns the usage, since no Args has been built yet.
  for (size_t i = 0; !usage.empty() && i < rest.size(); i += 2) {
    if (rest[i] == "--help" || rest[i] == "-h") return CommandHelp{usage};
  }
  // Each command lists only its own options, so one that belongs to another command is refused as
  // unknown.
  if (command == "mesh") return Mesh(Args(rest, {"size", "frame", "freq", "height"}));
  if (command == "frames") return Frames(Args(rest, {"size", "frames", "light", "seed", "out"}));
  if (command == "sweep") return SweepOptions{Count(Args(rest, {"passes"}), "passes", 1)};
  if (command == "scene") {
    SceneOptions o;
    Args(rest, {"size"}).Size("size", o.width, o.height, o.width, o.height);
    return o;
  }
  if (command == "bench") {
    const Args args(rest, {"size", "passes", "idle"});
    BenchOptions o;
    args.Size("size", o.width, o.height, o.width, o.height);
    o.passes = Count(args, "passes", o.passes);
    // A pause of 0 to 1000, with 0 when the option is absent.
    o.idleMs = args.Int32("idle", 0, 0, 1000);
    return o;
  }
  if (command == "preview") {
    const Args args(rest, {"size", "out"});
    PreviewOptions o;
    args.Size("size", o.width, o.height, o.width, o.height);
    o.out = args.OutputFile("out");
    return o;
  }
  if (command == "settings") {
    const Args args(rest, {"frames", "out"});
    SettingsOptions o;
    o.frames = Count(args, "frames", o.frames);
    o.out = args.OutputDirectory("out");
    return o;
  }
  if (command == "settings-state") {
    return SettingsStateOptions{Count(Args(rest, {"frames"}), "frames", 1)};
  }
  if (command == "prompt") {
    const Args args(rest, {"caps", "layout", "wrong", "out"});
    PromptOptions o;
    // Flags take a value like every other option, since Args reads pairs: 0 or 1, with anything
    // else an error.
    o.capsLock = args.Int32("caps", 0, 0, 1) == 1;
    o.wrong = args.Int32("wrong", 0, 0, 1) == 1;
    o.layout = args.Text("layout", "");
    o.out = args.OutputFile("out");
    return o;
  }
  throw UsageError("unknown command " + Quoted(command));
}

}  // namespace render
