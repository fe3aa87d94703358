#include "platform/sdl/instance.h"

#include <string>

namespace sdl {

Atom InstanceLock::Selection() const {
  const std::string name = "_VELMORA_INSTANCE_S" + std::to_string(DefaultScreen(d_));
  return XInternAtom(d_, name.c_str(), False);
}

Window InstanceLock::OtherOwner() const {
  const Window w = XGetSelectionOwner(d_, Selection());
  return w == owner_ ? 0 : w;
}

bool InstanceLock::Take() {
  if (owner_) return true;
  if (!session_.Take()) return false;
  const Atom selection = Selection();
  XSetWindowAttributes none{};
  const Window mine = XCreateWindow(d_, DefaultRootWindow(d_), -1, -1, 1, 1, 0, 0, InputOnly,
                                    CopyFromParent, 0, &none);
  // Looking and taking under a server grab: of two starts at once, exactly one finds it free.
  XGrabServer(d_);
  const bool free = XGetSelectionOwner(d_, selection) == None;
  if (free) XSetSelectionOwner(d_, selection, mine, CurrentTime);
  const bool ours = free && XGetSelectionOwner(d_, selection) == mine;
  XUngrabServer(d_);
  XSync(d_, False);
  if (!ours) {
    XDestroyWindow(d_, mine);
    XFlush(d_);
    return false;
  }
  owner_ = mine;
  return true;
}

}  // namespace sdl
