#pragma once
// A number whose type widens with the values it is combined with: a 16-bit integer plus a single
// gives a single, anything combined with a double gives a double. Used by the few window values
// that start as one type and become another.
#include <cstdint>

#include "runtime/convert.h"

namespace vb {

class Number {
 public:
  enum class Kind { kEmpty, kInteger, kLong, kSingle, kDouble };

  Number() = default;
  static Number Integer(int16_t v) { return Number(Kind::kInteger, v); }
  static Number Long(int32_t v) { return Number(Kind::kLong, v); }
  static Number Single(float v) { return Number(Kind::kSingle, v); }
  static Number Double(double v) { return Number(Kind::kDouble, v); }

  Kind kind() const { return kind_; }
  double value() const { return value_; }  // exact for every kind

  friend Number operator+(const Number& a, const Number& b) {
    return Combine(a, b, a.value_ + b.value_);
  }
  friend Number operator*(const Number& a, const Number& b) {
    return Combine(a, b, a.value_ * b.value_);
  }

 private:
  Number(Kind k, double v) : kind_(k), value_(v) {}
  static Kind Wider(Kind a, Kind b);
  static Number Combine(const Number& a, const Number& b, double exact);

  Kind kind_ = Kind::kEmpty;
  double value_ = 0.0;
};

inline Number::Kind Number::Wider(Kind a, Kind b) {
  if (a == Kind::kEmpty) return b == Kind::kEmpty ? Kind::kInteger : b;
  if (b == Kind::kEmpty) return a;
  if (a == Kind::kDouble || b == Kind::kDouble) return Kind::kDouble;
  if (a == Kind::kSingle || b == Kind::kSingle) {
    // A single combined with a 32-bit integer needs a double to hold both exactly.
    return (a == Kind::kLong || b == Kind::kLong) ? Kind::kDouble : Kind::kSingle;
  }
  return (a == Kind::kLong || b == Kind::kLong) ? Kind::kLong : Kind::kInteger;
}

inline Number Number::Combine(const Number& a, const Number& b, double exact) {
  switch (Wider(a.kind_, b.kind_)) {
    case Kind::kInteger:
      return Integer(CInt(exact));  // exact sums of integers; overflow fails
    case Kind::kLong:
      return Long(CLng(exact));
    case Kind::kSingle:
      return Single(CheckSingle(exact));
    default:
      return Double(CheckFloat(exact));
  }
}

}  // namespace vb
