#include "startup/run.h"

#include <cstddef>
#include <cstdlib>
#include <new>

#include "platform/toolkit/form.h"
#include "runtime/error.h"
#include "startup/startup.h"

namespace Velmora_B2 {
namespace {

// Room held back for reporting memory refused: a large screen's frames can take all but a few
// megabytes of what a limit allows, and the box then needs fonts and a window. The block is
// never touched, so it costs address space, not memory (Windows would charge it as committed
// memory, and its box needs no fonts of ours). Kept where the compiler cannot drop it.
#ifndef _WIN32
constexpr std::size_t kReserveBytes = std::size_t{32} << 20;
char* volatile g_reserve = nullptr;

void HoldReserve() {
  if (!g_reserve) g_reserve = new (std::nothrow) char[kReserveBytes];
}
void ReleaseReserve() {
  delete[] g_reserve;
  g_reserve = nullptr;
}
#else
void HoldReserve() {}
void ReleaseReserve() {}
#endif

// Main and the loop; the status of a failure that reached the top, reported. An End passes.
int RunMain() {
  HoldReserve();
  try {
    Main();
    vbt::RunUntil([] { return vbt::LoadedFormCount() == 0; });
    return 0;
  } catch (const vb::Error& e) {
    ReleaseReserve();  // the error may be memory refused, raised by the program
    plat::Current().ReportUnhandledError(e);
    return 1;
  } catch (const std::bad_alloc&) {
    // Memory refused (a screen too large for what we may have) is reported like any error.
    ReleaseReserve();
    plat::Current().ReportUnhandledError(
        vb::Error(vb::kOutOfMemory, vb::DefaultMessage(vb::kOutOfMemory)));
    return 1;
  }
}

}  // namespace

int RunProgram() {
  try {
    return RunMain();
  } catch (const plat::ProgramEnded& e) {
    return e.status;
  }
}

void RunToEnd() {
  plat::Current().EndProgram(RunMain());
  std::abort();  // a backend's EndProgram never returns
}

}  // namespace Velmora_B2
