// Velmora.scr: the screen saver on Windows.
#include "app/mode_windows.h"
#include "platform/win32/win32_backend.h"
#include "startup/run.h"

int main() {
  win32::Win32Backend backend;
  plat::Install(&backend);
  app::InstallModeWindows();
  backend.Finish(Velmora_B2::RunProgram());
}
