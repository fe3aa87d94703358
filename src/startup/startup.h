#pragma once
// Start-up: the single-instance guard, the mode dispatch and the small Windows helpers.
#include <cstdint>
#include <functional>
#include <string>

#include "runtime/truth.h"
#include "saver/start_up.h"

namespace Velmora_B2 {

// What each mode opens. The program wires the real windows; tests wire stand-ins.
struct ModeWindows {
  std::function<void(int32_t parent)> previewSetUp;
  // Makes and loads the saver window with what the start-up knows; returns when the window's
  // load handler returns.
  std::function<void(saver::StartUp start)> loadSaver;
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

// What a saver window needs from the start-up, as the program was started: the mode letter,
// the two system calls and the seed (SetSeed, run.h; no cursor count: the full-screen mode's
// Main adds it).
saver::StartUp SaverStartUp();
// What the locker's window gets from the start-up: the seed alone. It is the saver's scene on
// the lock screen, not the start-up's saver: no mode, nothing asked of the system.
saver::StartUp LockStartUp();

}  // namespace Velmora_B2
