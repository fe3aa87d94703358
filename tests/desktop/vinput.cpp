// Input devices that stay, for tests on a headless compositor without any: a pointer (the
// virtual-pointer protocol of wlroots compositors) and a keyboard (their virtual-keyboard
// protocol) join the seat and act as told on standard input, one command a line, each answered
// with "ok" once the compositor has read it:
//   move DX DY        a relative movement
//   click             the left button pressed and released
//   keyboard LAYOUT   makes the keyboard, its keymap the XKB layout LAYOUT (once, before keys;
//                     several layouts comma-separated, e.g. de,us)
//   key NAME          presses and releases the key of keysym NAME (Return, BackSpace,
//                     dead_acute, Caps_Lock, ...) in the first layout
//   press NAME        presses it and keeps it down
//   release NAME      releases it
//   type TEXT         types TEXT (the rest of the line), Shift where the layout needs it
//   group N           makes layout N (0 the first) the active one, as a layout switch does
// Keys are sent as evdev codes, as a real keyboard's are, and the modifiers and the layout they
// leave (Caps Lock locked, say) as a real keyboard's compositor works them out.
// On KWin, which offers neither protocol, the same commands go through its fake input
// (org_kde_kwin_fake_input, which KWin gives only to a program its desktop file names, see
// compositor-lib.sh), built in where plasma-wayland-protocols was found: KWin types the codes in
// its own keymap, so the layout only says which code each key name has. It ends at the end of
// its input.
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"
#ifdef VINPUT_FAKE_INPUT
#include "fake-input-client-protocol.h"
#endif

