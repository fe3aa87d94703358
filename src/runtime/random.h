#pragma once
// The run time's random numbers: uniform in [0, 1), seeded from the time of day.
#include <vector>

namespace vb {

float Rnd();
void Randomize(double seed);
double SecondsSinceMidnight();
// Tests and tools replace the next draws with fixed values, taken in order.
void ScriptRnd(std::vector<float> draws);
// Tools that want a repeatable run fix the time of day the generator is seeded from.
void FixTimeOfDay(double seconds);

}  // namespace vb
