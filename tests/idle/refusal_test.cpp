// What --idle --lock says where it cannot lock: the desktop's own lock, by its name.
#include "idle/refusal.h"

#include <gtest/gtest.h>

namespace {

TEST(IdleRefusal, NamesTheDesktopsOwnLock) {
  struct Case {
    // A colon-separated list, matched by whole entries and without regard to case: "ubuntu:GNOME"
    // and "gnome" both count as GNOME, "GNOMEX" does not.
    const char* desktop;
    // Decides the advice only when no known desktop matches: KDE gets the same text either way,
    // while a null desktop on X11 is pointed to xsecurelock.
    bool x11;
    const char* says;
  } cases[] = {
      {"GNOME", false, "GNOME locks the screen itself: Settings > Privacy > Screen Lock"},
      {"ubuntu:GNOME", false, "Settings > Privacy > Screen Lock"},
      {"gnome", true, "Settings > Privacy > Screen Lock"},
      {"KDE", false, "System Settings > Screen Locking"},
      {"KDE", true, "System Settings > Screen Locking"},
      {"GNOME-Flashback:GNOMEX", true, "xsecurelock"},  // not GNOME's name itself
      {nullptr, true, "xsecurelock"},
      {"sway", false, "ext-session-lock-v1"},
      {"", false, "use the desktop's own screen lock"},
  };
  for (const auto& c : cases) {
    const std::string text = idle::CannotLock(c.desktop, c.x11);
    EXPECT_NE(text.find(c.says), std::string::npos)
        << (c.desktop ? c.desktop : "(none)") << ": " << text;
    // Required of each row, whatever the desktop.
    EXPECT_NE(text.find("without --lock"), std::string::npos) << text;
  }
}

}  // namespace
