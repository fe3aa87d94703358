#pragma once
// `velmora --lock`: the session locked through the Wayland compositor (ext-session-lock-v1),
// the wave on every output, the password checked with PAM.
namespace app {

// Runs the locker with the program's arguments (the first is --lock); the exit status: 0 once
// unlocked, 1 when it could not lock (the reason on stderr).
int RunLock(int argc, char** argv);

}  // namespace app
