// The one strict integer reading of every option: the whole text, its base's digits, a sign
// only where the range has negatives, the range checked without overflow.
#include "runtime/intparse.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

constexpr int64_t kMin = INT64_MIN, kMax = INT64_MAX;

TEST(ParseInteger, WholeTextInRangeOrNothing) {
  struct Case {
    std::string text;
    int64_t lo, hi;
    int base;
    std::optional<int64_t> value;  // empty: refused
  } cases[] = {
      {"0", 0, 86399, 10, 0},
      {"86399", 0, 86399, 10, 86399},
      {"86400", 0, 86399, 10, std::nullopt},
      {"007", 0, 86399, 10, 7},  // leading zeros are digits
      {std::string(40, '0') + "7", 0, 86399, 10, 7},
      {"", 0, 10, 10, std::nullopt},
      {"-1", 0, 86399, 10, std::nullopt},  // -1 is no second of the day, nor "none"
      {"-0", 0, 10, 10, std::nullopt},     // no sign where the range has no negatives
      {"+7", 0, 10, 10, std::nullopt},
      {"+7", -10, 10, 10, std::nullopt},
      {" 7", 0, 10, 10, std::nullopt},
      {"7 ", 0, 10, 10, std::nullopt},
      {"7\n", 0, 10, 10, std::nullopt},
      {"\t7", 0, 10, 10, std::nullopt},
      {"7x", 0, 10, 10, std::nullopt},
      {"7.0", 0, 10, 10, std::nullopt},
      {"1e3", 0, 10000, 10, std::nullopt},
      {"0x10", 0, 100, 10, std::nullopt},  // no prefix: the caller takes a window id's off
      {"&H10", 0, 100, 10, std::nullopt},
      {"-", -10, 10, 10, std::nullopt},
      {"--5", -10, 10, 10, std::nullopt},
      {"5-", -10, 10, 10, std::nullopt},
      {"-5", -10, 10, 10, -5},
      {"-0", -10, 10, 10, 0},
      {"-11", -10, 10, 10, std::nullopt},
      {"-3", -10, -2, 10, -3},
      {"-1", -10, -2, 10, std::nullopt},
      {"3", -10, -2, 10, std::nullopt},
      {std::string("1\0"
                   "2",
                   3),
       0, 100, 10, std::nullopt},              // a NUL inside
      {"\xd9\xa3", 0, 100, 10, std::nullopt},  // a digit of another script
      // The ends of 32 and 64 bits, and far beyond them, in both directions.
      {"2147483647", INT32_MIN, INT32_MAX, 10, INT32_MAX},
      {"2147483648", INT32_MIN, INT32_MAX, 10, std::nullopt},
      {"-2147483648", INT32_MIN, INT32_MAX, 10, INT32_MIN},
      {"-2147483649", INT32_MIN, INT32_MAX, 10, std::nullopt},
      {"9223372036854775807", kMin, kMax, 10, kMax},
      {"9223372036854775808", kMin, kMax, 10, std::nullopt},
      {"-9223372036854775808", kMin, kMax, 10, kMin},
      {"-9223372036854775809", kMin, kMax, 10, std::nullopt},
      {"18446744073709551616", kMin, kMax, 10, std::nullopt},  // 2^64: no wrap to 0
      {"18446744073709551617", 0, 10, 10, std::nullopt},       // 2^64 + 1: no wrap to 1
      {std::string(100000, '9'), kMin, kMax, 10, std::nullopt},
      {std::string(100000, '9') + "x", kMin, kMax, 10, std::nullopt},
      {"9", 0, 5, 10, std::nullopt},  // every digit beyond the limit
      {"66666666666666666666666666", 0, 5, 10, std::nullopt},
      // Hexadecimal, for window ids after their "0x".
      {"2a00007", 1, 0x7FFFFFFF, 16, 0x2a00007},
      {"1F", 1, 0x7FFFFFFF, 16, 0x1f},
      {"7fffffff", 1, 0x7FFFFFFF, 16, 0x7FFFFFFF},
      {"80000000", 1, 0x7FFFFFFF, 16, std::nullopt},
      {"100000000", 1, 0x7FFFFFFF, 16, std::nullopt},
      {"0", 1, 0x7FFFFFFF, 16, std::nullopt},
      {"zz", 1, 0x7FFFFFFF, 16, std::nullopt},
      {"-1f", -100, 100, 16, std::nullopt},
      {"1f", 1, 100, 10, std::nullopt},  // no hexadecimal digit in base 10
      // What no caller asks for.
      {"5", 10, 0, 10, std::nullopt},
      {"5", 0, 10, 8, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<int64_t> v = vb::ParseInteger(c.text, c.lo, c.hi, c.base);
    const std::string shown = "'" + c.text.substr(0, 30) + "' in [" + std::to_string(c.lo) + ", " +
                              std::to_string(c.hi) + "] base " + std::to_string(c.base);
    EXPECT_EQ(v, c.value) << shown;
  }
}

}  // namespace
