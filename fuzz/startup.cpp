// The whole start-up dispatch on the headless screen, for any argument text, on both kinds of
// system: it ends with status 0 or 1, and only through the toolkit's End or a reported error.
#include "startup/startup.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/headless/headless.h"
#include "startup/run.h"

namespace {

// Stand-ins for the windows: each mode's window is tested on its own; here only the
// dispatch counts.
void InstallStandIns() {
  Velmora_B2::SetModeWindows({
      [](int32_t) {},
      [](saver::StartUp) {},
      [] {},
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool installed = (InstallStandIns(), true);
  (void)installed;
  const std::string args(reinterpret_cast<const char*>(data), size);
  for (const uint32_t platform : {plat::VER_PLATFORM_WIN32_NT, plat::VER_PLATFORM_WIN32_WINDOWS}) {
    headless::Headless h;
    h.argumentText = args;
    h.platformId = platform;
    h.logging = false;
    plat::Install(&h);
    const int status = Velmora_B2::RunProgram();
    plat::Install(nullptr);
    if (status != 0 && status != 1) std::abort();
  }
  return 0;
}
