#pragma once
// What a saver window needs to know from the program's start-up, handed to it when it is made:
// the saver depends on no start-up code, the start-up fills this in (Velmora_B2::Main).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "runtime/truth.h"

namespace saver {

struct StartUp {
  // The mode letter the program was started with: "S" for the full-screen saver, empty when it
  // was started without arguments.
  std::string mode;
  // The program's argument text as it was started (the system's command line without the
  // program's name); empty without arguments.
  std::string command;
  // Asks the system whether it is of the NT kind, each time it is called; without it the window
  // takes the system as NT and asks nothing.
  std::function<vb::Bool()> isWindowsNT;
  // Lets the system's keys work again (or not) as the full-screen mode ends; without it nothing.
  std::function<void(vb::Bool enable)> enableSystemKeys;
  // What the start-up's ShowCursor returned before the window was made; empty if it made none.
  std::optional<int32_t> cursorCount;
  // The second of the day whose light every scene of the window takes, as a program started at
  // that second would pick it (--seed, 0 to 86399); empty: the time of day as each scene starts.
  std::optional<int32_t> seed;
};

}  // namespace saver
