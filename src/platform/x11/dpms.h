#pragma once
// The X server's display power state (the DPMS extension): whether its screens are off.
#include <X11/Xlib.h>

namespace x11 {

// True while DPMS is enabled and the screens are in standby, suspend or off. False where the
// server has no DPMS (Xvfb, Xephyr, Xwayland): the screens are then taken as on.
bool ScreensOff(Display* x);

}  // namespace x11
