#pragma once
// Integer conversions and checked arithmetic with the run time's rules: conversions round to
// nearest with ties to even; anything that does not fit the target width is an overflow error.
#include <cstdint>

namespace vb {

int16_t CInt(double v);
int32_t CLng(double v);

int16_t AddInt(int16_t a, int16_t b);
int32_t AddLng(int32_t a, int32_t b);
int16_t SubInt(int16_t a, int16_t b);
int32_t SubLng(int32_t a, int32_t b);
int16_t MulInt(int16_t a, int16_t b);

// Floating-point results are checked: an overflow, a division by zero or an invalid operation
// (a NaN) is an error, as it is in the run time.
double CheckFloat(double v);
float CheckSingle(double v);  // rounds to single; overflow of the single range fails
double Divide(double a, double b);

}  // namespace vb
