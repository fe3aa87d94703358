// The locker's processes and their order at the start:
//   1. not dumpable, no core: other processes of the user can neither read nor trace it;
//   2. with --daemonize, a fork: the first process waits and returns once the session is locked
//      (status 0) or locking failed (status 1), the second locks and runs on;
//   3. the locker's own lock in $XDG_RUNTIME_DIR: a second `velmora --lock` does not lock, it
//      asks the running one (lock/control.h) to lock at once, without grace, and ends once told
//      so (status 0), or after 2 s without an answer (status 1);
//   4. the password checker's child (PAM), forked before anything is connected (one made again
//      later, for a check that hung or a child that died, keeps no descriptor but its socket
//      and never a copy of the password's memory);
//   5. the control socket that a second start asks on;
//   6. the compositor: the lock, the wave's window on every output, the keys.
// The session is unlocked only when the checker says the password was right (PAM_SUCCESS of
// pam_authenticate, every question answered), or in the grace period; every other end (a
// signal, a crash, the connection lost) leaves it locked.
#include "lock/run.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lock/checker.h"
#include "lock/control.h"
#include "lock/grace.h"
#include "lock/keys.h"
#include "lock/lock_window.h"
#include "lock/locker.h"
#include "lock/options.h"
#include "lock/password.h"
#include "lock/prompt.h"
#include "platform/linux/clock.h"
#include "platform/linux/pam_check.h"
#include "platform/linux/session_lock.h"
#include "platform/toolkit/form.h"

namespace lock {
namespace {

constexpr const char* kService = "velmora";

// The check in the checker's child: PAM's stack for the user.
Verdict CheckWithPam(const std::string& user, const char* password, const Say& say) {
  const sys::PamOutcome o = sys::PamAuthenticate(
      kService, user.c_str(), password, [&say](bool error, const char* text) { say(error, text); });
  Verdict v;
  v.detail = o.detail;
  switch (o.kind) {
    case sys::PamOutcome::Kind::kSuccess:
      v.kind = Verdict::Kind::kRight;
      break;
    case sys::PamOutcome::Kind::kFailure:
      v.kind = Verdict::Kind::kWrong;
      break;
    case sys::PamOutcome::Kind::kUnanswered:
      v.kind = Verdict::Kind::kUnanswered;
      break;
    case sys::PamOutcome::Kind::kUnavailable:
      v.kind = Verdict::Kind::kUnavailable;
      break;
  }
  return v;
}

void Harden() {
  prctl(PR_SET_DUMPABLE, 0);
  const rlimit none{0, 0};
  setrlimit(RLIMIT_CORE, &none);
}

// --daemonize: the parent's end of the pipe the locker reports on. Returns in the child (the
// locker), with the pipe's write end, or -1 (errno set) when it cannot fork; the parent leaves
// with the report's status.
int Daemonize() {
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) return -1;
  const pid_t pid = fork();
  if (pid < 0) {
    const int e = errno;
    close(p[0]), close(p[1]);
    errno = e;
    return -1;
  }
  if (pid > 0) {
    close(p[1]);
    char status = 1;
    ssize_t n;
    do n = read(p[0], &status, 1);
    while (n < 0 && errno == EINTR);
    _exit(n == 1 && status == 0 ? 0 : 1);
  }
  close(p[0]);
  setsid();
  return p[1];
}

constexpr const char* kLockFile = "velmora-locker.lock";

// A start while another locker of this session runs: asks it to lock at once, without grace.
// The exit status, or -1 when that locker has ended meanwhile and this start now holds the lock
// file (it locks itself).
int AskTheRunningLocker(lnx::SessionLock& single) {
  const std::string path = lnx::RuntimePath(kControlName);
  pid_t other = 0;
  const uint64_t deadline = lnx::MonotonicNs() / 1000000u + kAnswerMs;
  switch (AskRunningLocker(
      path, geteuid(), deadline, [&] { return single.Acquire() == lnx::SessionLock::Hold::kOurs; },
      &other)) {
    case SecondStart::kConfirmed:
      return 0;
    case SecondStart::kFree:
      return -1;
    case SecondStart::kForeign:
      std::fprintf(stderr,
                   "velmora: another velmora --lock is running, and %s is not this user's: not "
                   "asked to lock at once\n",
                   path.c_str());
      return 1;
    case SecondStart::kNoAnswer:
      break;
  }
  const std::string process = other > 0 ? " (process " + std::to_string(other) + ")" : "";
  std::fprintf(stderr,
               "velmora: another velmora --lock is running%s and did not confirm within %u s that "
               "the session is locked without a grace period\n",
               process.c_str(), static_cast<unsigned>(kAnswerMs / 1000));
  return 1;
}

std::string UserName() {
  const passwd* pw = getpwuid(getuid());
  return pw && pw->pw_name ? pw->pw_name : "";
}

}  // namespace

