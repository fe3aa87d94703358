#pragma once
// One saver or settings dialog per login session, whatever display it runs on: an flock on a
// file in $XDG_RUNTIME_DIR, held for the life of the process. The X11 programs take it beside
// their X selection and the native Wayland saver takes it alone, so a dialog through Xwayland
// and a saver on the compositor exclude each other.
namespace lnx {

class SessionLock {
 public:
  SessionLock() = default;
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
  int fd_ = -1;
};

}  // namespace lnx
