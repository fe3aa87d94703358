#pragma once
// One saver or settings dialog per login session, whatever display it runs on: an flock on a
// file in $XDG_RUNTIME_DIR, held for the life of the process. The X11 programs take it beside
// their X selection and the native Wayland saver takes it alone, so a dialog through Xwayland
// and a saver on the compositor exclude each other. `velmora --lock` holds another, so that a
// second locker finds the first (and asks it to lock at once, lock/control.h).
#include <string>

namespace lnx {

// $XDG_RUNTIME_DIR/name, or empty with the reason in *why (if given) when $XDG_RUNTIME_DIR is
// not a private directory of ours: a file in a directory others can write to could be taken
// away or held by them.
std::string RuntimePath(const char* name, std::string* why = nullptr);

class SessionLock {
 public:
  // name: the file's in $XDG_RUNTIME_DIR (the locker holds one of its own).
  explicit SessionLock(const char* name = "velmora.lock") : name_(name) {}
  ~SessionLock();
  SessionLock(const SessionLock&) = delete;
  SessionLock& operator=(const SessionLock&) = delete;

  enum class Hold { kOurs, kElsewhere, kUnusable };
  // Takes the lock unless another process holds it. kUnusable, with the reason in *why, where
  // there is no file to hold: no private runtime directory, or something at the file's name that
  // is not a file of ours (a symbolic link, a directory, a pipe, another's file).
  Hold Acquire(std::string* why = nullptr);
  // Whether another process holds the lock now (false where there is no usable runtime
  // directory: then only the display's own guard applies).
  bool HeldElsewhere() const;
  // Takes the lock unless another process holds it; true when it is ours (or there is no
  // usable runtime directory to hold one in).
  bool Take() { return Acquire() != Hold::kElsewhere; }

 private:
  const char* name_;
  int fd_ = -1;
};

}  // namespace lnx
