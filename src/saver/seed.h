#pragma once
// The light's seed chosen on the command line: the second of the day whose start the light
// would be drawn for, so that a run shows exactly the frames `velmora-render --seed` draws. It
// reaches the scene on the window's StartUp (start_up.h).
#include <cstdint>
#include <optional>
#include <string_view>

#include "runtime/random.h"

namespace saver {

// A seed as written: decimal digits, 0 to 86399 (vb::ParseInteger). Empty for anything else.
std::optional<int32_t> ParseSeed(std::string_view text);

}  // namespace saver
