/*
 * Keeps one 24-bit generator state and one queue of scripted draws for the process. Randomize
 * mixes a seed into the state and Rnd steps it. Rnd serves the queue first, and neither Randomize
 * nor ResetRnd empties it.
 */
#include "runtime/random.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <deque>

namespace vb {
namespace {

constexpr uint32_t kFirstState = 0x50000;
uint32_t g_state = kFirstState;  // the generator's state, 24 bits
std::deque<float> g_script;

}  // namespace

float Rnd() {
  if (!g_script.empty()) {
    const float v = g_script.front();
    g_script.pop_front();
    return v;
  }
  // A 24-bit linear congruential generator; the result is an exact single in [0, 1).
  g_state = (g_state * 0x43FD43FDu + 0xC39EC3u) & 0xFFFFFFu;
  // A single holds 24 bits exactly, so no rounding reaches 1. From 0x50000 the first draw is
  // 0xB49EC3 / 2^24, about 0.70555.
  return static_cast<float>(g_state) / 16777216.0f;
}

// Folds the seed's 64 bits to 16 and places them above the state's low byte, which survives. From
// the first state, 1.0 gives 0x3FF000.
void Randomize(double seed) {
  uint64_t bits;
  std::memcpy(&bits, &seed, sizeof bits);
  const uint32_t mixed = static_cast<uint32_t>(bits ^ (bits >> 32));
  g_state = (g_state & 0xFF) | ((((mixed & 0xFFFF) ^ (mixed >> 16)) & 0xFFFF) << 8);
}

void ResetRnd() {
  g_state = kFirstState;
}

double SecondsSinceMidnight() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &t);
#else
  localtime_r(&t, &local);
#endif
  const auto sub =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
         static_cast<double>(sub) / 1000.0;
}

void ScriptRnd(std::vector<float> draws) {
  g_script.assign(draws.begin(), draws.end());
}

}  // namespace vb
