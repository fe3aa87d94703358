/*
 * Turns text into a light seed, bounded to 0 to 86399 before it is narrowed.
 */
#include "saver/seed.h"

#include "runtime/intparse.h"

namespace saver {

std::optional<int32_t> ParseSeed(std::string_view text) {
  const std::optional<int64_t> v = vb::ParseInteger(text, 0, vb::kSecondsPerDay - 1);
  if (!v) return std::nullopt;
  return static_cast<int32_t>(*v);
}

}  // namespace saver
