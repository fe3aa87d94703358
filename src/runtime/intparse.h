#pragma once
// How every program reads an integer from its command line or environment (--seed, --grace,
// velmora-render's numbers, window ids, VELMORA_HOLD_FRAME): strictly, against the range the
// option allows. Unlike Val and StrictLong (numparse.h), which read the host's text as the
// start-up always has, nothing is skipped, rounded or taken in part.
#include <cstdint>
#include <optional>
#include <string_view>

namespace vb {

// The whole text is one integer in [lo, hi]: digits of `base` (10, or 16 in either case for
// what follows a window id's "0x"), at least one; a leading '-' only where lo is negative, and
// only in base 10; no '+', blanks, prefix or anything after the digits. Leading zeros are
// digits like any other. Any number of digits is read without overflow: too many digits is a
// value out of range. Empty when the text is anything else.
std::optional<int64_t> ParseInteger(std::string_view text, int64_t lo, int64_t hi, int base = 10);

}  // namespace vb
