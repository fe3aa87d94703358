#pragma once
// Where `velmora --idle --lock` cannot lock (a compositor without ext-session-lock-v1, as
// GNOME's and KDE's, or an X11 session), what it says instead: the desktop's own lock.
#include <string>

namespace idle {

// Whether $XDG_CURRENT_DESKTOP (a colon-separated list, may be null) names that desktop.
bool NamesDesktop(const char* desktop, const char* name);

// desktop: $XDG_CURRENT_DESKTOP (may be null); x11: the session is an X11 one.
std::string CannotLock(const char* desktop, bool x11);

}  // namespace idle
