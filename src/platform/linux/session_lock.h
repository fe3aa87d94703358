#pragma once
// One saver or settings dialog per login session, whatever display it runs on: an flock on a
// file in $XDG_RUNTIME_DIR, held for the life of the process. The X11 programs take it beside
// their X selection and the native Wayland saver takes it alone, so a dialog through Xwayland
// and a saver on the compositor exclude each other. `velmora --lock` holds another, so that a
// second locker ends at once.
namespace lnx {

class SessionLock {
 public:
  // name: the file's in $XDG_RUNTIME_DIR (the locker holds one of its own).
  explicit SessionLock(const char* name = "velmora.lock") : name_(name) {}
  ~SessionLock();
  SessionLock(const SessionLock&) = delete;
  SessionLock& operator=(const SessionLock&) = delete;

  // Whether another process holds the lock now (false where there is no usable runtime
  // directory: then only the display's own guard applies).
  bool HeldElsewhere() const;
  // Takes the lock unless another process holds it; true when it is ours (or there is no
  // usable runtime directory to hold one in).
  bool Take();

 private:
  const char* name_;
  int fd_ = -1;
};

}  // namespace lnx
