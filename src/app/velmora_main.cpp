// velmora: the screen saver on the desktop.
#include "app/mode_windows.h"
#include "platform/api/descriptors.h"
#include "platform/sdl/sdl_backend.h"
#include "startup/run.h"

int main(int argc, char** argv) {
  plat::OpenMissingStandardDescriptors();
  sdl::SdlBackend backend(argc, argv);
  plat::Install(&backend);
  app::InstallModeWindows();
  return backend.Finish(Velmora_B2::RunProgram());
}
