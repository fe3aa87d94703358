#pragma once
// Wires the real windows into the start-up's modes.
namespace app {
void InstallModeWindows();
}
