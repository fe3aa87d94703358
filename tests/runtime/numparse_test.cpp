/*
 * Runs two text-to-number readers over tables of inputs. vb::Val reads as much of a number as the
 * text begins with and gives 0 if there is none, while vb::StrictLong wants the whole text to be
 * one number and throws a vb::Error otherwise. Several texts appear in both tables with different
 * outcomes, such as "12abc".
 */
#include "runtime/numparse.h"

#include <gtest/gtest.h>

#include "runtime/error.h"

namespace {

struct ValCase {
  const char* text;
  double value;
};

TEST(Val, ReadsTheLeadingNumberAndNeverFails) {
  // Blanks, tabs and line feeds between digits are skipped, and an unfinished exponent is dropped,
  // so "1e+" is 1. Hex that fits 32 bits is read as signed, so &HFFFFFFFF is -1, while &H100000000
  // stays 4294967296. In "&o8" the 8 is no octal digit, which leaves 0.
  const ValCase cases[] = {
      {"200", 200},
      {"   2 0 0", 200},
      {"2\t0\n0", 200},
      {"1e3", 1000},
      {"1E+3", 1000},
      {"1e-2", 0.01},
      {"1e", 1},
      {"1e+", 1},
      {"2.5", 2.5},
      {"-.5", -0.5},
      {"+7", 7},
      {"+", 0},
      {"-", 0},
      {"", 0},
      {"abc", 0},
      {"12abc", 12},
      {"1.2.3", 1.2},
      {"&H10", 16},
      {"&h1f", 31},
      {"&HFFFFFFFF", -1},
      {"&H7FFFFFFF", 2147483647},
      {"&H80000000", -2147483648.0},
      {"&H100000000", 4294967296.0},
      {"&O17", 15},
      {"&o8", 0},
      {"&H", 0},
      {"&X1", 0},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483648.0},
      {"2147483648", 2147483648.0},
      {"1d2", 100},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vb::Val(c.text), c.value) << "text '" << c.text << "'";
  }
}

struct StrictCase {
  const char* text;
  int32_t value;  // expected when error == 0
  int32_t error;
};

TEST(StrictLong, WholeTextOneNumberRoundedHalfEven) {
  // Rounding comes before the range check: 2147483647.4 fits, 2147483647.5 rounds to 2147483648
  // and overflows. Malformed or empty text is a type mismatch instead.
  const StrictCase cases[] = {
      {"200", 200, 0},
      {"  200  ", 200, 0},
      {"\t-7\t", -7, 0},
      {"2.5", 2, 0},
      {"3.5", 4, 0},
      {"-2.5", -2, 0},
      {"0.5", 0, 0},
      {"1.5", 2, 0},
      {"1e3", 1000, 0},
      {"&H10", 16, 0},
      {"&HFFFFFFFF", -1, 0},
      {"&O17", 15, 0},
      {"2147483647", 2147483647, 0},
      {"-2147483648", INT32_MIN, 0},
      {"2147483647.4", 2147483647, 0},
      {"2147483648", 0, vb::kOverflow},
      {"-2147483649", 0, vb::kOverflow},
      {"2147483647.5", 0, vb::kOverflow},
      {"1e10", 0, vb::kOverflow},
      {"", 0, vb::kTypeMismatch},
      {"   ", 0, vb::kTypeMismatch},
      {"2 0 0", 0, vb::kTypeMismatch},
      {"1e", 0, vb::kTypeMismatch},
      {"+", 0, vb::kTypeMismatch},
      {"12abc", 0, vb::kTypeMismatch},
      {"-.5", 0, 0},
  };
  for (const auto& c : cases) {
    if (c.error == 0) {
      EXPECT_EQ(vb::StrictLong(c.text), c.value) << "text '" << c.text << "'";
    } else {
      try {
        vb::StrictLong(c.text);
        // Reached when nothing was thrown. ADD_FAILURE does not leave the test, so the remaining
        // rows still run.
        ADD_FAILURE() << "text '" << c.text << "' was accepted";
      } catch (const vb::Error& e) {
        EXPECT_EQ(e.Number(), c.error) << "text '" << c.text << "'";
      }
    }
  }
}

}  // namespace
