/*
 * Runs copies of the current program and learns of their end through pidfds, which a caller can
 * poll beside its other descriptors. Start files a child's pid and descriptor in children_ under
 * its tag; Dispatch reaps the ended ones, drops their entries and then reports them. The
 * destructor closes the descriptors but neither ends the children nor waits for them.
 */
#include "platform/linux/child_runner.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

extern char** environ;

namespace lnx {

ChildRunner::~ChildRunner() {
  for (auto& [tag, child] : children_) close(child.pidfd);
}

bool ChildRunner::Start(int tag, const std::vector<std::string>& args) {
  // A tag stays taken until Dispatch has reaped its child, even if that child has already ended.
  if (children_.count(tag)) return false;
  std::vector<std::string> storage{"velmora"};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers reach into storage, which must not change until the spawn is done.
  for (std::string& a : storage) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  // Blocked and ignored signals carry over an exec. The child starts with none blocked and these
  // five at their default action, so the SIGTERM from Terminate can end it.
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (const int s : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGCHLD}) sigaddset(&defaults, s);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int e = posix_spawn(&pid, "/proc/self/exe", nullptr, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  std::string line;
  for (const auto& a : storage) line += (line.empty() ? "" : " ") + a;
  if (e != 0) {
    std::fprintf(stderr, "velmora: cannot start '%s': %s\n", line.c_str(), std::strerror(e));
    return false;
  }
  // By the system call: Debian 12's header declares it without C linkage for C++.
  const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) {
    // Without it the end could not be seen: the child is not left running unwatched.
    std::fprintf(stderr, "velmora: cannot watch '%s' (pidfd_open: %s)\n", line.c_str(),
                 std::strerror(errno));
    kill(pid, SIGTERM);
    // Reaped here, because a child that never enters children_ is not seen by Dispatch and would
    // stay a zombie.
    waitpid(pid, nullptr, 0);
    return false;
  }
  children_[tag] = Child{pid, fd};
  return true;
}

void ChildRunner::Terminate(int tag) {
  const auto it = children_.find(tag);
  if (it != children_.end()) kill(it->second.pid, SIGTERM);
}

std::vector<int> ChildRunner::Fds() const {
  std::vector<int> fds;
  for (const auto& [tag, child] : children_) fds.push_back(child.pidfd);
  return fds;
}

void ChildRunner::Dispatch(plat::ChildEvents& events) {
  // Told after the list is settled: a handler may start another child.
  std::vector<std::pair<int, int>> ended;
  for (auto it = children_.begin(); it != children_.end();) {
    int status = 0;
    pid_t r;
    // WNOHANG makes this return 0 at once for a child still running.
    do r = waitpid(it->second.pid, &status, WNOHANG);
    while (r < 0 && errno == EINTR);
    if (r == 0) {
      ++it;
      continue;
    }
    const int tag = it->first;
    close(it->second.pidfd);
    it = children_.erase(it);
    // An exit with 3 gives 3, an end by SIGTERM (15) gives 143, and a failed waitpid leaves 1.
    int code = 1;
    if (r > 0 && WIFEXITED(status)) code = WEXITSTATUS(status);
    if (r > 0 && WIFSIGNALED(status)) code = 128 + WTERMSIG(status);
    ended.emplace_back(tag, code);
  }
  for (const auto& [tag, code] : ended) events.Ended(tag, code);
}

}  // namespace lnx
