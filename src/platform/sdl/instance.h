#pragma once
// One saver or settings dialog per display, made atomic with an X selection: whoever owns it
// is the one running. Taken before the window is created, held for the life of the process.
// A later start reaches the running one through the selection's owner window.
#include <X11/Xlib.h>

namespace sdl {

class InstanceLock {
 public:
  explicit InstanceLock(Display* d) : d_(d) {}
  // The window that holds the selection for another client, or 0.
  Window OtherOwner() const;
  // Takes the selection unless another client holds it; true when it is ours.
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
};

}  // namespace sdl
