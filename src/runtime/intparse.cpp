#include "runtime/intparse.h"

namespace vb {
namespace {

int Digit(char c, int base) {
  int d = base;
  if (c >= '0' && c <= '9') {
    d = c - '0';
  } else if (c >= 'a' && c <= 'f') {
    d = c - 'a' + 10;
  } else if (c >= 'A' && c <= 'F') {
    d = c - 'A' + 10;
  }
  return d < base ? d : -1;
}

}  // namespace

std::optional<int64_t> ParseInteger(std::string_view text, int64_t lo, int64_t hi, int base) {
  if ((base != 10 && base != 16) || lo > hi) return std::nullopt;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative && (lo >= 0 || base != 10)) return std::nullopt;
  const std::string_view digits = negative ? text.substr(1) : text;
  if (digits.empty()) return std::nullopt;
  // The magnitude, capped at the largest one in range on that side: one digit more would be
  // out of range, so reading stops there instead of overflowing.
  const uint64_t limit =
      negative ? uint64_t{0} - static_cast<uint64_t>(lo) : static_cast<uint64_t>(hi < 0 ? 0 : hi);
  uint64_t magnitude = 0;
  bool over = false;
  for (char c : digits) {
    const int d = Digit(c, base);
    if (d < 0) return std::nullopt;
    const auto b = static_cast<uint64_t>(base), u = static_cast<uint64_t>(d);
    if (over || u > limit || magnitude > (limit - u) / b) {
      over = true;  // out of range; the rest must still be digits for the text to be a number
      continue;
    }
    magnitude = magnitude * b + u;
  }
  if (over) return std::nullopt;
  // In range of int64 by construction: at most -lo (for lo = INT64_MIN, 2^63) or hi.
  const int64_t value =
      negative ? static_cast<int64_t>(uint64_t{0} - magnitude) : static_cast<int64_t>(magnitude);
  if (value < lo || value > hi) return std::nullopt;
  return value;
}

}  // namespace vb
