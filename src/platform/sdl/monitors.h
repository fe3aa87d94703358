#pragma once
// The monitors of the X screen, as the server reports them.
#include <X11/Xlib.h>

#include <vector>

#include "platform/sdl/layout.h"

namespace sdl {

// RandR's monitors (1.5); where the server runs Xinerama over several screens, RandR sees only
// the first of them, and Xinerama's heads are taken instead. Empty when neither answers.
std::vector<Monitor> QueryMonitors(Display* d);

}  // namespace sdl
