/*
 * Pins down the rules of the vb runtime helpers: rounding, overflow, truth values, number kinds,
 * array bounds and error trapping. Failing calls are mostly run through ErrorOf, which turns a
 * thrown vb::Error into its number for comparison with a constant. The tests share no state, so
 * their order does not matter.
 */
#include "runtime/convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "runtime/array.h"
#include "runtime/error.h"
#include "runtime/number.h"
#include "runtime/resume.h"
#include "runtime/truth.h"

namespace {

// Returns 0 when f completes, so 0 stands for no error. An exception of another type is not caught
// here and fails the test.
int32_t ErrorOf(auto&& f) {
  try {
    f();
  } catch (const vb::Error& e) {
    return e.Number();
  }
  return 0;
}

TEST(Conversions, RoundHalfToEvenAndOverflowAtTheLimits) {
  EXPECT_EQ(vb::CLng(2.5), 2);
  EXPECT_EQ(vb::CLng(3.5), 4);
  EXPECT_EQ(vb::CLng(-2.5), -2);
  EXPECT_EQ(vb::CLng(-3.5), -4);
  EXPECT_EQ(vb::CLng(2147483647.0), 2147483647);
  EXPECT_EQ(vb::CLng(-2147483648.0), INT32_MIN);
  EXPECT_EQ(vb::CLng(-2147483648.5), INT32_MIN);  // ties to even: -2147483648
  // A tie between 2147483647 and 2147483648 goes to the even one, which is out of range. Rounding
  // therefore comes before the range check.
  EXPECT_EQ(ErrorOf([] { vb::CLng(2147483647.5); }), vb::kOverflow);
  EXPECT_EQ(ErrorOf([] { vb::CLng(-2147483649.0); }), vb::kOverflow);
  EXPECT_EQ(ErrorOf([] { vb::CLng(std::nan("")); }), vb::kOverflow);
  EXPECT_EQ(vb::CInt(32767.4), 32767);
  // The tie goes to the even -32768, which still fits, whereas 32767.5 below goes to 32768 and
  // overflows.
  EXPECT_EQ(vb::CInt(-32768.5), -32768);
  EXPECT_EQ(ErrorOf([] { vb::CInt(32767.5); }), vb::kOverflow);
  EXPECT_EQ(ErrorOf([] { vb::CInt(-32769); }), vb::kOverflow);
}

TEST(Conversions, CheckedArithmetic) {
  EXPECT_EQ(vb::AddLng(INT32_MAX - 1, 1), INT32_MAX);
  EXPECT_EQ(ErrorOf([] { vb::AddLng(INT32_MAX, 1); }), vb::kOverflow);
  EXPECT_EQ(ErrorOf([] { vb::SubLng(INT32_MIN, 1); }), vb::kOverflow);
  EXPECT_EQ(ErrorOf([] { vb::AddInt(32767, 1); }), vb::kOverflow);
  // 40000 would fit a C++ int, but the product is held to the 16-bit limit of 32767.
  EXPECT_EQ(ErrorOf([] { vb::MulInt(200, 200); }), vb::kOverflow);
  EXPECT_EQ(ErrorOf([] { vb::Divide(1, 0); }), vb::kDivisionByZero);
  EXPECT_EQ(ErrorOf([] { vb::CheckFloat(std::numeric_limits<double>::infinity()); }),
            vb::kOverflow);
  // Finite as a double, but above the largest float, about 3.4e38.
  EXPECT_EQ(ErrorOf([] { vb::CheckSingle(1e39); }), vb::kOverflow);
  EXPECT_NE(ErrorOf([] { vb::CheckFloat(std::nan("")); }), 0);
}

TEST(Truth, TrueIsMinusOne) {
  EXPECT_EQ(vb::kTrue, -1);
  EXPECT_EQ(vb::ToBool(true), -1);
  EXPECT_EQ(vb::ToBool(false), 0);
  // With true as -1 a bitwise not gives exactly false, and the reverse. The cast is needed because
  // ~ promotes to int.
  EXPECT_EQ(static_cast<int16_t>(~vb::kTrue), 0);
  EXPECT_EQ(static_cast<int16_t>(~vb::kFalse), -1);
}

TEST(Number, WidensLikeTheRunTime) {
  using K = vb::Number::Kind;
  const vb::Number step = vb::Number::Single(0.0005f);
  // Integer plus Single stays Single, so the sum is rounded to float: 1.0005 becomes 1.00049996.
  const vb::Number freq = vb::Number::Integer(1) + step;
  EXPECT_EQ(freq.kind(), K::kSingle);
  EXPECT_EQ(static_cast<float>(freq.value()), 1.00049996f);
  const vb::Number height = vb::Number::Double(0.1) + step;
  EXPECT_EQ(height.kind(), K::kDouble);
  // The step keeps its float rounding when widened, so the expected value adds 0.0005f and not
  // 0.0005.
  EXPECT_EQ(height.value(), 0.1 + static_cast<double>(0.0005f));
  EXPECT_EQ((vb::Number() + vb::Number::Double(2)).kind(), K::kDouble);
  EXPECT_EQ((vb::Number::Integer(2) * vb::Number::Integer(3)).kind(), K::kInteger);
  // Long with Single gives Double, as a float's 24-bit significand cannot hold every 32-bit
  // integer.
  EXPECT_EQ((vb::Number::Long(2) + vb::Number::Single(1)).kind(), K::kDouble);
  EXPECT_EQ(ErrorOf([] { (void)(vb::Number::Integer(32767) + vb::Number::Integer(1)); }),
            vb::kOverflow);
}

TEST(Array, BoundsAreCheckedAndUndimensionedFails) {
  vb::Array<int> a;
  EXPECT_EQ(ErrorOf([&] { a.UBound(); }), vb::kSubscriptOutOfRange);
  // The argument is the highest index, not the count: indexes 0 to 2 are valid, 3 and -1 are not.
  a.ReDim(2);
  EXPECT_EQ(a.UBound(), 2);
  a(2) = 7;
  EXPECT_EQ(ErrorOf([&] { a(3) = 1; }), vb::kSubscriptOutOfRange);
  EXPECT_EQ(ErrorOf([&] { a(-1) = 1; }), vb::kSubscriptOutOfRange);
  a.ReDimPreserve(4);
  EXPECT_EQ(a(2), 7);
  // ReDim clears the elements even when the bound stays the same; ReDimPreserve above kept the 7.
  a.ReDim(4);
  EXPECT_EQ(a(2), 0);
}

TEST(ResumeNext, SkipsFailingStatementsOnly) {
  int ran = 0;
  EXPECT_FALSE(vb::Try([&] { vb::Raise(vb::kOverflow); }));
  EXPECT_TRUE(vb::Try([&] { ++ran; }));
  EXPECT_EQ(ran, 1);
  struct NotAnError {};
  // Try turns a vb::Error into false, but lets other exceptions through.
  EXPECT_THROW(vb::Try([] { throw NotAnError{}; }), NotAnError);
}

TEST(Errors, ReportNamesNumberAndMessage) {
  try {
    vb::Raise(vb::kOverflow);
    FAIL() << "Raise returned";
  } catch (const vb::Error& e) {
    EXPECT_EQ(e.Report(), "Run-time error '6': Overflow");
  }
}

}  // namespace
