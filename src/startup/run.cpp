#include "startup/run.h"

#include <new>

#include "platform/toolkit/form.h"
#include "runtime/error.h"
#include "startup/startup.h"

namespace Velmora_B2 {

int RunProgram() {
  try {
    Main();
    vbt::RunUntil([] { return vbt::LoadedFormCount() == 0; });
    return 0;
  } catch (const plat::ProgramEnded& e) {
    return e.status;
  } catch (const vb::Error& e) {
    plat::Current().ReportUnhandledError(e);
    return 1;
  } catch (const std::bad_alloc&) {
    // Memory refused (a screen too large for what we may have) is reported like any error.
    plat::Current().ReportUnhandledError(
        vb::Error(vb::kOutOfMemory, vb::DefaultMessage(vb::kOutOfMemory)));
    return 1;
  }
}

}  // namespace Velmora_B2
