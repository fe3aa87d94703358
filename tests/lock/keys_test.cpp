// What each key does at the lock screen.
#include "lock/keys.h"

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

namespace {

using lock::KeyAction;

TEST(LockKeys, Table) {
  struct Case {
    // A Unicode keysym is 0x1000000 plus the code point, so 0x1002013 below is U+2013.
    uint32_t sym;
    bool ctrl;
    // The text comes with Ctrl already applied: Ctrl+U carries 0x15, not a letter, and its keysym
    // may be u or U.
    const char* text;
    KeyAction want;
  } cases[] = {
      {XKB_KEY_Return, false, "\r", KeyAction::kSubmit},
      {XKB_KEY_KP_Enter, false, "\r", KeyAction::kSubmit},
      {XKB_KEY_Return, true, "\r", KeyAction::kSubmit},
      {XKB_KEY_BackSpace, false, "\b", KeyAction::kBackspace},
      {XKB_KEY_Escape, false, "\x1b", KeyAction::kClear},
      {XKB_KEY_u, true, "\x15", KeyAction::kClear},
      {XKB_KEY_U, true, "\x15", KeyAction::kClear},
      {XKB_KEY_u, false, "u", KeyAction::kInsert},
      {XKB_KEY_a, true, "\x01", KeyAction::kIgnore},  // Ctrl+A types nothing
      {XKB_KEY_space, false, " ", KeyAction::kInsert},
      {XKB_KEY_eacute, false, "\xC3\xA9", KeyAction::kInsert},       // é
      {XKB_KEY_Cyrillic_ef, false, "\xD1\x84", KeyAction::kInsert},  // ф
      {0x1002013, false, "\xE2\x80\x93", KeyAction::kInsert},        // a Unicode keysym (–)
      {XKB_KEY_Shift_L, false, "", KeyAction::kIgnore},
      {XKB_KEY_F1, false, "", KeyAction::kIgnore},
      {XKB_KEY_Tab, false, "\t", KeyAction::kIgnore},
      {XKB_KEY_Delete, false, "\x7f", KeyAction::kIgnore},
      {XKB_KEY_NoSymbol, false, "", KeyAction::kIgnore},  // a keyboard without a keymap
  };
  for (const auto& c : cases) {
    // Having text is not enough to insert: Tab and Delete carry a character too and are ignored.
    // Delete's 0x7f lies above the space, so a test for bytes below 0x20 alone would let it into
    // the password.
    EXPECT_EQ(lock::Classify(c.sym, c.ctrl, c.text), c.want)
        << "keysym 0x" << std::hex << c.sym << (c.ctrl ? " with Ctrl" : "");
  }
}

}  // namespace
