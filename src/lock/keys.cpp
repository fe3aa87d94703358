#include "lock/keys.h"

#include <xkbcommon/xkbcommon-keysyms.h>

namespace lock {

KeyAction Classify(uint32_t keysym, bool ctrl, std::string_view text) {
  switch (keysym) {
    case XKB_KEY_Return:
    case XKB_KEY_KP_Enter:
    case XKB_KEY_ISO_Enter:
      return KeyAction::kSubmit;
    case XKB_KEY_BackSpace:
      return KeyAction::kBackspace;
    case XKB_KEY_Escape:
      return KeyAction::kClear;
    default:
      break;
  }
  if (ctrl) {
    return keysym == XKB_KEY_u || keysym == XKB_KEY_U ? KeyAction::kClear : KeyAction::kIgnore;
  }
  if (text.empty()) return KeyAction::kIgnore;
  // A control character (what Tab, Delete or a dead combination may type) is no password text.
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) return KeyAction::kIgnore;
  }
  return KeyAction::kInsert;
}

}  // namespace lock
