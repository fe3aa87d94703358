// velmora: the screen saver on the desktop. The full-screen saver runs natively on a Wayland
// compositor where the session has one (or where a locker hands it a connection for its
// background, in WAYLAND_SOCKET); `velmora --lock` is a Wayland locker of its own; everything
// else (and the saver without Wayland) is an X11 program, through Xwayland in a Wayland session.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/idle_mode.h"
#include "app/lock_mode.h"
#include "app/mode_windows.h"
#include "lock/options.h"
#include "platform/api/descriptors.h"
#include "platform/api/frame_report.h"
#include "platform/linux/end_signals.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/wayland/wayland_backend.h"
#include "saver/seed.h"
#include "startup/run.h"
#include "startup/usage.h"

namespace {

// The arguments start the full-screen saver: none at all, or a second character of s or S
// (how start-up reads its mode letter).
bool FullScreenSaver(int argc, char** argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) text += (i > 1 ? " " : "") + std::string(argv[i]);
  return text.empty() || (text.size() >= 2 && (text[1] == 's' || text[1] == 'S'));
}

[[noreturn]] int Run(plat::Backend& backend) {
  plat::Install(&backend);
  app::InstallModeWindows();
  Velmora_B2::RunToEnd();
}

}  // namespace

int main(int argc, char** argv) {
  plat::OpenMissingStandardDescriptors();
  // Answered without a display: the backends open one as they start.
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (const auto status = Velmora_B2::AnswerInformationRequest(args, stdout)) return *status;
  if (const auto status = app::RunIdleIfAsked(args)) return *status;
  std::optional<int32_t> seed;
  std::string problem = Velmora_B2::TakeSeedOption(args, seed);
  if (problem.empty()) problem = plat::StartFrameReport();
  if (!problem.empty()) {
    std::fprintf(stderr, "velmora: %s\n", problem.c_str());
    return 1;
  }
  if (seed) saver::UseSeed(*seed);
  // What the backends and the start-up read: the command line without the options taken.
  std::vector<char*> rest{argc > 0 ? argv[0] : const_cast<char*>("velmora")};
  for (std::string& a : args) rest.push_back(a.data());
  rest.push_back(nullptr);
  argc = static_cast<int>(rest.size()) - 1;
  argv = rest.data();
  if (lock::WantsLock(args)) return app::RunLock(argc, argv);
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* handed = std::getenv("WAYLAND_SOCKET");
  if (((wayland && *wayland) || (handed && *handed)) && FullScreenSaver(argc, argv)) {
    std::string why;
    if (auto backend = wl::WaylandBackend::Connect(argc, argv, &why)) {
      // A locker's picture ends with status 0 on SIGTERM, as when the locker closes the
      // connection.
      if (backend->role() == wl::Role::kBackground) sys::EndAtOnceOnSignals(0);
      return Run(*backend);
    }
    if (handed && *handed) {
      std::fprintf(stderr, "velmora: %s\n", why.c_str());
      return 1;
    }
    const char* x = std::getenv("DISPLAY");
    if (!x || !*x) {
      std::fprintf(stderr, "velmora: %s, and there is no X display (DISPLAY is not set)\n",
                   why.c_str());
      return 1;
    }
    std::fprintf(stderr, "velmora: %s; showing the saver on the X display '%s'\n", why.c_str(), x);
  }
  sdl::SdlBackend backend(argc, argv);
  return Run(backend);
}
