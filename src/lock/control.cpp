#include "lock/control.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <string_view>

#include "platform/linux/clock.h"

namespace lock {
namespace {

constexpr std::string_view kRequest = "lock-now\n";
constexpr std::string_view kLocked = "locked\n";
constexpr uint32_t kListener = 0;  // epoll data of the listening socket; clients are 1 + slot

bool Address(const std::string& path, sockaddr_un* a) {
  *a = {};
  a->sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof a->sun_path) return false;
  std::memcpy(a->sun_path, path.data(), path.size());
  return true;
}

uint64_t NowMs() {
  return lnx::MonotonicNs() / 1000000u;
}

bool PeerUid(int fd, uid_t uid, pid_t* pid) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return false;
  if (pid) *pid = cred.pid;
  return cred.uid == uid;
}

}  // namespace

bool ControlServer::Listen(const std::string& path, uid_t uid, std::string* why) {
  Close();
  sockaddr_un a;
  if (!Address(path, &a)) {
    *why = "the control socket's path is too long: " + path;
    return false;
  }
  // The name is ours while we hold the locker's lock: a socket there is a dead locker's.
  struct stat st;
  if (lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode) || st.st_uid != geteuid()) {
      *why = "something other than a socket of this user's is at " + path;
      return false;
    }
    if (unlink(path.c_str()) != 0) {
      *why = "cannot remove the old socket " + path + ": " + std::strerror(errno);
      return false;
    }
  } else if (errno != ENOENT) {
    *why = "cannot look at " + path + ": " + std::strerror(errno);
    return false;
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    *why = std::string("cannot make the control socket: ") + std::strerror(errno);
    return false;
  }
  // Only the user may connect, whatever the directory allows.
  const mode_t old = umask(0077);
  const int bound = bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a);
  umask(old);
  if (bound != 0 || listen(fd, static_cast<int>(kMaxClients)) != 0 ||
      lstat(path.c_str(), &st) != 0) {
    *why = "cannot serve at " + path + ": " + std::strerror(errno);
    close(fd);
    return false;
  }
  const int ep = epoll_create1(EPOLL_CLOEXEC);
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.u32 = kListener;
  if (ep < 0 || epoll_ctl(ep, EPOLL_CTL_ADD, fd, &ev) != 0) {
    *why = std::string("cannot watch the control socket: ") + std::strerror(errno);
    if (ep >= 0) close(ep);
    close(fd);
    unlink(path.c_str());
    return false;
  }
  path_ = path, dev_ = st.st_dev, ino_ = st.st_ino, uid_ = uid;
  listen_ = fd, epoll_ = ep;
  return true;
}

void ControlServer::Drop(Client& c) {
  if (c.fd < 0) return;
  epoll_ctl(epoll_, EPOLL_CTL_DEL, c.fd, nullptr);
  close(c.fd);
  c = Client{};
}

void ControlServer::Accept(uint64_t nowMs) {
  for (;;) {
    const int fd = accept4(listen_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // none waiting (or no descriptor to spare: they wait in the backlog)
    }
    Client* free = nullptr;
    for (Client& c : clients_)
      if (c.fd < 0 && !free) free = &c;
    if (!PeerUid(fd, uid_, nullptr) || !free) {
      close(fd);  // another user's, or one too many: turned away at once
      continue;
    }
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u32 = 1 + static_cast<uint32_t>(free - clients_);
    if (epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev) != 0) {
      close(fd);
      continue;
    }
    free->fd = fd, free->since = nowMs;
  }
}

bool ControlServer::Read(Client& c) {
  const ssize_t n = recv(c.fd, c.line + c.size, sizeof c.line - c.size, MSG_DONTWAIT);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return false;
  if (n <= 0) {
    Drop(c);  // gone before asking
    return false;
  }
  c.size += static_cast<size_t>(n);
  const std::string_view got(c.line, c.size);
  const size_t end = got.find('\n');
  if (end == std::string_view::npos) {
    if (c.size == sizeof c.line || !kRequest.starts_with(got)) Drop(c);
    return false;
  }
  if (got.substr(0, end + 1) != kRequest) {
    Drop(c);
    return false;
  }
  // Asked: nothing more is read from it; its hanging up is still seen (EPOLLHUP always is).
  c.asked = true;
  epoll_event ev{};
  ev.data.u32 = 1 + static_cast<uint32_t>(&c - clients_);
  epoll_ctl(epoll_, EPOLL_CTL_MOD, c.fd, &ev);
  return true;
}

