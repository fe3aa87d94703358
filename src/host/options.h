#pragma once
// The host program's command line and environment: which window to draw into, and whether to
// show the frame rate.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host {

struct Options {
  unsigned long window = 0;     // 0: the root window
  bool showFps = false;         // --fps: the frame rate over the picture
  std::optional<int32_t> seed;  // --seed N: the light a start at second N of the day picks
  bool help = false;
  bool version = false;
};

// A window id as hosts write it: hexadecimal with 0x, or decimal. False for anything else,
// for 0 and for ids beyond 32 bits.
bool ParseWindowId(const std::string& text, unsigned long& id);

// The window is --window-id ID, else $XSCREENSAVER_WINDOW (`environmentWindow`, null when
// unset), else with --root the root window. Without any of them there is nowhere to draw.
// Every option is also taken with one dash, as xscreensaver writes them (-root, -window-id,
// -fps), and each at most once in either spelling. Returns an empty string, or what is wrong;
// a bad value is quoted by a short prefix only.
std::string ParseOptions(const std::vector<std::string>& args, const char* environmentWindow,
                         Options& out);

extern const char* const kUsage;

}  // namespace host
