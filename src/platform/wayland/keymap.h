#pragma once
// The locker's keyboard apart from the connection (the tests drive it without a compositor):
// a keymap compiled by xkbcommon, its state following the modifiers the compositor sends, the
// compose table of the user's locale (dead keys and compose sequences type what they type in
// any other program), and what the lock screen shows of the keyboard (Caps Lock, the layout).
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/api/lock.h"

struct xkb_context;
struct xkb_keymap;
struct xkb_state;
struct xkb_compose_table;
struct xkb_compose_state;

namespace wl {

using plat::KeyIndicators;
using plat::KeySink;

class Keymap {
 public:
  Keymap();
  ~Keymap();
  Keymap(const Keymap&) = delete;
  Keymap& operator=(const Keymap&) = delete;

  // From the compositor's text; false (no keymap) when it cannot be read or compiled.
  bool Load(int fd, uint32_t size);
  // The system's default keymap (XKB_DEFAULT_LAYOUT and its kin, else us), for keyboards that
  // name none.
  bool LoadDefault();
  // A keymap of these layouts (comma-separated) and variants, as the tests build them.
  bool LoadNames(const char* layout, const char* variant);
  bool Ready() const { return state_ != nullptr; }
  // The modifiers and the layout as the compositor sends them.
  void UpdateMask(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group);
  bool Repeats(uint32_t evdevCode) const;
  // A key pressed (an evdev code): its symbol, Control, and the text it types, through the
  // compose table, handed to the sink; the text is wiped after the call. Only when Ready().
  void Deliver(uint32_t evdevCode, KeySink& sink);
  // A compose sequence begun (a dead key pressed) is dropped: the next key starts afresh.
  void ForgetCompose();
  KeyIndicators Indicators() const;
  // Whether a compose table was found for the locale (or its fallback).
  bool Composes() const { return composeState_ != nullptr; }

  // The locale whose compose table is used, as xkbcommon advises: the first of LC_ALL,
  // LC_CTYPE and LANG that is set and not empty, else "C".
  static std::string ComposeLocale();

 private:
  void Reset();
  bool Compiled();
  xkb_context* context_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
  xkb_state* state_ = nullptr;
  xkb_compose_table* compose_ = nullptr;
  xkb_compose_state* composeState_ = nullptr;
};

}  // namespace wl
