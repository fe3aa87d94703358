// The idle watcher's wiring: its arguments, one watcher a session (a lock file in
// $XDG_RUNTIME_DIR), the source of idle time from one table (the Wayland compositor's
// ext-idle-notify-v1, else GNOME's idle monitor; the X server's idle counter on X11), logind's
// sleep with --lock, and the loop. The policy is src/idle/'s.
#include "app/idle_mode.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "idle/loop.h"
#include "idle/options.h"
#include "idle/refusal.h"
#include "idle/watcher.h"
#include "platform/linux/child_runner.h"
#include "platform/linux/logind_sleep.h"
#include "platform/linux/mutter_idle_dbus.h"
#include "platform/linux/session_lock.h"
#include "platform/wayland/idle_notify.h"
#include "platform/x11/idle_x11.h"

namespace app {
namespace {

bool Set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

int Refuse(const std::string& why) {
  std::fprintf(stderr, "velmora: %s\n", why.c_str());
  return 1;
}

// The session's source of idle time, or null having said why; with --lock, refuses a session
// that cannot be locked.
std::unique_ptr<plat::IdleSource> PickSource(const idle::Options& options) {
  const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
  std::string why;
  if (Set("WAYLAND_DISPLAY")) {
    wl::IdleNotify::Offer offer;
    std::unique_ptr<plat::IdleSource> source = wl::IdleNotify::Connect(&offer, &why);
    if (offer.connected) {
      if (options.lock && !offer.sessionLock) {
        Refuse(idle::CannotLock(desktop, false));
        return nullptr;
      }
      if (source) return source;
      // mutter offers no ext-idle-notify-v1: its own monitor on the session bus.
      std::string gnome;
      if (auto monitor = lnx::MutterIdleMonitor::Open(&gnome)) return monitor;
      Refuse("--idle cannot watch this session: " + why + ", and " + gnome);
      return nullptr;
    }
    // As the saver does: no compositor answers, the X display is watched if there is one.
    if (!Set("DISPLAY")) {
      Refuse("--idle: " + why + ", and there is no X display (DISPLAY is not set)");
      return nullptr;
    }
    std::fprintf(stderr, "velmora: %s; --idle watches the X display '%s'\n", why.c_str(),
                 std::getenv("DISPLAY"));
  }
  if (Set("DISPLAY")) {
    if (options.lock) {
      Refuse(idle::CannotLock(desktop, true));
      return nullptr;
    }
    // GNOME on X11 keeps its inhibitors (a video playing) in its own monitor, not the X server's.
    if (idle::NamesDesktop(desktop, "GNOME"))
      if (auto monitor = lnx::MutterIdleMonitor::Open(&why)) return monitor;
    if (auto x = x11::XIdle::Open(&why)) return x;
    Refuse("--idle: " + why);
    return nullptr;
  }
  Refuse("--idle has no session to watch (neither WAYLAND_DISPLAY nor DISPLAY is set)");
  return nullptr;
}

}  // namespace

std::optional<int> RunIdleIfAsked(const std::vector<std::string>& args) {
  if (!idle::WantsIdle(args)) return std::nullopt;
  idle::Options options;
  const std::string problem = idle::ParseOptions(args, options);
  if (!problem.empty()) {
    std::fprintf(stderr, "velmora: %s\n%s\n", problem.c_str(), idle::kUsage);
    return 1;
  }
  lnx::SessionLock single("velmora-idle.lock");
  if (!single.Take()) return Refuse("another velmora --idle watches this session already");
  std::unique_ptr<plat::IdleSource> source = PickSource(options);
  if (!source) return 1;
  std::unique_ptr<lnx::LogindSleep> sleep;
  if (options.lock) {
    std::string why;
    sleep = lnx::LogindSleep::Open(&why);
    if (!sleep)
      std::fprintf(stderr, "velmora: %s: the screen is not locked before the machine sleeps\n",
                   why.c_str());
  }
  // Before the first child: the end signals wait for the loop; the children get them back.
  idle::BlockEndSignals();
  lnx::ChildRunner runner;
  idle::Watcher watcher(options, *source, runner, sleep.get());
  return idle::RunLoop(watcher, *source, runner, sleep.get());
}

}  // namespace app
