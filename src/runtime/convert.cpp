/*
 * Converts and combines numbers so that a result outside the target type raises an error instead
 * of wrapping or turning into infinity. CInt and CLng round first through RoundHalfEven, while
 * Divide and CheckSingle pass through CheckFloat.
 */
#include "runtime/convert.h"

#include <cfenv>
#include <cmath>
#include <limits>

#include "runtime/error.h"

namespace vb {
namespace {

double RoundHalfEven(double v) {
  if (std::isnan(v)) Raise(kOverflow);
  // nearbyint honours the current rounding mode, which the program never changes from
  // round-to-nearest-even.
  return std::nearbyint(v);
}

}  // namespace

int16_t CInt(double v) {
  const double r = RoundHalfEven(v);
  // The range is tested after rounding: 32767.4 becomes 32767 and passes, 32767.5 becomes 32768
  // and overflows, while -32768.5 ties to -32768 and passes.
  if (r < -32768.0 || r > 32767.0) Raise(kOverflow);
  return static_cast<int16_t>(r);
}

int32_t CLng(double v) {
  const double r = RoundHalfEven(v);
  if (r < -2147483648.0 || r > 2147483647.0) Raise(kOverflow);
  return static_cast<int32_t>(r);
}

int16_t AddInt(int16_t a, int16_t b) {
  // 32 bits hold the exact sum, so 32767 + 1 is seen as 32768.
  const int32_t r = int32_t{a} + int32_t{b};
  if (r < INT16_MIN || r > INT16_MAX) Raise(kOverflow);
  return static_cast<int16_t>(r);
}

int16_t SubInt(int16_t a, int16_t b) {
  const int32_t r = int32_t{a} - int32_t{b};
  if (r < INT16_MIN || r > INT16_MAX) Raise(kOverflow);
  return static_cast<int16_t>(r);
}

int16_t MulInt(int16_t a, int16_t b) {
  const int32_t r = int32_t{a} * int32_t{b};
  if (r < INT16_MIN || r > INT16_MAX) Raise(kOverflow);
  return static_cast<int16_t>(r);
}

int32_t AddLng(int32_t a, int32_t b) {
  int32_t r;
  if (__builtin_add_overflow(a, b, &r)) Raise(kOverflow);
  return r;
}

int32_t SubLng(int32_t a, int32_t b) {
  int32_t r;
  if (__builtin_sub_overflow(a, b, &r)) Raise(kOverflow);
  return r;
}

double CheckFloat(double v) {
  if (std::isnan(v)) Raise(kInvalidCall);
  if (std::isinf(v)) Raise(kOverflow);
  return v;
}

float CheckSingle(double v) {
  CheckFloat(v);
  const float f = static_cast<float>(v);
  // A finite double such as 1e39 becomes infinite as a float, which CheckFloat cannot see
  // beforehand.
  if (std::isinf(f)) Raise(kOverflow);
  return f;
}

double Divide(double a, double b) {
  if (b == 0.0) {
    if (a == 0.0 || std::isnan(a)) Raise(kOverflow);  // 0/0: the run time reports overflow
    Raise(kDivisionByZero);
  }
  return CheckFloat(a / b);
}

}  // namespace vb
