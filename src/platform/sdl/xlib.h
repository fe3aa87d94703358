#pragma once
// The few Xlib helpers the desktop backend's parts share: X errors trapped around a call (the
// X11 backends' one trap, x11/xerror.h, which also ends the program on a lost display) and a
// window's title.
#include <X11/Xlib.h>

#include <string>

#include "platform/x11/xerror.h"

namespace sdl {

using x11::Trapped;

// _NET_WM_NAME, else WM_NAME.
std::string WindowTitle(Display* d, Window w);

}  // namespace sdl
