#pragma once
// Wires the real windows into the start-up's modes.
namespace app {
void InstallModeWindows();
// Destroys the windows the modes made, while their backend is still there.
void ReleaseModeWindows();
}  // namespace app
