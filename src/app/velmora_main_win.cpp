// Velmora.scr: the screen saver on Windows.
#include "app/mode_windows.h"
#include "platform/api/descriptors.h"
#include "platform/win32/win32_backend.h"
#include "startup/run.h"

int main() {
  plat::OpenMissingStandardDescriptors();
  win32::Win32Backend backend;
  plat::Install(&backend);
  app::InstallModeWindows();
  Velmora_B2::RunToEnd();
}
