/*
 * Turns the host program's arguments and one environment value into an Options, or into a sentence
 * that says what is wrong. Each argument is first brought to its two-dash name, which serves both
 * the check for repeats and the choice of branch. The window is settled only after the loop, so
 * the order of --root and --window-id does not matter. Text from outside enters a message through
 * Quote.
 */
#include "host/options.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string_view>

#include "runtime/intparse.h"
#include "saver/seed.h"

namespace host {

const char* const kUsage =
    "usage: velmora-xss [--window-id ID | --root] [--fps] [--seed N]\n"
    "Draws the Velmora wave into a window that a screen-saver host gives: the window with\n"
    "that id (0x... or decimal), else $XSCREENSAVER_WINDOW, else with --root the root window.\n"
    "--fps shows the frame rate over the picture; --seed N picks the light a start at second N\n"
    "of the day (0 to 86399) would. Each option may be given once, with one dash\n"
    "or two. It ends on SIGTERM, SIGINT or SIGHUP, or when the window is destroyed; SIGUSR1\n"
    "starts the scene afresh.\n";

namespace {

// A value from outside as a message shows it: at most a short prefix, nothing that a terminal
// would take as a control.
std::string Quote(const std::string& text) {
  constexpr size_t kShown = 40;
  std::string q = "'";
  for (size_t i = 0; i < text.size() && i < kShown; ++i) {
    const auto u = static_cast<unsigned char>(text[i]);
    // Tested as unsigned: where char is signed, a byte such as 0xC3 would be negative, fall below
    // 0x20 and turn into '?', spoiling UTF-8 text.
    q += u < 0x20 || u == 0x7F ? '?' : text[i];
  }
  q += text.size() > kShown ? "'..." : "'";
  return q;
}

// The option's name with two dashes, for "-root" and "--root" alike; empty when `a` is none.
std::string Canonical(const std::string& a) {
  for (const char* name : {"--window-id", "--root", "--fps", "--seed", "--help", "--version"}) {
    // name + 1 skips the first dash, so "-root" matches too, and the two-dash name is returned for
    // both.
    if (a == name || a == name + 1) return name;
  }
  if (a == "-h") return "--help";
  return "";
}

}  // namespace

bool ParseWindowId(const std::string& text, unsigned long& id) {
  // "0x1f" is read as "1f" in base 16, giving 31; a bare "0x" is too short to count as
  // hexadecimal. The lower bound of 1 keeps out 0, which Options uses for the root window.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  // X ids have 29 bits; the window handles the platform passes around are 32-bit signed.
  const std::optional<int64_t> v =
      vb::ParseInteger(hex ? std::string_view(text).substr(2) : text, 1, 0x7FFFFFFF, hex ? 16 : 10);
  if (!v) return false;
  id = static_cast<unsigned long>(*v);
  return true;
}

std::string ParseOptions(const std::vector<std::string>& args, const char* environmentWindow,
                         Options& out) {
  out = {};
  bool root = false, haveId = false;
  std::set<std::string> seen;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const std::string name = Canonical(a);
    if (name.empty()) return "unknown option " + Quote(a);
    // Returns at once: later arguments are not read and no window is needed, but a mistake earlier
    // on the line is reported first.
    if (name == "--help") {
      out.help = true;
      return "";
    }
    if (name == "--version") {
      out.version = true;
      return "";
    }
    if (!seen.insert(name).second) return name + " given more than once";
    if (name == "--window-id") {
      if (i + 1 >= args.size()) return a + " needs a window id";
      // The next argument is taken as the value even when it begins with a dash.
      if (!ParseWindowId(args[++i], out.window)) {
        return Quote(args[i]) + " is no window id (0x... or decimal)";
      }
      haveId = true;
    } else if (name == "--seed") {
      if (i + 1 >= args.size()) return a + " needs a second of the day (0 to 86399)";
      out.seed = saver::ParseSeed(args[++i]);
      if (!out.seed) return Quote(args[i]) + " is no second of the day (0 to 86399)";
    } else if (name == "--root") {
      root = true;
    } else {
      out.showFps = true;
    }
  }
  // With an id given, the environment is not even parsed, so a malformed variable cannot spoil the
  // start.
  if (haveId) return "";
  // A variable that is set but empty counts as unset; a malformed one is an error even when --root
  // was given.
  if (environmentWindow && *environmentWindow) {
    if (!ParseWindowId(environmentWindow, out.window)) {
      return "XSCREENSAVER_WINDOW " + Quote(environmentWindow) +
             " is no window id (0x... or decimal)";
    }
    return "";
  }
  if (root) {
    out.window = 0;
    return "";
  }
  return "no window to draw into: give --window-id ID or --root";
}

}  // namespace host
