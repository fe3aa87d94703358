#pragma once
// X errors, trapped: none ends the program. Xlib has one error handler for the whole process,
// so every connection of ours shares this one; install it again after a library (SDL) set its
// own. The same goes for the handler of a lost connection.
#include <X11/Xlib.h>

namespace x11 {

void TrapErrors();

// A lost connection to the X server (it ended, or was reset) is an error: the program says so
// and ends at once with status 1, whatever it was doing; nothing is left to draw on. SIGPIPE is
// ignored from then on (programs the process starts get it back).
void EndOnLostDisplay();

// The code of the last X error since BeginTrap (0: none).
void BeginTrap();
int TrapError();

// Runs f with X errors trapped; true when it caused none.
template <typename F>
bool Trapped(Display* d, F&& f) {
  XSync(d, False);
  BeginTrap();
  f();
  XSync(d, False);
  return TrapError() == 0;
}

// An error about this window that says it is gone (BadWindow, BadDrawable, BadMatch) marks it
// lost, whenever it comes: a host may destroy its window between any two of our requests.
void GuardWindow(Window w);
bool WindowLost();
void MarkWindowLost();

}  // namespace x11
