// velmora-xss: the saver drawn into a screen-saver host's window (xscreensaver, xsecurelock),
// or the root window.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/host_window.h"
#include "host/options.h"
#include "platform/x11/foreign_backend.h"
#include "velmora_version.h"

namespace {

volatile std::sig_atomic_t g_signalled = 0;

void OnSignal(int) {
  g_signalled = 1;
}

// No SA_RESTART: a signal cuts the frame's wait short, so the program ends at once.
void CatchEndSignals() {
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaction(s, &sa, nullptr);
  // A server that goes away is reported by Xlib's I/O error handler, not by a silent SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
}

class Events : public host::HostEvents {
 public:
  explicit Events(x11::ForeignBackend& b) : backend_(b) {}
  bool ShouldStop() override { return g_signalled != 0 || backend_.Gone(); }
  bool TakeResize() override { return backend_.TakeResize(); }

 private:
  x11::ForeignBackend& backend_;
};

}  // namespace

int main(int argc, char** argv) {
  CatchEndSignals();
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
  x11::ForeignBackend backend;
  if (!backend.Open(options.window)) {
    std::fprintf(stderr, "velmora-xss: %s\n", backend.error().c_str());
    return 1;
  }
  plat::Install(&backend);
  bool ok = false;
  {
    host::HostWindow window;
    Events events(backend);
    ok = host::RunHost(window, events);
  }
  plat::Install(nullptr);
  return ok ? 0 : 1;
}
