#pragma once
// The locker's policy while the session is locked: what each key does to the password and the
// prompt, when a password is checked and what its answer does, the grace period, a second
// start's request, and the only ways out (the password right, or input in the grace period).
// It speaks to the session lock through plat::LockHost alone and knows no compositor.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lock/checker.h"
#include "lock/control.h"
#include "lock/grace.h"
#include "lock/lock_window.h"
#include "lock/options.h"
#include "lock/password.h"
#include "lock/prompt.h"
#include "platform/api/backend.h"
#include "platform/api/lock.h"

namespace lock {

// The daemonizing start waits on fd for one byte: 0 once the session is locked, 1 when locking
// failed. Said once; fd is closed and set to -1.
void TellStarter(int& fd, bool locked);

class Locker : public LockEvents, public plat::KeySink, public plat::Overlay {
 public:
  // backend: its clock and the program's end; host: its session lock. reportFd: the
  // daemonizing start's pipe (-1: none).
  Locker(plat::Backend& backend, plat::LockHost& host, Checker& checker, ControlServer& control,
         const Options& options, int reportFd);

  // LockEvents
  bool Done() override { return false; }
  void AfterPass() override;
  void Button() override;
  void Motion(int32_t x, int32_t y) override;

  // KeySink
  void OnKey(uint32_t keysym, bool ctrl, const char* utf8, size_t bytes) override;
  void OnIndicators(const plat::KeyIndicators& now) override;

  // Overlay
  plat::Rect Box(const plat::Rect& output) const override;
  void Paint(plat::Image& picture, const plat::Rect& box) override;
  std::string ReportLines() const override { return PromptReport(prompt_); }

  // Ends the program with that status (the session stays locked), saying why on stderr.
  [[noreturn]] void End(int status, const char* why);

 private:
  void Submit(uint64_t now);
  // What the check said: a text to show, or its end. Only kRight unlocks.
  void Answered(Checker::Result r, uint64_t now);
  // Escape during a check: an answer already there still counts; else the check is ended (its
  // child made anew) and the next Enter checks again.
  void GiveUp(uint64_t now);
  // While a check runs, its answer wakes the loop: with every output off (no frames asked
  // for) the right password still unlocks at once. (A check that hangs then is given up at the
  // next key, which wakes the loop too.)
  void WatchChecker();
  // The prompt went idle: what was typed, an Enter waiting for a check and a dead key pressed
  // are forgotten.
  void Forget();
  [[noreturn]] void Unlock();
  // A second start's request ends the grace; it is told once the session is locked.
  void ServeControl(uint64_t now);

  plat::Backend& backend_;
  plat::LockHost& host_;
  Checker& checker_;
  ControlServer& control_;
  Grace grace_;
  Prompt prompt_;
  Password password_;
  int report_;
  bool locked_ = false;
  bool pending_ = false;  // Enter was pressed while a check ran
};

}  // namespace lock
