#pragma once
// The password check, in a child process of its own: the locker's drawing never waits for it
// (PAM takes seconds over a wrong password), and what PAM's modules load and keep lives in a
// process that holds no connection to the compositor.
//
// The child is forked once, before the locker connects to anything, and waits for passwords on
// a socket pair (one message a password, the locker's copy cleared once sent); it answers each
// with one byte. It ends when the locker closes its end. A child that died is made again for the
// next password. The check itself is injected: PAM in the program, a fake in the tests.
#include <sys/types.h>

#include <functional>

#include "lock/password.h"

namespace lock {

// Runs in the child: true when the password is right.
using CheckFn = std::function<bool(const char* password)>;

class Checker {
 public:
  enum class Result { kNone, kRight, kWrong, kBroken };
  explicit Checker(CheckFn check) : check_(std::move(check)) {}
  ~Checker();
  Checker(const Checker&) = delete;
  Checker& operator=(const Checker&) = delete;

  // Forks the child; false (errno set) when that fails.
  bool Start();
  // Hands the password to the child and clears it; false when no check could start (one runs,
  // or no child can be had): the password is cleared all the same.
  bool Submit(Password& password);
  bool Busy() const { return busy_; }
  // What to poll for the answer (-1 without a child).
  int Fd() const { return fd_; }
  // The answer, once there: kNone while the check runs (or none was asked for); kBroken when
  // the child went away without one (it is made again for the next password).
  Result Poll();
  pid_t Child() const { return child_; }

 private:
  [[noreturn]] void ChildLoop(int fd);
  void Stop();
  CheckFn check_;
  int fd_ = -1;
  pid_t child_ = -1;
  bool busy_ = false;
};

}  // namespace lock
