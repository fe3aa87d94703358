#include "lock/checker.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace lock {
namespace {

// The locker's one message: a password.
constexpr char kPassword = 'p';
// The child's: the password taken, a text (information, error), or a verdict (Verdict::Kind).
constexpr char kTaken = 'a', kInfo = 'i', kError = 'e';

void SendTagged(int fd, char tag, std::string_view text) {
  char packet[1 + Checker::kTextMax];
  packet[0] = tag;
  const size_t n = std::min(text.size(), Checker::kTextMax);
  std::copy_n(text.data(), n, packet + 1);
  (void)!send(fd, packet, 1 + n, MSG_NOSIGNAL);
}

}  // namespace

Checker::~Checker() {
  Stop();
  for (const pid_t pid : dying_) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
}

void Checker::Stop() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (child_ > 0) {
    // Ended, stopped or not: SIGKILL ends a stopped process too. Its pid stays ours (a zombie)
    // until it is reaped, so no other process is ever sent a signal meant for it.
    kill(child_, SIGKILL);
    dying_.push_back(child_);
  }
  child_ = -1;
  busy_ = false;
  Reap();
}

void Checker::Reap() {
  std::erase_if(dying_, [](pid_t pid) {
    int r;
    do r = waitpid(pid, nullptr, WNOHANG);
    while (r < 0 && errno == EINTR);
    return r != 0;
  });
}

bool Checker::Start() {
  if (child_ > 0) return true;
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0) return false;
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    const int e = errno;
    close(sv[0]), close(sv[1]);
    errno = e;
    return false;
  }
  if (pid == 0) {
    close(sv[0]);
    ChildLoop(sv[1], parent);
  }
  close(sv[1]);
  fd_ = sv[0];
  child_ = pid;
  busy_ = false;
  return true;
}

void Checker::ChildLoop(int fd, pid_t parent) {
  // Only the socket and the standard descriptors stay: nothing else of the locker's.
  const int keep = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (keep < 0) _exit(1);
  if (keep != 3) {
    dup2(keep, 3);
    close(keep);
  }
  close_range(4, ~0U, 0);
  fd = 3;
  // Gone with the locker even while PAM works (and at once if it went before this).
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(0);
  signal(SIGPIPE, SIG_IGN);
  const Say say = [fd](bool error, std::string_view text) {
    SendTagged(fd, error ? kError : kInfo, text);
  };
  Password password;
  char* buffer = const_cast<char*>(password.Storage());
  for (;;) {
    char tag = 0;
    iovec parts[2] = {{&tag, 1}, {buffer, Password::kCapacity}};
    msghdr msg{};
    msg.msg_iov = parts;
    msg.msg_iovlen = 2;
    const ssize_t n = recvmsg(fd, &msg, 0);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      password.Clear();
      _exit(0);  // the locker's end closed
    }
    if (tag != kPassword) _exit(1);
    (void)!send(fd, &kTaken, 1, MSG_NOSIGNAL);
    Verdict verdict;
    // What went beyond the capacity was cut off, and a password cut off is never right.
    if (!(msg.msg_flags & MSG_TRUNC)) {
      buffer[n - 1] = '\0';
      verdict = check_(buffer, say);
    }
    password.Clear();
    SendTagged(fd, static_cast<char>(verdict.kind), verdict.detail);
  }
}

bool Checker::Send() {
  char tag = kPassword;
  iovec parts[2] = {{&tag, 1}, {const_cast<char*>(held_.Data()), held_.Size()}};
  msghdr msg{};
  msg.msg_iov = parts;
  msg.msg_iovlen = 2;
  return sendmsg(fd_, &msg, MSG_NOSIGNAL) == static_cast<ssize_t>(1 + held_.Size());
}

bool Checker::Submit(Password& password, uint64_t nowMs) {
  if (busy_) {
    password.Clear();
    return false;
  }
  held_.Clear();
  held_.Append(password.Data(), password.Size());
  password.Clear();
  lastEmpty_ = held_.Empty();
  taken_ = resent_ = false;
  started_ = nowMs;
  Reap();
  // A child that died while it waited is found here (the socket's other end is closed): it
  // is made again, and the password goes to the new one.
  bool sent = Start() && Send();
  if (!sent) {
    Stop();
    sent = Start() && Send();
  }
  if (!sent) {
    held_.Clear();
    Stop();
    lastEmpty_ = false;
    return false;
  }
  busy_ = true;
  return true;
}

bool Checker::GiveUp() {
  if (!busy_) return false;
  held_.Clear();
  Stop();
  lastEmpty_ = false;  // no answer came: an empty password may be checked again
  Start();
  return true;
}

Checker::Result Checker::Ended(Result r) {
  busy_ = false;
  held_.Clear();
  if (r == Result::kBroken || r == Result::kGivenUp || r == Result::kUnavailable)
    lastEmpty_ = false;
  if (r == Result::kBroken || r == Result::kGivenUp) {
    Stop();
    Start();  // made again now, for the next attempt (Submit tries again if this fails)
  }
  return r;
}

Checker::Result Checker::Poll(uint64_t nowMs) {
  Reap();
  if (!busy_ || fd_ < 0) return Result::kNone;
  for (;;) {
    char packet[1 + kTextMax];
    const ssize_t n = recv(fd_, packet, sizeof packet, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (nowMs - started_ < kGiveUpMs) return Result::kNone;
      return Ended(Result::kGivenUp);
    }
    if (n <= 0) {
      // Gone before it took the password: a new child gets it, once.
      if (!taken_ && !resent_) {
        resent_ = true;
        Stop();
        if (Start() && Send()) {
          busy_ = true;
          continue;
        }
      }
      return Ended(Result::kBroken);
    }
    text_.assign(packet + 1, static_cast<size_t>(n - 1));
    switch (packet[0]) {
      case kTaken:
        held_.Clear();
        taken_ = true;
        continue;
      case kInfo:
      case kError:
        // A module that talks on and on is given up in time all the same.
        if (nowMs - started_ >= kGiveUpMs) return Ended(Result::kGivenUp);
        textError_ = packet[0] == kError;
        return Result::kMessage;
      case static_cast<char>(Verdict::Kind::kRight):
        return Ended(Result::kRight);
      case static_cast<char>(Verdict::Kind::kWrong):
        return Ended(Result::kWrong);
      case static_cast<char>(Verdict::Kind::kUnanswered):
        return Ended(Result::kUnanswered);
      case static_cast<char>(Verdict::Kind::kUnavailable):
        return Ended(Result::kUnavailable);
      default:
        return Ended(Result::kBroken);
    }
  }
}

}  // namespace lock
