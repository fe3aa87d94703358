#pragma once
// One saver or settings dialog per display, made atomic with an X selection: whoever owns it
// is the one running. Taken before the window is created, held for the life of the process,
// together with the session's lock (linux/session_lock.h), which a saver running natively on a
// Wayland compositor holds too. A later start reaches the running one through the selection's
// owner window.
#include <X11/Xlib.h>

#include "platform/linux/session_lock.h"

namespace sdl {

class InstanceLock {
 public:
  explicit InstanceLock(Display* d) : d_(d) {}
  // The window that holds the selection for another client, or 0.
  Window OtherOwner() const;
  // Whether another process of this session holds the session's lock (one with no X window).
  bool HeldInSession() const { return session_.HeldElsewhere(); }
  // Takes the session's lock and the selection unless another holds either; true when both
  // are ours.
  bool Take();

  // Asks the instance that holds the selection to bring its window w to the front, stamped
  // with the server's time now; false when no other instance holds it.
  bool AskToActivate(Window w);
  // Whether e is such a request, sent to our own owner window: the window it names and its time.
  bool IsActivateRequest(const XEvent& e, Window* w, Time* when) const;

 private:
  Atom Selection() const;
  Display* d_;
  Window owner_ = 0;  // our own (unmapped, input-only) owner window
  lnx::SessionLock session_;
};

}  // namespace sdl
