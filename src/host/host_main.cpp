// velmora-xss: the saver drawn into a screen-saver host's window (xscreensaver, xsecurelock),
// or the root window.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "host/frame_rate.h"
#include "host/host_window.h"
#include "host/options.h"
#include "platform/api/frame_report.h"
#include "platform/linux/end_signals.h"
#include "platform/x11/foreign_backend.h"
#include "velmora_version.h"

namespace {

volatile std::sig_atomic_t g_restart = 0;

void OnRestart(int) {
  g_restart = 1;
}

void CatchSignals() {
  // SIGTERM, SIGINT and SIGHUP end the program from the handler, even while it waits for a
  // server that another client holds: hosts expect a saver to go at once.
  sys::EndAtOnceOnSignals(0);
  // xsecurelock asks for a fresh start with SIGUSR1 (XSECURELOCK_SAVER_RESET_ON_AUTH_CLOSE).
  // SA_RESTART: a wait it cuts short is resumed; the next pass starts afresh.
  struct sigaction sa {};
  sa.sa_handler = OnRestart;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGUSR1, &sa, nullptr);
  // A server that goes away is reported by Xlib's I/O error handler, not by a silent SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
}

class Events : public host::HostEvents {
 public:
  explicit Events(x11::ForeignBackend& b) : backend_(b) {}
  bool ShouldStop() override { return backend_.Gone(); }
  bool TakeResize() override { return backend_.TakeResize(); }
  bool TakeRestart() override {
    if (!g_restart) return false;
    g_restart = 0;
    return true;
  }

 private:
  x11::ForeignBackend& backend_;
};

}  // namespace

int main(int argc, char** argv) {
  CatchSignals();
  host::Options options;
  const std::string problem = host::ParseOptions(std::vector<std::string>(argv + 1, argv + argc),
                                                 std::getenv("XSCREENSAVER_WINDOW"), options);
  if (!problem.empty()) {
    std::fprintf(stderr, "velmora-xss: %s\n%s", problem.c_str(), host::kUsage);
    return 1;
  }
  if (options.help) {
    std::fputs(host::kUsage, stdout);
    return 0;
  }
  if (options.version) {
    std::printf("velmora-xss %s\n", VELMORA_VERSION);
    return 0;
  }
  if (const std::string report = plat::StartFrameReport(); !report.empty()) {
    std::fprintf(stderr, "velmora-xss: %s\n", report.c_str());
    return 1;
  }
  x11::ForeignBackend backend;
  try {
    if (!backend.Open(options.window)) {
      std::fprintf(stderr, "velmora-xss: %s\n", backend.error().c_str());
      return 1;
    }
  } catch (const std::bad_alloc&) {
    host::ReportOutOfMemory();  // a window too large from the start
    return 1;
  }
  plat::Install(&backend);
  bool ok = false;
  {
    host::HostWindow window(options.seed);
    Events events(backend);
    host::FrameRate rate;
    ok = host::RunHost(window, events, options.showFps ? &rate : nullptr);
  }
  plat::Install(nullptr);
  return ok ? 0 : 1;
}
