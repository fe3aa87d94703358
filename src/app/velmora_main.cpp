// velmora: the screen saver on the desktop.
#include <string>
#include <vector>

#include "app/mode_windows.h"
#include "platform/api/descriptors.h"
#include "platform/sdl/sdl_backend.h"
#include "startup/run.h"
#include "startup/usage.h"

int main(int argc, char** argv) {
  plat::OpenMissingStandardDescriptors();
  // Answered without a display: the backend opens one as it starts.
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (const auto status = Velmora_B2::AnswerInformationRequest(args, stdout)) return *status;
  sdl::SdlBackend backend(argc, argv);
  plat::Install(&backend);
  app::InstallModeWindows();
  return backend.Finish(Velmora_B2::RunProgram());
}
