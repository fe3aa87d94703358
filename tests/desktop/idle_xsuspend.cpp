// A client that keeps an X session awake the way browsers and games do: it suspends the X
// server's screen saver (XScreenSaverSuspend), prints "suspended", and holds it until the end of
// its standard input.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <unistd.h>

#include <cstdio>

int main() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "idle_xsuspend: no X display\n");
    return 1;
  }
  XScreenSaverSuspend(d, True);
  XSync(d, False);
  std::printf("suspended\n");
  std::fflush(stdout);
  char c;
  while (read(0, &c, 1) > 0) {
  }
  XScreenSaverSuspend(d, False);
  XCloseDisplay(d);
  return 0;
}
