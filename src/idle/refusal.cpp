/*
 * Builds the message shown when the session cannot be locked, choosing the advice by desktop name
 * and session type. A desktop recognised in the list supplies its own advice in both branches;
 * otherwise a general hint for that session type is used.
 */
#include "idle/refusal.h"

#include <cctype>
#include <cstring>

namespace idle {

bool NamesDesktop(const char* desktop, const char* name) {
  if (!desktop) return false;
  const size_t n = std::strlen(name);
  for (const char* p = desktop; *p;) {
    const char* end = std::strchr(p, ':');
    const size_t len = end ? static_cast<size_t>(end - p) : std::strlen(p);
    // Whole entries are compared, ignoring case: "ubuntu:GNOME" matches GNOME at its second entry,
    // while "GNOME-Classic" does not. Equal lengths also keep p[i] inside the entry.
    bool same = len == n;
    for (size_t i = 0; same && i < n; ++i)
      same = std::toupper(static_cast<unsigned char>(p[i])) ==
             std::toupper(static_cast<unsigned char>(name[i]));
    if (same) return true;
    if (!end) break;
    // After a trailing colon this lands on the terminating null, which ends the loop.
    p = end + 1;
  }
  return false;
}

std::string CannotLock(const char* desktop, bool x11) {
  std::string own;
  if (NamesDesktop(desktop, "GNOME"))
    own = "GNOME locks the screen itself: Settings > Privacy > Screen Lock";
  else if (NamesDesktop(desktop, "KDE"))
    own = "KDE Plasma locks the screen itself: System Settings > Screen Locking";
  if (x11) {
    const std::string why = "--lock locks Wayland sessions only, and this is an X11 one; ";
    return why +
           (own.empty() ? "on X11, lock with xsecurelock or the xscreensaver daemon, which show "
                          "the wave through velmora-xss"
                        : own) +
           " (velmora --idle SECONDS without --lock runs the saver)";
  }
  const std::string why =
      "--lock needs a compositor that offers ext-session-lock-v1, and this "
      "one does not; ";
  return why + (own.empty() ? "use the desktop's own screen lock" : own) +
         " (velmora --idle SECONDS without --lock runs the saver)";
}

}  // namespace idle
