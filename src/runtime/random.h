#pragma once
// The run time's random numbers: uniform in [0, 1), seeded from the time of day.
#include <cstdint>
#include <vector>

namespace vb {

// What SecondsSinceMidnight can give is below this; a chosen second (--seed) is too.
constexpr int32_t kSecondsPerDay = 86400;

float Rnd();
void Randomize(double seed);
// The generator as a program's start has it: the next Randomize then draws what the first one
// of a fresh run would with that seed, however much was drawn before (a scene started anew at a
// chosen second gets that second's light again).
void ResetRnd();
double SecondsSinceMidnight();
// Tests and tools replace the next draws with fixed values, taken in order.
void ScriptRnd(std::vector<float> draws);

}  // namespace vb
