#include "saver/seed.h"

#include "runtime/random.h"

namespace saver {

bool ParseSeed(const std::string& text, int32_t& seed) {
  if (text.empty() || text.size() > 5) return false;
  int32_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v >= kSecondsPerDay) return false;
  seed = v;
  return true;
}

void UseSeed(int32_t seed) {
  vb::FixTimeOfDay(static_cast<double>(seed));
}

}  // namespace saver
