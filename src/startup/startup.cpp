/*
 * Turns the argument text into one of the program's modes and hands control to the callbacks held
 * in g_windows. Main gives way to a running instance first, then tests the mode letters in turn.
 * SetModeWindows and SetSeed fill file-level state, so both must run before Main to have an effect
 * on it.
 */
#include "startup/startup.h"

#include <cctype>
#include <cstring>
#include <utility>

#include "platform/api/calls.h"
#include "platform/toolkit/form.h"
#include "runtime/convert.h"
#include "runtime/numparse.h"
#include "startup/run.h"

namespace Velmora_B2 {

namespace {
ModeWindows g_windows;
std::optional<int32_t> g_seed;
}  // namespace

void SetModeWindows(ModeWindows windows) {
  g_windows = std::move(windows);
}

// "/s" gives "S". The first character is skipped unchecked, and the cast to unsigned char keeps
// toupper defined for bytes above 127.
std::string ModeLetter() {
  const std::string args = vbt::Command();
  if (args.size() < 2) return "";
  return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(args[1]))));
}

std::string HandleText() {
  const std::string args = vbt::Command();
  return args.size() > 3 ? args.substr(3) : "";
}

vb::Bool IsWindowsNT() {
  plat::OsVersionInfoA info;
  std::memset(&info, 0, sizeof info);
  info.dwOSVersionInfoSize = sizeof info;
  const int32_t ok = kernel32::GetVersionExA(&info);
  return vb::ToBool(ok == 1 && info.dwPlatformId == plat::VER_PLATFORM_WIN32_NT);
}

void EnableSystemKeys(vb::Bool enable) {
  // The complement of a 16-bit truth value, widened with its sign: True gives 0, False -1.
  const int32_t param = static_cast<int16_t>(~enable);
  user32::SystemParametersInfoA(plat::SPI_SCREENSAVERRUNNING, param, nullptr, 0);
}

void SetSeed(std::optional<int32_t> seed) {
  g_seed = seed;
}

saver::StartUp SaverStartUp() {
  saver::StartUp start;
  start.mode = ModeLetter();
  start.command = vbt::Command();
  start.isWindowsNT = IsWindowsNT;
  start.enableSystemKeys = EnableSystemKeys;
  start.seed = g_seed;
  return start;
}

saver::StartUp LockStartUp() {
  saver::StartUp start;
  start.seed = g_seed;
  return start;
}

void Main() {
  const bool saverOpen = user32::FindWindowA(nullptr, "Velmora_Main") != 0;
  const plat::Hwnd dialog = user32::FindWindowA(nullptr, "Velmora Setting");
  if (saverOpen || dialog != 0) {
    // Asked for the settings again (from a menu, say): the open dialog comes to the front,
    // or the user could not find it under other windows.
    if (dialog != 0 && ModeLetter() == "C") user32::SetForegroundWindow(dialog);
    vbt::End();
  }

  if (ModeLetter() == "P") {
    const int32_t parent = vb::CLng(vb::Val(HandleText()));
    if (g_windows.previewSetUp) g_windows.previewSetUp(parent);
    // Back to RunMain, whose message loop keeps the preview alive while a form is loaded.
    return;
  }
  if (ModeLetter() == "A") {
    if (IsWindowsNT()) vbt::End();
    const int32_t parent = vb::StrictLong(HandleText());
    mpr::PwdChangePasswordA("SCRSAVE", parent, 0, 0);
    vbt::End();
  }
  if (ModeLetter() == "C") {
    if (g_windows.showSettingsModal) g_windows.showSettingsModal();
    vbt::End();
  }
  // Empty arguments go on to the saver. A lone character has no mode letter but is not empty, so
  // it ends here.
  if (ModeLetter() != "S" && !vbt::Command().empty()) vbt::End();

  saver::StartUp start = SaverStartUp();
  // Only /s hides the cursor; the display count that ShowCursor returns travels on to the saver
  // window.
  if (ModeLetter() == "S") start.cursorCount = user32::ShowCursor(0);
  if (g_windows.loadSaver) g_windows.loadSaver(std::move(start));
}

}  // namespace Velmora_B2
