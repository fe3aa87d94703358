/*
 * Lets one holder at a time claim a named file in the user's runtime directory, through flock.
 * RuntimePath vets the directory, OpenLock opens and checks the file in it, and TryLock tries the
 * lock without waiting. Acquire keeps the locked descriptor in fd_ until the destructor closes it,
 * while HeldElsewhere only probes.
 */
#include "platform/linux/session_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace lnx {
namespace {

void Say(std::string* why, const std::string& text) {
  if (why) *why = text;
}

int OpenLock(const char* name, std::string* why) {
  const std::string path = RuntimePath(name, why);
  if (path.empty()) return -1;
  // Not followed, never blocking (a pipe planted at the name), and only a file of ours counts.
  const int fd =
      open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK, 0600);
  if (fd < 0) {
    Say(why, "cannot open " + path + ": " +
                 (errno == ELOOP ? "it is a symbolic link" : std::strerror(errno)));
    return -1;
  }
  struct stat st;
  // Asked of the open descriptor, not the path, so the file checked is the one that gets locked.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
    Say(why, path + " is not a file of this user's");
    close(fd);
    return -1;
  }
  return fd;
}

// False means held through another open or any other flock failure; only an interrupted call is
// retried.
bool TryLock(int fd) {
  int r;
  do r = flock(fd, LOCK_EX | LOCK_NB);
  while (r != 0 && errno == EINTR);
  return r == 0;
}

}  // namespace

std::string RuntimePath(const char* name, std::string* why) {
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  if (!dir || !*dir) {
    Say(why, "XDG_RUNTIME_DIR is not set");
    return "";
  }
  const std::string d(dir);
  if (dir[0] != '/') {
    Say(why, "XDG_RUNTIME_DIR (" + d + ") is not an absolute path");
    return "";
  }
  struct stat st;
  if (stat(dir, &st) != 0 || !S_ISDIR(st.st_mode)) {
    Say(why, "XDG_RUNTIME_DIR (" + d + ") is not a directory");
    return "";
  }
  if (st.st_uid != geteuid()) {
    Say(why, "XDG_RUNTIME_DIR (" + d + ") is not this user's own");
    return "";
  }
  // Any group or other bit refuses the directory: 0750 leaves 0050 under the mask, 0700 leaves 0.
  if ((st.st_mode & 0077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    Say(why, "XDG_RUNTIME_DIR (" + d + ") is open to other users (mode " + mode + ")");
    return "";
  }
  return d + "/" + name;
}

SessionLock::~SessionLock() {
  if (fd_ >= 0) close(fd_);
}

bool SessionLock::HeldElsewhere() const {
  // Must come first: flock belongs to each separate open, so the probe below would clash with our
  // own lock and report it as another's.
  if (fd_ >= 0) return false;
  const int fd = OpenLock(name_, nullptr);
  if (fd < 0) return false;
  // A lock taken and dropped again on a description of our own: free means nobody holds it.
  const bool free = TryLock(fd);
  close(fd);
  return !free;
}

SessionLock::Hold SessionLock::Acquire(std::string* why) {
  if (fd_ >= 0) return Hold::kOurs;
  const int fd = OpenLock(name_, why);
  if (fd < 0) return Hold::kUnusable;
  if (!TryLock(fd)) {
    close(fd);
    return Hold::kElsewhere;
  }
  // The lock lasts only while this descriptor is open, so it is not closed here.
  fd_ = fd;
  return Hold::kOurs;
}

}  // namespace lnx
