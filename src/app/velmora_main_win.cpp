// Velmora.scr: the screen saver on Windows.
#include <cstdio>
#include <string>

#include "app/mode_windows.h"
#include "platform/api/descriptors.h"
#include "platform/api/frame_report.h"
#include "platform/win32/win32_backend.h"
#include "startup/run.h"

int main() {
  plat::OpenMissingStandardDescriptors();
  // A report or hold that cannot be had ends the program, said on stderr where there is one.
  if (const std::string problem = plat::StartFrameReport(); !problem.empty()) {
    std::fprintf(stderr, "Velmora: %s\n", problem.c_str());
    return 1;
  }
  win32::Win32Backend backend;
  plat::Install(&backend);
  app::InstallModeWindows();
  Velmora_B2::RunToEnd();
}
