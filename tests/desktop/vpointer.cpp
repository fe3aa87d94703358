// A pointer device that stays, for tests on a headless compositor without one: it joins the
// seat through the virtual-pointer protocol of wlroots compositors and moves or clicks as told
// on standard input, one command a line, answering each with "ok" once the compositor has
// read it:
//   move DX DY     a relative movement
//   click          the left button pressed and released
// It ends at the end of its input.
#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

zwlr_virtual_pointer_manager_v1* g_manager = nullptr;
wl_seat* g_seat = nullptr;

void Global(void*, wl_registry* r, uint32_t name, const char* iface, uint32_t) {
  if (std::strcmp(iface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
    g_manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
        wl_registry_bind(r, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
  else if (std::strcmp(iface, wl_seat_interface.name) == 0 && !g_seat)
    g_seat = static_cast<wl_seat*>(wl_registry_bind(r, name, &wl_seat_interface, 1));
}
void GlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry = {Global, GlobalRemove};

}  // namespace

int main() {
  wl_display* d = wl_display_connect(nullptr);
  if (!d) {
    std::fputs("vpointer: no Wayland compositor\n", stderr);
    return 1;
  }
  wl_registry_add_listener(wl_display_get_registry(d), &kRegistry, nullptr);
  wl_display_roundtrip(d);
  if (!g_manager) {
    std::fputs("vpointer: the compositor has no zwlr_virtual_pointer_manager_v1\n", stderr);
    return 1;
  }
  zwlr_virtual_pointer_v1* p =
      zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g_manager, g_seat);
  wl_display_roundtrip(d);
  std::cout << "ok" << std::endl;
  uint32_t time = 1;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    if (cmd == "move") {
      double dx = 0, dy = 0;
      in >> dx >> dy;
      zwlr_virtual_pointer_v1_motion(p, time++, wl_fixed_from_double(dx), wl_fixed_from_double(dy));
      zwlr_virtual_pointer_v1_frame(p);
    } else if (cmd == "click") {
      zwlr_virtual_pointer_v1_button(p, time++, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
      zwlr_virtual_pointer_v1_frame(p);
      zwlr_virtual_pointer_v1_button(p, time++, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
      zwlr_virtual_pointer_v1_frame(p);
    } else {
      std::cerr << "vpointer: unknown command '" << cmd << "'\n";
      continue;
    }
    if (wl_display_roundtrip(d) < 0) return 1;
    std::cout << "ok" << std::endl;
  }
  wl_display_disconnect(d);
  return 0;
}
