#include "lock/locker.h"

#include <unistd.h>

#include <cstdio>
#include <string_view>
#include <utility>

#include "lock/keys.h"

namespace lock {
namespace {

constexpr uint32_t kEscapeKey = 0xff1b;  // XKB_KEY_Escape
constexpr int kSaidAPass = 32;

}  // namespace

void TellStarter(int& fd, bool locked) {
  if (fd < 0) return;
  const char status = locked ? 0 : 1;
  (void)!write(fd, &status, 1);
  close(fd);
  fd = -1;
}

Locker::Locker(plat::Backend& backend, plat::LockHost& host, Checker& checker,
               ControlServer& control, const Options& options, int reportFd)
    : backend_(backend),
      host_(host),
      checker_(checker),
      control_(control),
      grace_(options.graceSeconds, SuspendClockMs),
      report_(reportFd) {
  host_.WakeOn(plat::LockHost::Wake::kControl, control_.Fd());
}

void Locker::AfterPass() {
  const uint64_t now = backend_.NowMs();
  switch (host_.Lock()) {
    case plat::LockState::kLocked:
      if (!locked_) {
        locked_ = true;
        grace_.Started();
        TellStarter(report_, true);
      }
      break;
    case plat::LockState::kRefused:
      End(1, "the session is locked already (by another locker)");
    case plat::LockState::kEnded:
      End(1, "the compositor ended the session lock");
    default:
      break;
  }
  ServeControl(now);
  // What the check said since the last pass (a bounded number: a module that talks without
  // end holds no pass up); a check running too long is given up.
  for (int i = 0; i < kSaidAPass; ++i) {
    const Checker::Result r = checker_.Poll(now);
    if (r == Checker::Result::kNone) break;
    Answered(r, now);
  }
  WatchChecker();
  if (prompt_.Tick(now)) Forget();
}

void Locker::Button() {
  if (grace_.Button()) Unlock();
}

void Locker::Motion(int32_t x, int32_t y) {
  if (grace_.Motion(x, y)) Unlock();
}

void Locker::OnKey(uint32_t keysym, bool ctrl, const char* utf8, size_t bytes) {
  if (!locked_) return;  // nothing is typed before the session is locked
  const uint64_t now = backend_.NowMs();
  if (grace_.Key()) Unlock();
  // A key after the idle time starts afresh, even before a pass has hidden the prompt.
  if (prompt_.Tick(now)) Forget();
  const KeyAction action = Classify(keysym, ctrl, std::string_view(utf8, bytes));
  // An edit after an Enter pressed during a check takes that Enter back.
  if (action != KeyAction::kSubmit && action != KeyAction::kIgnore) pending_ = false;
  switch (action) {
    case KeyAction::kInsert:
      if (password_.Append(utf8, bytes))
        prompt_.Input(now, false);
      else
        prompt_.Touched(now);  // beyond the fixed length: ignored
      break;
    case KeyAction::kBackspace:
      password_.Backspace();
      prompt_.Input(now, password_.Empty());
      break;
    case KeyAction::kClear:
      password_.Clear();
      prompt_.Input(now, true);
      // Escape gives a running check up: a module that hangs, or a stopped checker, never
      // keeps the owner out.
      if (keysym == kEscapeKey && checker_.Busy()) GiveUp(now);
      break;
    case KeyAction::kSubmit:
      if (checker_.Busy()) {
        // Checked as soon as the running check answers; nothing typed since, nothing.
        pending_ = !password_.Empty();
        prompt_.Touched(now);
      } else {
        Submit(now);
      }
      break;
    case KeyAction::kIgnore:
      prompt_.Touched(now);
      break;
  }
}

void Locker::OnIndicators(const plat::KeyIndicators& now) {
  prompt_.SetIndicators(now.capsLock, now.layout);
}

plat::Rect Locker::Box(const plat::Rect& output) const {
  return prompt_.state() == Prompt::State::kHidden ? plat::Rect{} : PromptBox(output);
}

void Locker::Paint(plat::Image& picture, const plat::Rect& box) {
  PaintPrompt(prompt_, picture, box);
}

void Locker::Submit(uint64_t now) {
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

void Locker::Answered(Checker::Result r, uint64_t now) {
  using Result = Checker::Result;
  const std::string detail = OneLine(checker_.Text(), Checker::kTextMax);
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
                   static_cast<int>(Checker::kGiveUpMs / 1000));
      prompt_.Failed(now, "No answer: check given up");
      break;
    case Result::kNone:
      return;
  }
  // Enter pressed during the check: what was typed since goes now.
  if (std::exchange(pending_, false)) Submit(now);
}

void Locker::GiveUp(uint64_t now) {
  for (int i = 0; i < kSaidAPass && checker_.Busy(); ++i) {
    const Checker::Result r = checker_.Poll(now);
    if (r == Checker::Result::kNone) break;
    Answered(r, now);
  }
  if (checker_.GiveUp()) {
    std::fputs("velmora: the password check was given up (Escape)\n", stderr);
    prompt_.Failed(now, "Check cancelled");
  }
  WatchChecker();
}

void Locker::End(int status, const char* why) {
  if (why) std::fprintf(stderr, "velmora: %s\n", why);
  control_.Close();
  TellStarter(report_, false);
  password_.Clear();
  backend_.EndProgram(status);
  _exit(status);  // not reached: the backend leaves the process
}

void Locker::Forget() {
  password_.Clear();
  pending_ = false;
  host_.ForgetKeys();
}

void Locker::Unlock() {
  password_.Clear();
  control_.Close();
  host_.Unlock();
  backend_.EndProgram(0);
  _exit(0);  // not reached
}

void Locker::ServeControl(uint64_t now) {
  if (control_.Serve(now)) grace_.End();
  if (locked_) control_.Confirm();
}

void Locker::WatchChecker() {
  host_.WakeOn(plat::LockHost::Wake::kChecker, checker_.Busy() ? checker_.Fd() : -1);
}

}  // namespace lock
