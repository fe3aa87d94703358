#pragma once
// The light's seed chosen on the command line: the second of the day whose start the light
// would be drawn for, so that a run shows exactly the frames `velmora-render --seed` draws.
#include <cstdint>
#include <string>

namespace saver {

constexpr int32_t kSecondsPerDay = 86400;

// A seed as written: decimal digits, 0 to 86399. False for anything else.
bool ParseSeed(const std::string& text, int32_t& seed);
// The light of every scene started from here on is the one a start at that second would pick.
void UseSeed(int32_t seed);

}  // namespace saver
