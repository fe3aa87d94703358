#pragma once
// Start-up: the single-instance guard, the mode dispatch and the small Windows helpers.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "runtime/truth.h"

namespace Velmora_B2 {

// The cursor display count the last ShowCursor of the full-screen mode returned; empty until set.
// It lives in the scene state (saver/scene_state.h).
extern std::optional<int32_t>& CursorCount;

// What each mode opens. The program wires the real windows; tests wire stand-ins.
struct ModeWindows {
  std::function<void(int32_t parent)> previewSetUp;
  std::function<void()> loadSaver;  // returns when the saver's load handler returns
  std::function<void()> showSettingsModal;
};
void SetModeWindows(ModeWindows windows);

void Main();
vb::Bool IsWindowsNT();
void EnableSystemKeys(vb::Bool enable);

// The second character of the argument text in upper case, or empty.
std::string ModeLetter();
// The argument text from its fourth character on.
std::string HandleText();

}  // namespace Velmora_B2
