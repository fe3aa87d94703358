#include "lock/checker.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace lock {

Checker::~Checker() {
  Stop();
}

void Checker::Stop() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (child_ > 0) {
    // The child ends at the end of its socket; one still in PAM is not waited for.
    kill(child_, SIGKILL);
    while (waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  child_ = -1;
  busy_ = false;
}

bool Checker::Start() {
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0) return false;
  const pid_t pid = fork();
  if (pid < 0) {
    const int e = errno;
    close(sv[0]), close(sv[1]);
    errno = e;
    return false;
  }
  if (pid == 0) {
    close(sv[0]);
    ChildLoop(sv[1]);
  }
  close(sv[1]);
  fd_ = sv[0];
  child_ = pid;
  busy_ = false;
  return true;
}

void Checker::ChildLoop(int fd) {
  // Only the socket and the standard descriptors stay: nothing else of the locker's.
  const int keep = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (keep < 0) _exit(1);
  if (keep != 3) {
    dup2(keep, 3);
    close(keep);
  }
  close_range(4, ~0U, 0);
  fd = 3;
  // Gone with the locker even while PAM works.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  signal(SIGPIPE, SIG_IGN);
  Password password;
  for (;;) {
    char* buffer = const_cast<char*>(password.Storage());
    const ssize_t n = recv(fd, buffer, Password::StorageSize(), MSG_TRUNC);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      password.Clear();
      _exit(0);
    }
    char answer = '0';
    // One byte beyond the capacity at most: what was cut off is never right.
    if (static_cast<size_t>(n) <= Password::kCapacity) {
      buffer[n] = '\0';
      answer = check_(buffer) ? '1' : '0';
    }
    password.Clear();
    if (send(fd, &answer, 1, MSG_NOSIGNAL) != 1) _exit(0);
  }
}

bool Checker::Submit(Password& password) {
  if (busy_) {
    password.Clear();
    return false;
  }
  if (child_ <= 0 && !Start()) {
    password.Clear();
    return false;
  }
  // An empty message would read as the locker's end: nothing typed is never checked.
  const size_t size = password.Size();
  const ssize_t n = size ? send(fd_, password.Data(), size, MSG_NOSIGNAL) : -1;
  password.Clear();
  if (n != static_cast<ssize_t>(size)) {
    Stop();
    return false;
  }
  busy_ = true;
  return true;
}

Checker::Result Checker::Poll() {
  if (!busy_ || fd_ < 0) return Result::kNone;
  char answer = 0;
  const ssize_t n = recv(fd_, &answer, 1, MSG_DONTWAIT);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return Result::kNone;
  if (n == 1) {
    busy_ = false;
    return answer == '1' ? Result::kRight : Result::kWrong;
  }
  Stop();
  return Result::kBroken;
}

}  // namespace lock
