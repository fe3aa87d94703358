#include "platform/x11/xerror.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>

namespace x11 {
namespace {

// Xlib's handlers take no context.
int g_error = 0;
Window g_guarded = 0;
bool g_lost = false;

int OnError(Display*, XErrorEvent* e) {
  g_error = e->error_code;
  if (g_guarded && e->resourceid == g_guarded &&
      (e->error_code == BadWindow || e->error_code == BadDrawable || e->error_code == BadMatch)) {
    g_lost = true;
  }
  return 0;
}

// Xlib ends the process itself if this returns.
int OnLostDisplay(Display*) {
  std::fflush(nullptr);
  std::fputs("velmora: lost the connection to the X display\n", stderr);
  _exit(1);
}

}  // namespace

void TrapErrors() {
  XSetErrorHandler(OnError);
}

void EndOnLostDisplay() {
  XSetIOErrorHandler(OnLostDisplay);
  // A write to a server that just went away would otherwise end the program silently by
  // SIGPIPE (status 141) instead of through the handler above.
  std::signal(SIGPIPE, SIG_IGN);
}

void BeginTrap() {
  g_error = 0;
}

int TrapError() {
  return g_error;
}

void GuardWindow(Window w) {
  g_guarded = w;
  // A new guard starts clean, forgetting the previous window's loss.
  g_lost = false;
}

bool WindowLost() {
  return g_lost;
}

void MarkWindowLost() {
  g_lost = true;
}

}  // namespace x11
