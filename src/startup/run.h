#pragma once
#include <cstdint>
#include <optional>

namespace Velmora_B2 {
// The light's seed the command line chose (`--seed N`, taken out by the program's main before
// the start-up reads its arguments), for every saver window the start-up makes and the
// locker's (SaverStartUp, LockStartUp); empty (as before any call): the time of day.
void SetSeed(std::optional<int32_t> seed);
// Runs Main and then the toolkit's message loop until no window of ours is left; returns the
// exit status. A failure that reaches the top is reported by the platform and gives status 1.
// An End on the way returns its status too (on the headless backend: a test's run).
int RunProgram();
// The program from its start to its end: as RunProgram, and then the backend's EndProgram with
// the status, so that every end of the program takes the one way through the backend (the
// headless one unwinds: plat::ProgramEnded, once, with the status).
[[noreturn]] void RunToEnd();
}  // namespace Velmora_B2
