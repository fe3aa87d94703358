#pragma once
// What a key does at the lock screen, from its symbol in the compositor's keymap (xkbcommon),
// whether Control is down, and the text it types.
#include <cstdint>
#include <string_view>

namespace lock {

enum class KeyAction { kIgnore, kInsert, kBackspace, kClear, kSubmit };

// Enter submits, Backspace deletes a character, Escape and Ctrl+U clear; a key that types
// printable text (any script) inserts it; everything else (modifiers alone, function keys,
// control characters, Ctrl with other keys) is ignored.
KeyAction Classify(uint32_t keysym, bool ctrl, std::string_view text);

}  // namespace lock
