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
#include "app/mode_windows.h"
#include "lock/options.h"
#include "lock/run.h"
#include "platform/api/descriptors.h"
#include "platform/api/frame_report.h"
#include "platform/linux/end_signals.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/wayland/wayland_backend.h"
#include "startup/run.h"
#include "startup/usage.h"

namespace {

enum class Mode { kSaver, kLock, kOther };

bool Set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// Whether a locker handed a connection over (WAYLAND_SOCKET), as the start found it: libwayland
// removes the variable once it has taken the connection, even when that fails.
bool HandedOver() {
  static const bool handed = Set("WAYLAND_SOCKET");
  return handed;
}

// The arguments start the full-screen saver: none at all, or a second character of s or S
// (how start-up reads its mode letter).
bool FullScreenSaver(int argc, char** argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) text += (i > 1 ? " " : "") + std::string(argv[i]);
  return text.empty() || (text.size() >= 2 && (text[1] == 's' || text[1] == 'S'));
}

// The backends, in the order they are tried for a start of each mode.
struct Choice {
  const char* name;
  // Whether it may serve this mode here; false with why where the session rules it out, false
  // without a why where it serves other modes.
  bool (*available)(Mode mode, std::string* why);
  std::unique_ptr<plat::Backend> (*create)(int argc, char** argv, std::string* why);
  // After it could not be had (why says why): whether the next may be tried. It may add to why
  // or say on stderr what happens instead.
  bool (*fallsBack)(std::string* why);
};

bool NoFallback(std::string*) {
  return false;
}

const Choice kChoices[] = {
    {"wayland-lock",
     [](Mode mode, std::string* why) {
       if (mode != Mode::kLock) return false;
       if (Set("WAYLAND_DISPLAY")) return true;
       *why = Set("DISPLAY")
                  ? "--lock locks a Wayland session, and this is not one (WAYLAND_DISPLAY is not "
                    "set); on X11, lock with xsecurelock or the xscreensaver daemon, which show "
                    "the wave through velmora-xss"
                  : "--lock locks a Wayland session, and there is none (WAYLAND_DISPLAY is not "
                    "set)";
       return false;
     },
     [](int argc, char** argv, std::string* why) -> std::unique_ptr<plat::Backend> {
       return wl::WaylandBackend::Connect(argc, argv, why, wl::Role::kLock);
     },
     NoFallback},
    // The full-screen saver on the compositor itself, or behind a locker that hands it a
    // connection (WAYLAND_SOCKET).
    {"wayland",
     [](Mode mode, std::string*) {
       return mode == Mode::kSaver && (HandedOver() || Set("WAYLAND_DISPLAY"));
     },
     [](int argc, char** argv, std::string* why) -> std::unique_ptr<plat::Backend> {
       auto backend = wl::WaylandBackend::Connect(argc, argv, why);
       // A locker's picture ends with status 0 on SIGTERM, as when the locker closes the
       // connection.
       if (backend && backend->role() == wl::Role::kBackground) sys::EndAtOnceOnSignals(0);
       return backend;
     },
     [](std::string* why) {
       if (HandedOver()) return false;  // a locker's connection or nothing
       if (!Set("DISPLAY")) {
         *why += ", and there is no X display (DISPLAY is not set)";
         return false;
       }
       std::fprintf(stderr, "velmora: %s; showing the saver on the X display '%s'\n", why->c_str(),
                    std::getenv("DISPLAY"));
       return true;
     }},
    // Everything else, and the saver without Wayland: an X11 program (through Xwayland in a
    // Wayland session).
    {"x11", [](Mode mode, std::string*) { return mode != Mode::kLock; },
     [](int argc, char** argv, std::string* why) -> std::unique_ptr<plat::Backend> {
       return sdl::SdlBackend::Open(argc, argv, why);
     },
     NoFallback},
};

[[noreturn]] int Run(plat::Backend& backend) {
  plat::Install(&backend);
  app::InstallModeWindows();
  Velmora_B2::RunToEnd();
}

// The locker's backend: the first of the table that may lock this session.
lock::LockBackend LockBackend(int argc, char** argv) {
  lock::LockBackend b;
  b.available = [](std::string* why) {
    for (const Choice& c : kChoices)
      if (c.available(Mode::kLock, why)) return true;
    if (why->empty()) *why = "--lock: no backend here can lock the session";
    return false;
  };
  b.open = [argc, argv](std::string* why) -> std::unique_ptr<plat::Backend> {
    for (const Choice& c : kChoices) {
      std::string unused;
      if (c.available(Mode::kLock, &unused)) return c.create(argc, argv, why);
    }
    return nullptr;
  };
  return b;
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
  // Handed to every saver window the start-up makes, the locker's too.
  Velmora_B2::SetSeed(seed);
  // What the backends and the start-up read: the command line without the options taken.
  std::vector<char*> rest{argc > 0 ? argv[0] : const_cast<char*>("velmora")};
  for (std::string& a : args) rest.push_back(a.data());
  rest.push_back(nullptr);
  argc = static_cast<int>(rest.size()) - 1;
  argv = rest.data();
  if (lock::WantsLock(args)) return lock::RunLock(argc, argv, LockBackend(argc, argv));
  const Mode mode = FullScreenSaver(argc, argv) ? Mode::kSaver : Mode::kOther;
  for (const Choice& c : kChoices) {
    std::string why;
    if (!c.available(mode, &why)) {
      if (why.empty()) continue;
      std::fprintf(stderr, "velmora: %s\n", why.c_str());
      return 1;
    }
    if (auto backend = c.create(argc, argv, &why)) return Run(*backend);
    if (!c.fallsBack(&why)) {
      std::fprintf(stderr, "velmora: %s\n", why.c_str());
      return 1;
    }
  }
  return 1;  // not reached: the last serves every mode but the locker's
}
