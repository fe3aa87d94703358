#pragma once
// Truth values are 16-bit integers: True is -1 (all bits set), False is 0.
#include <cstdint>

namespace vb {

using Bool = int16_t;
inline constexpr Bool kTrue = -1;
inline constexpr Bool kFalse = 0;

constexpr Bool ToBool(bool b) {
  return b ? kTrue : kFalse;
}
constexpr bool IsTrue(Bool b) {
  return b != 0;
}

}  // namespace vb
