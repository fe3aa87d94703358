// The two readers of a window handle in the argument text: the lenient one never fails, the
// strict one fails only with the run time's own errors, and where the strict one accepts a
// text both read the same number.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "runtime/convert.h"
#include "runtime/error.h"
#include "runtime/numparse.h"

namespace {

struct Outcome {
  bool ok;
  int32_t value;  // if ok
  int error;      // if not
  bool operator==(const Outcome&) const = default;
};

Outcome Strict(std::string_view text) {
  try {
    return {true, vb::StrictLong(text), 0};
  } catch (const vb::Error& e) {
    if (e.Number() != vb::kTypeMismatch && e.Number() != vb::kOverflow) std::abort();
    return {false, 0, e.Number()};
  }
}

Outcome Lenient(std::string_view text) {
  const double v = vb::Val(text);  // never fails: an exception here ends the run as a crash
  try {
    return {true, vb::CLng(v), 0};
  } catch (const vb::Error& e) {
    if (e.Number() != vb::kOverflow) std::abort();
    return {false, 0, e.Number()};
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const Outcome lenient = Lenient(text);
  const Outcome strict = Strict(text);
  // Blanks around the number change nothing for the strict reader.
  if (!(Strict(" " + text + "\t") == strict)) std::abort();
  // An accepted text holds nothing the lenient reader drops, so it reads the same.
  if (strict.ok && !(lenient == strict)) std::abort();
  return 0;
}