namespace {

// The options after --lock, and whether this session can be locked here; false with the
// message said.
bool Startable(int argc, char** argv, const LockBackend& backend, Options* options) {
  const std::string problem =
      ParseOptions(std::vector<std::string>(argv + 1, argv + argc), *options);
  if (!problem.empty()) {
    std::fprintf(stderr,
                 "velmora: %s\nUsage: velmora --lock [--grace SECONDS] [--daemonize] [--seed N]\n",
                 problem.c_str());
    return false;
  }
  std::string why;
  if (backend.available(&why)) return true;
  std::fprintf(stderr, "velmora: %s\n", why.c_str());
  return false;
}

// The session's one locker: this start takes the lock file, or asks the locker that holds it to
// lock at once. The start's exit status when it is done here, or nothing when it locks itself.
std::optional<int> TakeOrAsk(lnx::SessionLock& single, lnx::SessionLock::Hold* hold) {
  std::string why;
  *hold = single.Acquire(&why);
  if (*hold == lnx::SessionLock::Hold::kUnusable)
    std::fprintf(stderr,
                 "velmora: %s: a second velmora --lock cannot find this one (no %s); locking all "
                 "the same\n",
                 why.c_str(), kLockFile);
  if (*hold != lnx::SessionLock::Hold::kElsewhere) return std::nullopt;
  const int status = AskTheRunningLocker(single);
  if (status >= 0) return status;
  *hold = lnx::SessionLock::Hold::kOurs;  // that one ended meanwhile: the lock file is ours
  return std::nullopt;
}

// The socket a further start asks on, where the runtime directory has room for it.
void Listen(ControlServer& control, lnx::SessionLock::Hold hold) {
  if (hold == lnx::SessionLock::Hold::kUnusable) return;
  std::string why;
  if (!control.Listen(lnx::RuntimePath(kControlName), geteuid(), &why))
    std::fprintf(stderr,
                 "velmora: %s: a second velmora --lock cannot reach this one; locking all the "
                 "same\n",
                 why.c_str());
}

// The session lock, connected once the checker runs; null with the message said. Nothing is
// locked that no password could unlock: without the service's file PAM would use its "other"
// service, which denies everyone on many systems.
std::unique_ptr<plat::Backend> Connect(const LockBackend& backend) {
  std::string why;
  std::unique_ptr<plat::Backend> connected = backend.open(&why);
  if (!connected || !connected->Locking()) {
    std::fprintf(stderr, "velmora: %s; nothing was locked\n", why.c_str());
    return nullptr;
  }
  if (std::string missing; sys::PamServiceFile(kService, nullptr, &missing).empty()) {
    std::fprintf(stderr,
                 "velmora: cannot check passwords: %s (cmake --install and the .deb install "
                 "it); nothing was locked\n",
                 missing.c_str());
    return nullptr;
  }
  return connected;
}

}  // namespace

int RunLock(int argc, char** argv, const LockBackend& backend) {
  Harden();
  Options options;
  if (!Startable(argc, argv, backend, &options)) return 1;
  // Writing to a checker that died must be an error, not the end of the locker.
  std::signal(SIGPIPE, SIG_IGN);
  int report = -1;
  if (options.daemonize && (report = Daemonize()) < 0) {
    std::perror("velmora: cannot daemonize");
    return 1;
  }
  lnx::SessionLock single(kLockFile);
  lnx::SessionLock::Hold hold;
  if (const std::optional<int> status = TakeOrAsk(single, &hold)) {
    TellStarter(report, *status == 0);
    return *status;
  }
  const std::string user = UserName();
  if (user.empty()) {
    std::fputs("velmora: --lock cannot find the user's name (getpwuid)\n", stderr);
    TellStarter(report, false);
    return 1;
  }
  Checker checker(
      [user](const char* password, const Say& say) { return CheckWithPam(user, password, say); });
  if (!checker.Start()) {
    std::perror("velmora: cannot start the password check");
    TellStarter(report, false);
    return 1;
  }
  ControlServer control;
  Listen(control, hold);
  std::unique_ptr<plat::Backend> connected = Connect(backend);
  if (!connected) {
    TellStarter(report, false);
    return 1;
  }
  plat::LockHost* host = connected->Locking();
  plat::Install(connected.get());
  Locker locker(*connected, *host, checker, control, options, report);
  host->SetKeySink(&locker);
  host->SetOverlay(&locker);
  host->BeginLock();
  LockWindow window(locker);
  vbt::Load(window);
  locker.End(1, "the lock screen's loop ended");
}

}  // namespace lock