namespace {

zwlr_virtual_pointer_manager_v1* g_pointers = nullptr;
zwp_virtual_keyboard_manager_v1* g_keyboards = nullptr;
wl_seat* g_seat = nullptr;
#ifdef VINPUT_FAKE_INPUT
org_kde_kwin_fake_input* g_fake = nullptr;
#endif

void Global(void*, wl_registry* r, uint32_t name, const char* iface,
            [[maybe_unused]] uint32_t version) {
  if (std::strcmp(iface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
    g_pointers = static_cast<zwlr_virtual_pointer_manager_v1*>(
        wl_registry_bind(r, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
  else if (std::strcmp(iface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
    g_keyboards = static_cast<zwp_virtual_keyboard_manager_v1*>(
        wl_registry_bind(r, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
  else if (std::strcmp(iface, wl_seat_interface.name) == 0 && !g_seat)
    g_seat = static_cast<wl_seat*>(wl_registry_bind(r, name, &wl_seat_interface, 1));
#ifdef VINPUT_FAKE_INPUT
  // Version 4 has the keyboard.
  else if (std::strcmp(iface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
    g_fake = static_cast<org_kde_kwin_fake_input*>(
        wl_registry_bind(r, name, &org_kde_kwin_fake_input_interface, 4));
#endif
}
void GlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry = {Global, GlobalRemove};

// The keyboard: its keymap, and the key and Shift that type each symbol in it.
struct Keyboard {
  zwp_virtual_keyboard_v1* device = nullptr;
  xkb_context* context = nullptr;
  xkb_keymap* keymap = nullptr;
  xkb_state* state = nullptr;  // what the keys sent so far leave
  uint32_t time = 1;
  bool made = false;  // "keyboard" was done

  bool Make(wl_display* d, const std::string& layout) {
    context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const xkb_rule_names names{"evdev", "pc105", layout.c_str(), "", ""};
    keymap =
        context ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
    if (!keymap) return false;
    state = xkb_state_new(keymap);
    if (!state) return false;
#ifdef VINPUT_FAKE_INPUT
    if (g_fake) return made = true;  // the compositor's own keymap types the codes
#endif
    char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    const size_t size = std::strlen(text) + 1;
    const int fd = memfd_create("vinput-keymap", MFD_CLOEXEC);
    const bool written = fd >= 0 && write(fd, text, size) == static_cast<ssize_t>(size);
    std::free(text);
    if (!written) return false;
    device = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(g_keyboards, g_seat);
    zwp_virtual_keyboard_v1_keymap(device, XKB_KEYMAP_FORMAT_TEXT_V1, fd,
                                   static_cast<uint32_t>(size));
    close(fd);
    return made = wl_display_roundtrip(d) >= 0;
  }

  // The evdev code and level (0 plain, 1 with Shift) of sym in the first layout; false if none.
  bool Find(xkb_keysym_t sym, uint32_t& code, int& level) const {
    for (xkb_keycode_t k = xkb_keymap_min_keycode(keymap); k <= xkb_keymap_max_keycode(keymap);
         ++k) {
      for (int l = 0; l < 2; ++l) {
        const xkb_keysym_t* syms;
        const int n = xkb_keymap_key_get_syms_by_level(keymap, k, 0,
                                                       static_cast<xkb_level_index_t>(l), &syms);
        if (n == 1 && syms[0] == sym && k >= 8) {
          code = k - 8, level = l;
          return true;
        }
      }
    }
    return false;
  }

  // The modifiers and the layout the state has now, as the compositor hands them on.
  void SendModifiers() {
    zwp_virtual_keyboard_v1_modifiers(
        device, xkb_state_serialize_mods(state, XKB_STATE_MODS_DEPRESSED),
        xkb_state_serialize_mods(state, XKB_STATE_MODS_LATCHED),
        xkb_state_serialize_mods(state, XKB_STATE_MODS_LOCKED),
        xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE));
  }
  void Send(uint32_t code, bool down) {
    zwp_virtual_keyboard_v1_key(
        device, time++, code,
        down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    if (xkb_state_update_key(state, code + 8, down ? XKB_KEY_DOWN : XKB_KEY_UP) != 0)
      SendModifiers();
  }

  // Presses (down), releases (up) or does both to the key of sym, Shift around it if needed.
  bool Press(xkb_keysym_t sym, bool down = true, bool up = true) {
    uint32_t code;
    int level;
    if (!Find(sym, code, level)) return false;
#ifdef VINPUT_FAKE_INPUT
    if (g_fake) {
      if (level) org_kde_kwin_fake_input_keyboard_key(g_fake, KEY_LEFTSHIFT, 1);
      if (down) org_kde_kwin_fake_input_keyboard_key(g_fake, code, 1);
      if (up) org_kde_kwin_fake_input_keyboard_key(g_fake, code, 0);
      if (level) org_kde_kwin_fake_input_keyboard_key(g_fake, KEY_LEFTSHIFT, 0);
      return true;
    }
#endif
    if (level) Send(KEY_LEFTSHIFT, true);
    if (down) Send(code, true);
    if (up) Send(code, false);
    if (level) Send(KEY_LEFTSHIFT, false);
    return true;
  }

  bool Group(uint32_t n) {
    if (n >= xkb_keymap_num_layouts(keymap)) return false;
    xkb_state_update_mask(state, xkb_state_serialize_mods(state, XKB_STATE_MODS_DEPRESSED),
                          xkb_state_serialize_mods(state, XKB_STATE_MODS_LATCHED),
                          xkb_state_serialize_mods(state, XKB_STATE_MODS_LOCKED), 0, 0, n);
    SendModifiers();
    return true;
  }
};

}  // namespace

int main() {
  wl_display* d = wl_display_connect(nullptr);
  if (!d) {
    std::fputs("vinput: no Wayland compositor\n", stderr);
    return 1;
  }
  wl_registry_add_listener(wl_display_get_registry(d), &kRegistry, nullptr);
  wl_display_roundtrip(d);
  const bool wlroots = g_pointers && g_keyboards;
#ifdef VINPUT_FAKE_INPUT
  if (wlroots && g_fake) org_kde_kwin_fake_input_destroy(g_fake);
  if (wlroots) g_fake = nullptr;
  if (g_fake) org_kde_kwin_fake_input_authenticate(g_fake, "velmora tests", "the tests' input");
  const bool fake = g_fake != nullptr;
#else
  const bool fake = false;
#endif
  if (!wlroots && !fake) {
    std::fputs(
        "vinput: the compositor lacks zwlr_virtual_pointer_manager_v1 or "
        "zwp_virtual_keyboard_manager_v1 (and org_kde_kwin_fake_input)\n",
        stderr);
    return 1;
  }
  zwlr_virtual_pointer_v1* p =
      wlroots ? zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g_pointers, g_seat)
              : nullptr;
  wl_display_roundtrip(d);
  std::cout << "ok" << std::endl;
  Keyboard keyboard;
  uint32_t time = 1;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    bool done = true;
    if (cmd == "move" && p) {
      double dx = 0, dy = 0;
      in >> dx >> dy;
      zwlr_virtual_pointer_v1_motion(p, time++, wl_fixed_from_double(dx), wl_fixed_from_double(dy));
      zwlr_virtual_pointer_v1_frame(p);
    } else if (cmd == "click" && p) {
      zwlr_virtual_pointer_v1_button(p, time++, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
      zwlr_virtual_pointer_v1_frame(p);
      zwlr_virtual_pointer_v1_button(p, time++, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
      zwlr_virtual_pointer_v1_frame(p);
#ifdef VINPUT_FAKE_INPUT
    } else if (cmd == "move" && fake) {
      double dx = 0, dy = 0;
      in >> dx >> dy;
      org_kde_kwin_fake_input_pointer_motion(g_fake, wl_fixed_from_double(dx),
                                             wl_fixed_from_double(dy));
    } else if (cmd == "click" && fake) {
      org_kde_kwin_fake_input_button(g_fake, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
      org_kde_kwin_fake_input_button(g_fake, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
#endif
    } else if (cmd == "keyboard" && !keyboard.made) {
      std::string layout;
      in >> layout;
      done = keyboard.Make(d, layout);
    } else if ((cmd == "key" || cmd == "press" || cmd == "release") && keyboard.made) {
      std::string name;
      in >> name;
      done = keyboard.Press(xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_NO_FLAGS),
                            cmd != "release", cmd != "press");
    } else if (cmd == "group" && keyboard.device) {
      uint32_t n = 0;
      done = static_cast<bool>(in >> n) && keyboard.Group(n);
    } else if (cmd == "type" && keyboard.made) {
      std::string text;
      std::getline(in >> std::ws, text);
      for (unsigned char c : text)
        done = done && c < 0x80 && keyboard.Press(xkb_utf32_to_keysym(c));
    } else {
      done = false;
    }
    if (!done) {
      std::cerr << "vinput: cannot do '" << line << "'\n";
      std::cout << "failed" << std::endl;
      continue;
    }
    if (wl_display_roundtrip(d) < 0) return 1;
    std::cout << "ok" << std::endl;
  }
  wl_display_disconnect(d);
  return 0;
}
