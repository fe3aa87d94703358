#include "host/options.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace host {

const char* const kUsage =
    "usage: velmora-xss [--window-id ID | --root]\n"
    "Draws the Velmora wave into a window that a screen-saver host gives: the window with\n"
    "that id (0x... or decimal), else $XSCREENSAVER_WINDOW, else with --root the root window.\n"
    "It ends on SIGTERM, SIGINT or SIGHUP, or when the window is destroyed.\n";

bool ParseWindowId(const std::string& text, unsigned long& id) {
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = hex ? text.substr(2) : text;
  if (digits.empty() || digits.size() > 10) return false;
  for (char c : digits) {
    const auto u = static_cast<unsigned char>(c);
    if (hex ? !std::isxdigit(u) : !std::isdigit(u)) return false;
  }
  errno = 0;
  const unsigned long long v = std::strtoull(digits.c_str(), nullptr, hex ? 16 : 10);
  // X ids have 29 bits; the window handles the platform passes around are 32-bit signed.
  if (errno != 0 || v == 0 || v > 0x7FFFFFFFull) return false;
  id = static_cast<unsigned long>(v);
  return true;
}

std::string ParseOptions(const std::vector<std::string>& args, const char* environmentWindow,
                         Options& out) {
  out = {};
  bool root = false, haveId = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--window-id" || a == "-window-id") {
      if (i + 1 >= args.size()) return a + " needs a window id";
      if (!ParseWindowId(args[++i], out.window)) {
        return "'" + args[i] + "' is no window id (0x... or decimal)";
      }
      haveId = true;
    } else if (a == "--root" || a == "-root") {
      root = true;
    } else if (a == "--help" || a == "-h") {
      out.help = true;
      return "";
    } else if (a == "--version") {
      out.version = true;
      return "";
    } else {
      return "unknown option '" + a + "'";
    }
  }
  if (haveId) return "";
  if (environmentWindow && *environmentWindow) {
    if (!ParseWindowId(environmentWindow, out.window)) {
      return std::string("XSCREENSAVER_WINDOW '") + environmentWindow +
             "' is no window id (0x... or decimal)";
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
