// The keyboard as the locker reads it: the compositor's keymap (keymap.h: compiled by xkbcommon,
// its state following the modifiers, dead keys through the locale's compose table), each key
// pressed handed to the locker with its symbol and text, and a held one again at the
// compositor's repeat rate (Wayland leaves repeats to clients); what the lock screen shows of
// the keyboard (Caps Lock, the layout) handed on whenever it changes. The saver reads no keys
// (every key ends it). A keyboard without a keymap (format no_keymap), or
// with one that cannot be compiled, sends raw evdev codes: they are read through the default
// keymap (XKB_DEFAULT_LAYOUT and its kin, else us), so a password can still be typed there; if
// even that cannot be had, Enter, Backspace and Escape still work by their codes.
#include <linux/input-event-codes.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include "platform/wayland/keymap.h"
#include "platform/wayland/parts.h"

namespace wl {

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
  IndicatorsMayHaveChanged();
}

void WaylandBackend::KeyModifiers(uint32_t depressed, uint32_t latched, uint32_t locked,
                                  uint32_t group) {
  if (!keymap_) return;
  keymap_->UpdateMask(depressed, latched, locked, group);
  IndicatorsMayHaveChanged();
}

void WaylandBackend::KeyboardGone() {
  keymap_.reset();
  repeat_.Stop();
  IndicatorsMayHaveChanged();
}

void WaylandBackend::ForgetKeys() {
  if (keymap_) keymap_->ForgetCompose();
}

void WaylandBackend::SetKeySink(KeySink* sink) {
  keySink_ = sink;
  if (keySink_) keySink_->OnIndicators(indicators_);
}

void WaylandBackend::IndicatorsMayHaveChanged() {
  const KeyIndicators now = keymap_ ? keymap_->Indicators() : KeyIndicators{};
  if (now == indicators_) return;
  indicators_ = now;
  if (keySink_) keySink_->OnIndicators(indicators_);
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
  const bool repeats = keymap_ && keymap_->Ready() ? keymap_->Repeats(key) : key == KEY_BACKSPACE;
  repeat_.Pressed(key, repeats, NowMs());
  DeliverKey(key);
}

void WaylandBackend::RepeatKeys() {
  uint32_t key;
  while (keySink_ && repeat_.Due(NowMs(), &key)) DeliverKey(key);
}

void WaylandBackend::DeliverKey(uint32_t key) {
  if (keymap_ && keymap_->Ready()) {
    keymap_->Deliver(key, *keySink_);
    return;
  }
  // Not even the default keymap: the keys that edit and submit, by their code; nothing typed.
  uint32_t sym = XKB_KEY_NoSymbol;
  if (key == KEY_ENTER || key == KEY_KPENTER) sym = XKB_KEY_Return;
  if (key == KEY_BACKSPACE) sym = XKB_KEY_BackSpace;
  if (key == KEY_ESC) sym = XKB_KEY_Escape;
  keySink_->OnKey(sym, false, "", 0);
}

}  // namespace wl
