#include "platform/wayland/keymap.h"

#include <sys/mman.h>
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <cstring>

namespace wl {
namespace {

// The keys that act at the lock screen rather than type: never part of a compose sequence.
bool Acts(xkb_keysym_t sym) {
  switch (sym) {
    case XKB_KEY_Return:
    case XKB_KEY_KP_Enter:
    case XKB_KEY_ISO_Enter:
    case XKB_KEY_BackSpace:
    case XKB_KEY_Escape:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string Keymap::ComposeLocale() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* v = std::getenv(name);
    if (v && *v) return v;
  }
  return "C";
}

Keymap::Keymap() : context_(xkb_context_new(XKB_CONTEXT_NO_FLAGS)) {
  if (!context_) return;
  // The compose table depends on the locale alone, not on the keymap. A locale without one of
  // its own (an unknown name, a charset xkbcommon cannot read) gets C's, which xkbcommon reads
  // as en_US.UTF-8's: dead keys and the common sequences still work.
  const std::string locale = ComposeLocale();
  compose_ =
      xkb_compose_table_new_from_locale(context_, locale.c_str(), XKB_COMPOSE_COMPILE_NO_FLAGS);
  if (!compose_ && locale != "C")
    compose_ = xkb_compose_table_new_from_locale(context_, "C", XKB_COMPOSE_COMPILE_NO_FLAGS);
  if (compose_) composeState_ = xkb_compose_state_new(compose_, XKB_COMPOSE_STATE_NO_FLAGS);
}

Keymap::~Keymap() {
  Reset();
  if (composeState_) xkb_compose_state_unref(composeState_);
  if (compose_) xkb_compose_table_unref(compose_);
  if (context_) xkb_context_unref(context_);
}

void Keymap::Reset() {
  if (state_) xkb_state_unref(state_);
  if (keymap_) xkb_keymap_unref(keymap_);
  state_ = nullptr, keymap_ = nullptr;
  ForgetCompose();  // a sequence begun on another keymap ends with it
}

bool Keymap::Compiled() {
  if (keymap_) state_ = xkb_state_new(keymap_);
  return state_ != nullptr;
}

bool Keymap::Load(int fd, uint32_t size) {
  Reset();
  if (!context_ || size == 0) return false;
  void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (map == MAP_FAILED) return false;
  // The text ends with a NUL within size; strnlen keeps a keymap without one from overrunning.
  const char* text = static_cast<const char*>(map);
  keymap_ = xkb_keymap_new_from_buffer(context_, text, strnlen(text, size),
                                       XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
  munmap(map, size);
  return Compiled();
}

bool Keymap::LoadDefault() {
  Reset();
  if (!context_) return false;
  keymap_ = xkb_keymap_new_from_names(context_, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS);
  return Compiled();
}

bool Keymap::LoadNames(const char* layout, const char* variant) {
  Reset();
  if (!context_) return false;
  const xkb_rule_names names{nullptr, nullptr, layout, variant, nullptr};
  keymap_ = xkb_keymap_new_from_names(context_, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  return Compiled();
}

void Keymap::UpdateMask(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group) {
  if (state_) xkb_state_update_mask(state_, depressed, latched, locked, 0, 0, group);
}

bool Keymap::Repeats(uint32_t evdevCode) const {
  // Wayland's key codes are evdev's; xkbcommon's are those plus 8.
  return keymap_ && xkb_keymap_key_repeats(keymap_, evdevCode + 8) != 0;
}

void Keymap::ForgetCompose() {
  if (composeState_) xkb_compose_state_reset(composeState_);
}

void Keymap::Deliver(uint32_t evdevCode, KeySink& sink) {
  if (!state_) return;
  const xkb_keycode_t code = evdevCode + 8;
  xkb_keysym_t sym = xkb_state_key_get_one_sym(state_, code);
  const bool ctrl =
      xkb_state_mod_name_is_active(state_, XKB_MOD_NAME_CTRL, XKB_STATE_MODS_EFFECTIVE) > 0;
  char text[64];
  int n = 0;
  bool plain = true;  // the key's own text, not the compose table's
  if (composeState_) {
    if (ctrl || Acts(sym)) {
      // Enter, Escape and Ctrl's combinations end a sequence begun and act; Backspace takes
      // back the sequence begun rather than a character typed before it.
      if (xkb_compose_state_get_status(composeState_) == XKB_COMPOSE_COMPOSING) {
        xkb_compose_state_reset(composeState_);
        if (sym == XKB_KEY_BackSpace) sym = XKB_KEY_NoSymbol, plain = false;
      }
    } else if (xkb_compose_state_feed(composeState_, sym) == XKB_COMPOSE_FEED_ACCEPTED) {
      switch (xkb_compose_state_get_status(composeState_)) {
        case XKB_COMPOSE_COMPOSING:  // a dead key: nothing typed yet
        case XKB_COMPOSE_CANCELLED:  // a sequence the table does not know types nothing
          sym = XKB_KEY_NoSymbol, plain = false;
          break;
        case XKB_COMPOSE_COMPOSED:
          sym = xkb_compose_state_get_one_sym(composeState_);  // none for several characters
          n = xkb_compose_state_get_utf8(composeState_, text, sizeof text);
          plain = false;
          break;
        case XKB_COMPOSE_NOTHING:
          break;
      }
      const xkb_compose_status status = xkb_compose_state_get_status(composeState_);
      if (status == XKB_COMPOSE_COMPOSED || status == XKB_COMPOSE_CANCELLED) ForgetCompose();
    }
  }
  if (plain) n = xkb_state_key_get_utf8(state_, code, text, sizeof text);
  const size_t bytes = n > 0 && static_cast<size_t>(n) < sizeof text ? static_cast<size_t>(n) : 0;
  if (bytes == 0) text[0] = '\0';
  sink.OnKey(sym, ctrl, text, bytes);
  explicit_bzero(text, sizeof text);  // what was typed lives no longer than the call
}

KeyIndicators Keymap::Indicators() const {
  KeyIndicators k;
  if (!state_) return k;
  // Caps Lock as the keyboard's light shows it; a keymap without that light, by the locked
  // modifier.
  const xkb_led_index_t led = xkb_keymap_led_get_index(keymap_, XKB_LED_NAME_CAPS);
  k.capsLock = led != XKB_LED_INVALID ? xkb_state_led_index_is_active(state_, led) > 0
                                      : xkb_state_mod_name_is_active(state_, XKB_MOD_NAME_CAPS,
                                                                     XKB_STATE_MODS_LOCKED) > 0;
  if (xkb_keymap_num_layouts(keymap_) > 1) {
    const xkb_layout_index_t g = xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_EFFECTIVE);
    const char* name = xkb_keymap_layout_get_name(keymap_, g);
    if (name) k.layout = name;
  }
  return k;
}

}  // namespace wl
