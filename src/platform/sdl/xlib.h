#pragma once
// The few Xlib helpers the desktop backend's parts share: X errors trapped around a call, a lost
// display, and a window's title.
#include <X11/Xlib.h>

#include <string>

namespace sdl {

// The error code of the last X error since Trapped began (0: none).
inline int g_xError = 0;
int TrapXError(Display*, XErrorEvent* e);
// The display connection went away: the program ends at once.
int DisplayGone(Display*);

// Runs f with X errors trapped; true when it caused none.
template <typename F>
bool Trapped(Display* d, F&& f) {
  XSync(d, False);
  g_xError = 0;
  f();
  XSync(d, False);
  return g_xError == 0;
}

// _NET_WM_NAME, else WM_NAME.
std::string WindowTitle(Display* d, Window w);

}  // namespace sdl
