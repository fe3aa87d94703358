/*
 * Waits in a single poll for end signals, the idle source, the sleep watch and the children, then
 * lets each source dispatch to the watcher. The descriptor list is built anew on every turn,
 * because children come and go and the sleep watch may drop out. Signals are looked at first, so
 * an end signal wins over other events of the same turn.
 */
#include "idle/loop.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace idle {
namespace {

sigset_t EndSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  return set;
}

// Negative means no limit, as poll takes it: -1 and 500 give 500, while -1 and -1 stay -1 and wait
// without end.
int Shorter(int a, int b) {
  if (a < 0) return b;
  if (b < 0) return a;
  return a < b ? a : b;
}

}  // namespace

// A signalfd receives only blocked signals; left unblocked, SIGTERM would by default end the
// process before Watcher::Finish could run.
void BlockEndSignals() {
  const sigset_t set = EndSignals();
  sigprocmask(SIG_BLOCK, &set, nullptr);
}

int RunLoop(Watcher& watcher, plat::IdleSource& source, plat::ChildRunner& runner,
            plat::SleepWatch* sleep) {
  const sigset_t set = EndSignals();
  const int signals = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
  if (signals < 0) {
    std::perror("velmora: --idle cannot wait for signals (signalfd)");
    return 1;
  }
  watcher.Begin();
  std::string why;
  for (;;) {
    std::vector<pollfd> fds{{signals, POLLIN, 0}, {source.Fd(), POLLIN, 0}};
    if (sleep) fds.push_back({sleep->Fd(), POLLIN, 0});
    // 3 with a sleep watch, 2 without: entries from here on are the children's.
    const size_t firstChild = fds.size();
    for (const int fd : runner.Fds()) fds.push_back({fd, POLLIN, 0});
    const int timeout = Shorter(source.TimeoutMs(), sleep ? sleep->TimeoutMs() : -1);
    const int n = poll(fds.data(), fds.size(), timeout);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::perror("velmora: --idle cannot wait (poll)");
      return 1;
    }
    if (fds[0].revents) {
      signalfd_siginfo info;
      if (read(signals, &info, sizeof info) == sizeof info) {
        watcher.Finish();
        close(signals);
        return 0;
      }
    }
    // Each is asked on every turn: sd-bus may hold messages already read, which a timeout or
    // a descriptor of its own does not show.
    if (!source.Dispatch(watcher, &why)) {
      std::fprintf(stderr, "velmora: %s; --idle ends\n", why.c_str());
      watcher.Finish();
      close(signals);
      return 1;
    }
    if (sleep && !sleep->Dispatch(watcher, &why)) {
      // Without the system's bus the screen is no longer locked before sleep; the idle watch
      // goes on.
      std::fprintf(stderr, "velmora: %s; the screen is no longer locked before sleep\n",
                   why.c_str());
      // From the next turn on, neither its descriptor nor its timeout takes part in the poll.
      sleep = nullptr;
    }
    bool childEnded = false;
    // A child started by the dispatches above is not in this list yet; it is polled from the next
    // turn.
    for (size_t i = firstChild; i < fds.size(); ++i) childEnded |= fds[i].revents != 0;
    if (childEnded) runner.Dispatch(watcher);
  }
}

}  // namespace idle
