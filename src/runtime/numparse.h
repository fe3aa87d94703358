#pragma once
// The two ways the start-up reads a number from text.
#include <cstdint>
#include <string_view>

namespace vb {

// Lenient: blanks, tabs and line feeds are dropped wherever they stand, then a number is read
// from the start (sign, digits, one decimal point, exponent; or &H hexadecimal, &O octal) up to
// the first character that cannot continue it. Nothing readable gives 0. Never fails.
double Val(std::string_view text);

// Strict: the whole text, blanks around it allowed, must be one number; a fraction rounds to
// nearest, ties to even. Anything else fails with a type mismatch, a value outside the 32-bit
// range with an overflow.
int32_t StrictLong(std::string_view text);

}  // namespace vb
