#include "platform/linux/session_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace lnx {
namespace {

// The lock file, or empty when $XDG_RUNTIME_DIR is not a private directory of ours: a lock in a
// directory others can write to could be taken away or held by them.
std::string LockPath() {
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  if (!dir || dir[0] != '/') return "";
  struct stat st;
  if (stat(dir, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
      (st.st_mode & 0077) != 0) {
    return "";
  }
  return std::string(dir) + "/velmora.lock";
}

int OpenLock() {
  const std::string path = LockPath();
  if (path.empty()) return -1;
  return open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
}

bool TryLock(int fd) {
  int r;
  do r = flock(fd, LOCK_EX | LOCK_NB);
  while (r != 0 && errno == EINTR);
  return r == 0;
}

}  // namespace

SessionLock::~SessionLock() {
  if (fd_ >= 0) close(fd_);
}

bool SessionLock::HeldElsewhere() const {
  if (fd_ >= 0) return false;
  const int fd = OpenLock();
  if (fd < 0) return false;
  // A lock taken and dropped again on a description of our own: free means nobody holds it.
  const bool free = TryLock(fd);
  close(fd);
  return !free;
}

bool SessionLock::Take() {
  if (fd_ >= 0) return true;
  const int fd = OpenLock();
  if (fd < 0) return true;
  if (!TryLock(fd)) {
    close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

}  // namespace lnx