bool ControlServer::Serve(uint64_t nowMs) {
  if (epoll_ < 0) return false;
  // Those that said nothing in time go first: their places are free for the clients now coming.
  for (Client& c : clients_)
    if (c.fd >= 0 && !c.asked && nowMs - c.since >= kRequestMs) Drop(c);
  bool asked = false;
  epoll_event events[kMaxClients + 1];
  int n;
  do n = epoll_wait(epoll_, events, static_cast<int>(kMaxClients + 1), 0);
  while (n < 0 && errno == EINTR);
  for (int i = 0; i < n; ++i) {
    const uint32_t id = events[i].data.u32;
    if (id == kListener) {
      Accept(nowMs);
      continue;
    }
    Client& c = clients_[id - 1];
    if (c.fd < 0) continue;
    if (c.asked) {
      if (events[i].events & (EPOLLHUP | EPOLLERR)) Drop(c);  // gave up waiting
    } else if (Read(c)) {
      asked = true;
    }
  }
  return asked;
}

void ControlServer::Confirm() {
  for (Client& c : clients_) {
    if (c.fd < 0 || !c.asked) continue;
    // A fresh connection's buffer takes these few bytes; one that went is simply let go.
    (void)!send(c.fd, kLocked.data(), kLocked.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    Drop(c);
  }
}

void ControlServer::Close() {
  for (Client& c : clients_) Drop(c);
  if (listen_ >= 0) {
    // Only the socket made here: one that replaced it is not ours to remove.
    struct stat st;
    if (lstat(path_.c_str(), &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_)
      unlink(path_.c_str());
    close(listen_);
  }
  if (epoll_ >= 0) close(epoll_);
  listen_ = -1, epoll_ = -1;
  path_.clear();
}

size_t ControlServer::Clients() const {
  return static_cast<size_t>(std::count_if(std::begin(clients_), std::end(clients_),
                                           [](const Client& c) { return c.fd >= 0; }));
}

size_t ControlServer::Waiting() const {
  return static_cast<size_t>(std::count_if(std::begin(clients_), std::end(clients_),
                                           [](const Client& c) { return c.fd >= 0 && c.asked; }));
}

Answer AskToLockNow(const std::string& path, uid_t uid, uint64_t deadlineMs, pid_t* server) {
  sockaddr_un a;
  if (!Address(path, &a)) return Answer::kGone;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return Answer::kGone;
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  int r;
  do r = connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a);
  while (r != 0 && errno == EINTR);
  // Nothing there, a socket nobody listens on, or a backlog full of clients not taken in.
  if (r != 0) return Answer::kGone;
  if (!PeerUid(fd, uid, server)) return Answer::kForeign;
  if (send(fd, kRequest.data(), kRequest.size(), MSG_NOSIGNAL) !=
      static_cast<ssize_t>(kRequest.size()))
    return Answer::kGone;
  char got[16];
  size_t size = 0;
  for (;;) {
    const uint64_t now = NowMs();
    if (now >= deadlineMs) return Answer::kNoAnswer;
    pollfd p{fd, POLLIN, 0};
    const int ms = static_cast<int>(std::min<uint64_t>(deadlineMs - now, 1000));
    const int ready = poll(&p, 1, ms);
    if (ready < 0 && errno != EINTR) return Answer::kGone;
    if (ready <= 0) continue;
    const ssize_t n = recv(fd, got + size, sizeof got - size, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) return Answer::kGone;
    size += static_cast<size_t>(n);
    const std::string_view line(got, size);
    if (line.find('\n') != std::string_view::npos || size == sizeof got)
      return line == kLocked ? Answer::kLocked : Answer::kGone;
  }
}

SecondStart AskRunningLocker(const std::string& path, uid_t uid, uint64_t deadlineMs,
                             const std::function<bool()>& takeLock, pid_t* server) {
  for (;;) {
    switch (AskToLockNow(path, uid, deadlineMs, server)) {
      case Answer::kLocked:
        return SecondStart::kConfirmed;
      case Answer::kNoAnswer:
        return SecondStart::kNoAnswer;
      case Answer::kForeign:
        return SecondStart::kForeign;
      case Answer::kGone:
        break;
    }
    if (takeLock()) return SecondStart::kFree;
    const uint64_t now = NowMs();
    if (now >= deadlineMs) return SecondStart::kNoAnswer;
    // The other locker is about to listen, or about to end: it is looked at again shortly.
    lnx::SleepUntilNs((std::min(deadlineMs, now + 20)) * 1000000u);
  }
}

}  // namespace lock
