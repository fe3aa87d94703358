#pragma once
// `velmora --idle SECONDS [--lock [--grace S]]`: a program of its own for the session's
// autostart, which starts the saver (or the locker) when the session has been idle that long.
#include <optional>
#include <string>
#include <vector>

namespace app {

// The exit status when the arguments (without the program's name) ask for the idle watcher;
// nothing when they do not.
std::optional<int> RunIdleIfAsked(const std::vector<std::string>& args);

}  // namespace app
