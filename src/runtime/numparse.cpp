#include "runtime/numparse.h"

#include <cstdlib>
#include <string>

#include "runtime/convert.h"
#include "runtime/error.h"

namespace vb {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

int DigitValue(char c, int base) {
  int d = -1;
  if (c >= '0' && c <= '9')
    d = c - '0';
  else if (c >= 'a' && c <= 'f')
    d = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F')
    d = c - 'A' + 10;
  return d < base ? d : -1;
}

// Reads &H / &O digits from s[pos]; returns the number of characters used (0 if no digit).
// Values that fit 32 bits are taken as the 32-bit pattern they spell, as the run time does with
// hexadecimal constants, so &HFFFFFFFF is -1.
size_t ReadRadix(std::string_view s, size_t pos, int base, double& out) {
  size_t i = pos;
  double magnitude = 0.0;
  uint64_t bits = 0;
  bool fits = true;
  for (; i < s.size(); ++i) {
    const int d = DigitValue(s[i], base);
    if (d < 0) break;
    magnitude = magnitude * base + d;
    bits = bits * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    if (bits > 0xFFFFFFFFull) fits = false;
  }
  if (i == pos) return 0;
  out = fits ? static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(bits))) : magnitude;
  return i - pos;
}

// Reads the longest decimal number at the start of s: [sign] digits [. digits] [exponent].
// Returns the characters used (0 when no digit was found).
size_t ReadDecimal(std::string_view s, double& out) {
  size_t i = 0;
  std::string text;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) text += s[i++];
  size_t digits = 0;
  while (i < s.size() && IsDigit(s[i])) {
    text += s[i++];
    ++digits;
  }
  if (i < s.size() && s[i] == '.') {
    text += s[i++];
    while (i < s.size() && IsDigit(s[i])) {
      text += s[i++];
      ++digits;
    }
  }
  if (digits == 0) return 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
    size_t j = i + 1;
    std::string exp = "e";
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) exp += s[j++];
    const size_t first = j;
    while (j < s.size() && IsDigit(s[j])) exp += s[j++];
    if (j > first) {
      text += exp;
      i = j;
    }  // an exponent without digits is not read
  }
  out = std::strtod(text.c_str(), nullptr);
  return i;
}

size_t ReadNumber(std::string_view s, double& out) {
  out = 0.0;
  if (s.size() >= 2 && s[0] == '&') {
    const char p = s[1];
    if (p == 'h' || p == 'H') return ReadRadix(s, 2, 16, out) ? 2 + ReadRadix(s, 2, 16, out) : 0;
    if (p == 'o' || p == 'O') return ReadRadix(s, 2, 8, out) ? 2 + ReadRadix(s, 2, 8, out) : 0;
    return 0;
  }
  return ReadDecimal(s, out);
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

}  // namespace

double Val(std::string_view text) {
  std::string compact;
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\n') compact += c;
  }
  double v = 0.0;
  ReadNumber(compact, v);
  return v;
}

int32_t StrictLong(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  const std::string_view body = text.substr(b, e - b);
  double v = 0.0;
  const size_t used = ReadNumber(body, v);
  if (used == 0 || used != body.size()) Raise(kTypeMismatch);
  return CLng(v);
}

}  // namespace vb
