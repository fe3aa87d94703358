#include "platform/sdl/instance.h"

#include <X11/Xatom.h>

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

namespace {
Atom ActivateAtom(Display* d) {
  return XInternAtom(d, "_VELMORA_ACTIVATE", False);
}
Bool IsPropertyNotifyOn(Display*, XEvent* e, XPointer w) {
  return e->type == PropertyNotify && e->xproperty.window == *reinterpret_cast<Window*>(w);
}
}  // namespace

bool InstanceLock::AskToActivate(Window w) {
  const Window other = OtherOwner();
  if (!other) return false;
  // The server's time now, from a property change on a window of our own: a window manager
  // lets the running instance take the focus for a request as recent as this start.
  XSetWindowAttributes attrs{};
  attrs.event_mask = PropertyChangeMask;
  Window stamp = XCreateWindow(d_, DefaultRootWindow(d_), -1, -1, 1, 1, 0, 0, InputOnly,
                               CopyFromParent, CWEventMask, &attrs);
  const Atom atom = ActivateAtom(d_);
  XChangeProperty(d_, stamp, atom, XA_ATOM, 32, PropModeAppend, nullptr, 0);
  XEvent e;
  XIfEvent(d_, &e, IsPropertyNotifyOn, reinterpret_cast<XPointer>(&stamp));
  XDestroyWindow(d_, stamp);
  XEvent m{};
  m.xclient.type = ClientMessage;
  m.xclient.window = other;
  m.xclient.message_type = atom;
  m.xclient.format = 32;
  m.xclient.data.l[0] = static_cast<long>(w);
  m.xclient.data.l[1] = static_cast<long>(e.xproperty.time);
  XSendEvent(d_, other, False, NoEventMask, &m);
  // Waited for: this start ends at once, and what it merely flushed might not be handled.
  XSync(d_, False);
  return true;
}

bool InstanceLock::IsActivateRequest(const XEvent& e, Window* w, Time* when) const {
  if (e.type != ClientMessage || !owner_ || e.xclient.window != owner_ || e.xclient.format != 32 ||
      e.xclient.message_type != ActivateAtom(d_))
    return false;
  *w = static_cast<Window>(e.xclient.data.l[0]);
  *when = static_cast<Time>(e.xclient.data.l[1]);
  return true;
}

}  // namespace sdl
