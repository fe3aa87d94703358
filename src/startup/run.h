#pragma once

namespace Velmora_B2 {
// Runs Main and then the toolkit's message loop until no window of ours is left; returns the
// exit status. A failure that reaches the top is reported by the platform and gives status 1.
// An End on the way returns its status too (on the headless backend: a test's run).
int RunProgram();
// The program from its start to its end: as RunProgram, and then the backend's EndProgram with
// the status, so that every end of the program takes the one way through the backend (the
// headless one unwinds: plat::ProgramEnded, once, with the status).
[[noreturn]] void RunToEnd();
}  // namespace Velmora_B2
