#pragma once
// The password check, in a child process of its own: the locker's drawing never waits for it
// (PAM takes seconds over a wrong password), and what PAM's modules load and keep lives in a
// process that holds no connection to the compositor.
//
// The first child is forked before the locker connects to anything; it keeps only its socket
// and the standard descriptors, and dies with the locker. It waits for passwords on a socket
// pair, each message a tag byte and the password (so the empty password is a message too,
// never the end of the socket), says it has taken it (the locker's copy is cleared then), sends
// the check's texts as they come and then its verdict. It ends when the locker closes its end.
//
// Nothing is lost to a child that goes away: one that died before taking the password is made
// again and given it; one that dies during a check, hangs in it (a module waiting for ever, a
// stopped process) past kGiveUpMs or is given up by the user is ended and made again at once,
// so the next attempt finds a child waiting. The check itself is injected: PAM in the program,
// a fake in the tests.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "lock/password.h"

namespace lock {

// What a check says at its end; detail is for the log (PAM's reason), never anything typed.
struct Verdict {
  enum class Kind : char {
    kRight = 'R',
    kWrong = 'W',
    kUnanswered = 'Q',  // it asked for more than the password: failed
    kUnavailable = 'U'  // no check could be made (PAM or its service is missing or broken)
  };
  Kind kind = Kind::kWrong;
  std::string detail;
};
// Runs in the child. say hands a text of the check's on while the check runs (error: an error
// rather than information).
using Say = std::function<void(bool error, std::string_view text)>;
using CheckFn = std::function<Verdict(const char* password, const Say& say)>;

class Checker {
 public:
  enum class Result {
    kNone,     // nothing new: the check runs, or none was asked for
    kMessage,  // a text from the running check: Text(), TextIsError()
    kRight,
    kWrong,
    kUnanswered,   // Text(): the question
    kUnavailable,  // Text(): why
    kBroken,       // the child went away during the check (made again)
    kGivenUp       // no answer within kGiveUpMs (the child ended and made again)
  };
  static constexpr uint64_t kGiveUpMs = 30000;
  // The longest text passed on from the child; what is longer is cut.
  static constexpr size_t kTextMax = 480;

  explicit Checker(CheckFn check) : check_(std::move(check)) {}
  ~Checker();
  Checker(const Checker&) = delete;
  Checker& operator=(const Checker&) = delete;

  // Forks the child (if there is none); false (errno set) when that fails.
  bool Start();
  // Hands the password (the empty one too) to the child and clears the caller's copy; false
  // when no check could start (one runs, or no child can be had): cleared all the same.
  bool Submit(Password& password, uint64_t nowMs);
  // Whether submitting this would check the empty password again right after it was checked:
  // stray Enters on an empty prompt cost at most one attempt.
  bool RepeatsEmpty(const Password& password) const { return password.Empty() && lastEmpty_; }
  // Ends the running check without its answer; the child is ended and made again. False when
  // no check ran.
  bool GiveUp();
  bool Busy() const { return busy_; }
  // What to poll for the next message (-1 without a child).
  int Fd() const { return fd_; }
  // The next thing the check said, if any: call until kNone. A check running at nowMs for
  // kGiveUpMs or longer (the clock of Submit's nowMs) is given up.
  Result Poll(uint64_t nowMs);
  const std::string& Text() const { return text_; }
  bool TextIsError() const { return textError_; }
  pid_t Child() const { return child_; }

 private:
  [[noreturn]] void ChildLoop(int fd, pid_t parent);
  bool Send();
  // Ends the child (not waited for: one stuck in the kernel must not stop the locker).
  void Stop();
  void Reap();
  Result Ended(Result r);
  CheckFn check_;
  Password held_;  // the password until the child has taken it
  std::string text_;
  std::vector<pid_t> dying_;
  uint64_t started_ = 0;
  int fd_ = -1;
  pid_t child_ = -1;
  bool busy_ = false;
  bool taken_ = false;
  bool resent_ = false;
  bool textError_ = false;
  bool lastEmpty_ = false;
};

}  // namespace lock
