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
#include "app/lock_mode.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "lock/checker.h"
#include "lock/control.h"
#include "lock/grace.h"
#include "lock/keys.h"
#include "lock/lock_window.h"
#include "lock/options.h"
#include "lock/password.h"
#include "lock/prompt.h"
#include "platform/linux/clock.h"
#include "platform/linux/pam_check.h"
#include "platform/linux/session_lock.h"
#include "platform/toolkit/form.h"
#include "platform/wayland/wayland_backend.h"

namespace app {
namespace {

constexpr const char* kService = "velmora";
constexpr uint32_t kEscapeKey = 0xff1b;  // XKB_KEY_Escape
constexpr int kSaidAPass = 32;

// The check in the checker's child: PAM's stack for the user.
lock::Verdict CheckWithPam(const std::string& user, const char* password, const lock::Say& say) {
  const sys::PamOutcome o = sys::PamAuthenticate(
      kService, user.c_str(), password, [&say](bool error, const char* text) { say(error, text); });
  lock::Verdict v;
  v.detail = o.detail;
  switch (o.kind) {
    case sys::PamOutcome::Kind::kSuccess:
      v.kind = lock::Verdict::Kind::kRight;
      break;
    case sys::PamOutcome::Kind::kFailure:
      v.kind = lock::Verdict::Kind::kWrong;
      break;
    case sys::PamOutcome::Kind::kUnanswered:
      v.kind = lock::Verdict::Kind::kUnanswered;
      break;
    case sys::PamOutcome::Kind::kUnavailable:
      v.kind = lock::Verdict::Kind::kUnavailable;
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
// locker), with the pipe's write end; the parent leaves with the report's status.
int Daemonize() {
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) {
    std::perror("velmora: cannot daemonize");
    std::exit(1);
  }
  const pid_t pid = fork();
  if (pid < 0) {
    std::perror("velmora: cannot daemonize");
    std::exit(1);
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

void Report(int& fd, bool locked) {
  if (fd < 0) return;
  const char status = locked ? 0 : 1;
  (void)!write(fd, &status, 1);
  close(fd);
  fd = -1;
}

constexpr const char* kLockFile = "velmora-locker.lock";

// A start while another locker of this session runs: asks it to lock at once, without grace.
// The exit status, or -1 when that locker has ended meanwhile and this start now holds the lock
// file (it locks itself).
int SecondStart(lnx::SessionLock& single) {
  const std::string path = lnx::RuntimePath(lock::kControlName);
  pid_t other = 0;
  const uint64_t deadline = lnx::MonotonicNs() / 1000000u + lock::kAnswerMs;
  switch (lock::AskRunningLocker(
      path, geteuid(), deadline, [&] { return single.Acquire() == lnx::SessionLock::Hold::kOurs; },
      &other)) {
    case lock::SecondStart::kConfirmed:
      return 0;
    case lock::SecondStart::kFree:
      return -1;
    case lock::SecondStart::kForeign:
      std::fprintf(stderr,
                   "velmora: another velmora --lock is running, and %s is not this user's: not "
                   "asked to lock at once\n",
                   path.c_str());
      return 1;
    case lock::SecondStart::kNoAnswer:
      break;
  }
  const std::string process = other > 0 ? " (process " + std::to_string(other) + ")" : "";
  std::fprintf(stderr,
               "velmora: another velmora --lock is running%s and did not confirm within %u s that "
               "the session is locked without a grace period\n",
               process.c_str(), static_cast<unsigned>(lock::kAnswerMs / 1000));
  return 1;
}

std::string UserName() {
  const passwd* pw = getpwuid(getuid());
  return pw && pw->pw_name ? pw->pw_name : "";
}

class Locker : public lock::LockEvents, public wl::KeySink, public wl::Overlay {
 public:
  Locker(wl::WaylandBackend& backend, lock::Checker& checker, lock::ControlServer& control,
         const lock::Options& options, int reportFd)
      : backend_(backend),
        checker_(checker),
        control_(control),
        grace_(options.graceSeconds, lock::SuspendClockMs),
        report_(reportFd) {
    backend_.WakeOn(wl::WaylandBackend::Wake::kControl, control_.Fd());
  }

  // LockEvents
  bool Done() override { return false; }
  void AfterPass() override {
    const uint64_t now = backend_.NowMs();
    switch (backend_.Lock()) {
      case wl::LockState::kLocked:
        if (!locked_) {
          locked_ = true;
          grace_.Started();
          Report(report_, true);
        }
        break;
      case wl::LockState::kRefused:
        End(1, "the session is locked already (by another locker)");
      case wl::LockState::kEnded:
        End(1, "the compositor ended the session lock");
      default:
        break;
    }
    ServeControl(now);
    // What the check said since the last pass (a bounded number: a module that talks without
    // end holds no pass up); a check running too long is given up.
    for (int i = 0; i < kSaidAPass; ++i) {
      const lock::Checker::Result r = checker_.Poll(now);
      if (r == lock::Checker::Result::kNone) break;
      Answered(r, now);
    }
    WatchChecker();
    if (prompt_.Tick(now)) Forget();
  }
  void Button() override {
    if (grace_.Button()) Unlock();
  }
  void Motion(int32_t x, int32_t y) override {
    if (grace_.Motion(x, y)) Unlock();
  }

  // KeySink
  void OnKey(uint32_t keysym, bool ctrl, const char* utf8, size_t bytes) override {
    if (!locked_) return;  // nothing is typed before the session is locked
    const uint64_t now = backend_.NowMs();
    if (grace_.Key()) Unlock();
    // A key after the idle time starts afresh, even before a pass has hidden the prompt.
    if (prompt_.Tick(now)) Forget();
    const lock::KeyAction action = lock::Classify(keysym, ctrl, std::string_view(utf8, bytes));
    // An edit after an Enter pressed during a check takes that Enter back.
    if (action != lock::KeyAction::kSubmit && action != lock::KeyAction::kIgnore) pending_ = false;
    switch (action) {
      case lock::KeyAction::kInsert:
        if (password_.Append(utf8, bytes))
          prompt_.Input(now, false);
        else
          prompt_.Touched(now);  // beyond the fixed length: ignored
        break;
      case lock::KeyAction::kBackspace:
        password_.Backspace();
        prompt_.Input(now, password_.Empty());
        break;
      case lock::KeyAction::kClear:
        password_.Clear();
        prompt_.Input(now, true);
        // Escape gives a running check up: a module that hangs, or a stopped checker, never
        // keeps the owner out.
        if (keysym == kEscapeKey && checker_.Busy()) GiveUp(now);
        break;
      case lock::KeyAction::kSubmit:
        if (checker_.Busy()) {
          // Checked as soon as the running check answers; nothing typed since, nothing.
          pending_ = !password_.Empty();
          prompt_.Touched(now);
        } else {
          Submit(now);
        }
        break;
      case lock::KeyAction::kIgnore:
        prompt_.Touched(now);
        break;
    }
  }

  void OnIndicators(const wl::KeyIndicators& now) override {
    prompt_.SetIndicators(now.capsLock, now.layout);
  }

  // Overlay
  plat::Rect Box(const plat::Rect& output) const override {
    return prompt_.state() == lock::Prompt::State::kHidden ? plat::Rect{} : lock::PromptBox(output);
  }
  void Paint(plat::Image& picture, const plat::Rect& box) override {
    lock::PaintPrompt(prompt_, picture, box);
  }
  std::string ReportLines() const override { return lock::PromptReport(prompt_); }

  void Submit(uint64_t now) {
    // The empty password is checked too (an account PAM lets in without one), once: further
    // Enters on the still empty prompt cost no more attempts.
    if (checker_.RepeatsEmpty(password_)) {
      prompt_.Touched(now);
      return;
    }
    if (checker_.Submit(password_, now)) {
      prompt_.Checking(now);
    } else {
      std::fputs("velmora: the password cannot be checked (no checker process)\n", stderr);
      prompt_.Failed(now, "Cannot check passwords");
    }
    WatchChecker();
  }
  // What the check said: a text to show, or its end. Only kRight unlocks.
  void Answered(lock::Checker::Result r, uint64_t now) {
    using Result = lock::Checker::Result;
    const std::string detail = lock::OneLine(checker_.Text(), lock::Checker::kTextMax);
    switch (r) {
      case Result::kRight:
        Unlock();
      case Result::kMessage:
        prompt_.Message(now, checker_.Text());
        return;
      case Result::kWrong:
        prompt_.Failed(now);
        break;
      case Result::kUnanswered:
        std::fprintf(stderr,
                     "velmora: PAM asked %s, which the lock screen cannot answer: the attempt "
                     "failed\n",
                     detail.empty() ? "a further question" : detail.c_str());
        prompt_.Failed(now, "PAM asked for more than a password");
        break;
      case Result::kUnavailable:
        std::fprintf(stderr, "velmora: cannot check passwords: %s\n", detail.c_str());
        prompt_.Failed(now, "Cannot check passwords");
        break;
      case Result::kBroken:
        std::fputs("velmora: the password check ended without an answer\n", stderr);
        prompt_.Failed(now, "The check broke off; try again");
        break;
      case Result::kGivenUp:
        std::fprintf(stderr, "velmora: the password check gave no answer in %d s: given up\n",
                     static_cast<int>(lock::Checker::kGiveUpMs / 1000));
        prompt_.Failed(now, "No answer: check given up");
        break;
      case Result::kNone:
        return;
    }
    // Enter pressed during the check: what was typed since goes now.
    if (std::exchange(pending_, false)) Submit(now);
  }
  // Escape during a check: an answer already there still counts; else the check is ended (its
  // child made anew) and the next Enter checks again.
  void GiveUp(uint64_t now) {
    for (int i = 0; i < kSaidAPass && checker_.Busy(); ++i) {
      const lock::Checker::Result r = checker_.Poll(now);
      if (r == lock::Checker::Result::kNone) break;
      Answered(r, now);
    }
    if (checker_.GiveUp()) {
      std::fputs("velmora: the password check was given up (Escape)\n", stderr);
      prompt_.Failed(now, "Check cancelled");
    }
    WatchChecker();
  }
  // While a check runs, its answer wakes the loop: with every output off (no frames asked
  // for) the right password still unlocks at once. (A check that hangs then is given up at the
  // next key, which wakes the loop too.)
  void WatchChecker() { backend_.WakeOn(checker_.Busy() ? checker_.Fd() : -1); }

  [[noreturn]] void End(int status, const char* why) {
    if (why) std::fprintf(stderr, "velmora: %s\n", why);
    control_.Close();
    Report(report_, false);
    password_.Clear();
    backend_.EndProgram(status);
    _exit(status);  // not reached: the backend leaves the process
  }

 private:
  // The prompt went idle: what was typed, an Enter waiting for a check and a dead key pressed
  // are forgotten.
  void Forget() {
    password_.Clear();
    pending_ = false;
    backend_.ForgetKeys();
  }
  [[noreturn]] void Unlock() {
    password_.Clear();
    control_.Close();
    backend_.Unlock();
    backend_.EndProgram(0);
    _exit(0);  // not reached
  }

  // A second start's request ends the grace; it is told once the session is locked.
  void ServeControl(uint64_t now) {
    if (control_.Serve(now)) grace_.End();
    if (locked_) control_.Confirm();
  }

  wl::WaylandBackend& backend_;
  lock::Checker& checker_;
  lock::ControlServer& control_;
  lock::Grace grace_;
  lock::Prompt prompt_;
  lock::Password password_;
  int report_;
  bool locked_ = false;
  bool pending_ = false;  // Enter was pressed while a check ran
};

}  // namespace

int RunLock(int argc, char** argv) {
  Harden();
  lock::Options options;
  const std::string problem =
      lock::ParseOptions(std::vector<std::string>(argv + 1, argv + argc), options);
  if (!problem.empty()) {
    std::fprintf(stderr,
                 "velmora: %s\nUsage: velmora --lock [--grace SECONDS] [--daemonize] [--seed N]\n",
                 problem.c_str());
    return 1;
  }
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (!wayland || !*wayland) {
    const char* x = std::getenv("DISPLAY");
    std::fprintf(stderr, x && *x
                             ? "velmora: --lock locks a Wayland session, and this is not one "
                               "(WAYLAND_DISPLAY is not set); on X11, lock with xsecurelock or the "
                               "xscreensaver daemon, which show the wave through velmora-xss\n"
                             : "velmora: --lock locks a Wayland session, and there is none "
                               "(WAYLAND_DISPLAY is not set)\n");
    return 1;
  }
  // Writing to a checker that died must be an error, not the end of the locker.
  std::signal(SIGPIPE, SIG_IGN);
  int report = options.daemonize ? Daemonize() : -1;
  lnx::SessionLock single(kLockFile);
  std::string why;
  const lnx::SessionLock::Hold hold = single.Acquire(&why);
  if (hold == lnx::SessionLock::Hold::kUnusable)
    std::fprintf(stderr,
                 "velmora: %s: a second velmora --lock cannot find this one (no %s); locking all "
                 "the same\n",
                 why.c_str(), kLockFile);
  if (hold == lnx::SessionLock::Hold::kElsewhere) {
    const int status = SecondStart(single);
    if (status >= 0) {
      Report(report, status == 0);
      return status;
    }
  }
  const std::string user = UserName();
  if (user.empty()) {
    std::fputs("velmora: --lock cannot find the user's name (getpwuid)\n", stderr);
    Report(report, false);
    return 1;
  }
  lock::Checker checker([user](const char* password, const lock::Say& say) {
    return CheckWithPam(user, password, say);
  });
  if (!checker.Start()) {
    std::perror("velmora: cannot start the password check");
    Report(report, false);
    return 1;
  }
  lock::ControlServer control;
  if (hold != lnx::SessionLock::Hold::kUnusable) {
    const std::string path = lnx::RuntimePath(lock::kControlName);
    if (!control.Listen(path, geteuid(), &why))
      std::fprintf(stderr,
                   "velmora: %s: a second velmora --lock cannot reach this one; locking all the "
                   "same\n",
                   why.c_str());
  }
  auto backend = wl::WaylandBackend::Connect(argc, argv, &why, wl::Role::kLock);
  if (!backend) {
    std::fprintf(stderr, "velmora: %s; nothing was locked\n", why.c_str());
    Report(report, false);
    return 1;
  }
  // Nothing is locked that no password could unlock: without the service's file PAM would use
  // its "other" service, which denies everyone on many systems.
  if (std::string missing; sys::PamServiceFile(kService, nullptr, &missing).empty()) {
    std::fprintf(stderr,
                 "velmora: cannot check passwords: %s (cmake --install and the .deb install "
                 "it); nothing was locked\n",
                 missing.c_str());
    Report(report, false);
    return 1;
  }
  plat::Install(backend.get());
  Locker locker(*backend, checker, control, options, report);
  backend->SetKeySink(&locker);
  backend->SetOverlay(&locker);
  backend->BeginLock();
  lock::LockWindow window(locker);
  vbt::Load(window);
  locker.End(1, "the lock screen's loop ended");
}

}  // namespace app
