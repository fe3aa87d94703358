// The keyboard as the locker reads it: the compositor's keymap compiled by xkbcommon, its state
// following the modifiers, each key pressed handed to the locker with its symbol and text, and a
// held one again at the compositor's repeat rate (Wayland leaves repeats to clients). The
// saver reads no keys (every key ends it). A keyboard without a keymap (format no_keymap), or
// with one that cannot be compiled, sends raw evdev codes: they are read through the default
// keymap (XKB_DEFAULT_LAYOUT and its kin, else us), so a password can still be typed there; if
// even that cannot be had, Enter, Backspace and Escape still work by their codes.
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include <cstring>

#include "platform/wayland/parts.h"

namespace wl {

class Keymap {
 public:
  Keymap() : context_(xkb_context_new(XKB_CONTEXT_NO_FLAGS)) {}
  ~Keymap() { Reset(), xkb_context_unref(context_); }
  void Reset() {
    if (state_) xkb_state_unref(state_);
    if (keymap_) xkb_keymap_unref(keymap_);
    state_ = nullptr, keymap_ = nullptr;
  }
  // From the compositor's text; false (no keymap) when it cannot be read or compiled.
  bool Load(int fd, uint32_t size) {
    Reset();
    if (!context_ || size == 0) return false;
    void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map == MAP_FAILED) return false;
    // The text ends with a NUL within size; strnlen keeps a keymap without one from overrunning.
    const char* text = static_cast<const char*>(map);
    keymap_ = xkb_keymap_new_from_buffer(context_, text, strnlen(text, size),
                                         XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    munmap(map, size);
    if (keymap_) state_ = xkb_state_new(keymap_);
    return state_ != nullptr;
  }
  // The system's default keymap, for keyboards that name none.
  bool LoadDefault() {
    Reset();
    if (!context_) return false;
    keymap_ = xkb_keymap_new_from_names(context_, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keymap_) state_ = xkb_state_new(keymap_);
    return state_ != nullptr;
  }
  xkb_state* state() const { return state_; }

 private:
  xkb_context* context_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
  xkb_state* state_ = nullptr;
};

void KeymapDeleter::operator()(Keymap* k) const {
  delete k;
}

void WaylandBackend::KeymapArrived(uint32_t format, int fd, uint32_t size) {
  // The locker's role, not its key sink: the keymap of a keyboard already there comes once, as
  // the keyboard is bound while connecting, before the sink is set.
  if (role_ == Role::kLock) {
    if (!keymap_) keymap_.reset(new Keymap);
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || !keymap_->Load(fd, size))
      keymap_->LoadDefault();
  }
  close(fd);
}

void WaylandBackend::KeyModifiers(uint32_t depressed, uint32_t latched, uint32_t locked,
                                  uint32_t group) {
  if (keymap_ && keymap_->state())
    xkb_state_update_mask(keymap_->state(), depressed, latched, locked, 0, 0, group);
}

void WaylandBackend::KeyboardGone() {
  keymap_.reset();
  repeat_.Stop();
}

void WaylandBackend::KeyPressed(uint32_t key, uint32_t state) {
  if (!keySink_) {
    // The saver reads no key code: every key is the same to it.
    if (state == WL_KEYBOARD_KEY_STATE_PRESSED) Queue({Input::Kind::kKey});
    return;
  }
  if (state != WL_KEYBOARD_KEY_STATE_PRESSED) {
    repeat_.Released(key);
    return;
  }
  xkb_state* xs = keymap_ ? keymap_->state() : nullptr;
  // Wayland's key codes are evdev's; xkbcommon's are those plus 8.
  const bool repeats =
      xs ? xkb_keymap_key_repeats(xkb_state_get_keymap(xs), key + 8) != 0 : key == KEY_BACKSPACE;
  repeat_.Pressed(key, repeats, NowMs());
  DeliverKey(key);
}

void WaylandBackend::RepeatKeys() {
  uint32_t key;
  while (keySink_ && repeat_.Due(NowMs(), &key)) DeliverKey(key);
}

void WaylandBackend::DeliverKey(uint32_t key) {
  xkb_state* xs = keymap_ ? keymap_->state() : nullptr;
  if (!xs) {
    // Not even the default keymap: the keys that edit and submit, by their code; nothing typed.
    uint32_t sym = XKB_KEY_NoSymbol;
    if (key == KEY_ENTER || key == KEY_KPENTER) sym = XKB_KEY_Return;
    if (key == KEY_BACKSPACE) sym = XKB_KEY_BackSpace;
    if (key == KEY_ESC) sym = XKB_KEY_Escape;
    keySink_->OnKey(sym, false, "", 0);
    return;
  }
  const xkb_keycode_t code = key + 8;
  const xkb_keysym_t sym = xkb_state_key_get_one_sym(xs, code);
  const bool ctrl =
      xkb_state_mod_name_is_active(xs, XKB_MOD_NAME_CTRL, XKB_STATE_MODS_EFFECTIVE) > 0;
  char text[64];
  const int n = xkb_state_key_get_utf8(xs, code, text, sizeof text);
  const size_t bytes = n > 0 && static_cast<size_t>(n) < sizeof text ? static_cast<size_t>(n) : 0;
  keySink_->OnKey(sym, ctrl, text, bytes);
  explicit_bzero(text, sizeof text);  // what was typed lives no longer than the call
}

}  // namespace wl
