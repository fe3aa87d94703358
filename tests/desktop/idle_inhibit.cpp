// A client that keeps a Wayland session awake, as a video player full screen does: a visible
// xdg-shell window holding an idle inhibitor (zwp_idle_inhibit_manager_v1) on its surface. It
// prints "held" once the compositor has the inhibitor, and acts on standard input, one command
// a line, each answered once the compositor has read it:
//   release   destroys the inhibitor (the window stays): "released"
//   hold      makes a new one: "held"
// It ends at the end of its input.
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "idle-inhibit-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace {

wl_compositor* g_compositor = nullptr;
wl_shm* g_shm = nullptr;
xdg_wm_base* g_wm = nullptr;
zwp_idle_inhibit_manager_v1* g_inhibits = nullptr;
bool g_configured = false;

void Global(void*, wl_registry* r, uint32_t name, const char* iface, uint32_t) {
  if (std::strcmp(iface, wl_compositor_interface.name) == 0)
    g_compositor =
        static_cast<wl_compositor*>(wl_registry_bind(r, name, &wl_compositor_interface, 4));
  else if (std::strcmp(iface, wl_shm_interface.name) == 0)
    g_shm = static_cast<wl_shm*>(wl_registry_bind(r, name, &wl_shm_interface, 1));
  else if (std::strcmp(iface, xdg_wm_base_interface.name) == 0)
    g_wm = static_cast<xdg_wm_base*>(wl_registry_bind(r, name, &xdg_wm_base_interface, 1));
  else if (std::strcmp(iface, zwp_idle_inhibit_manager_v1_interface.name) == 0)
    g_inhibits = static_cast<zwp_idle_inhibit_manager_v1*>(
        wl_registry_bind(r, name, &zwp_idle_inhibit_manager_v1_interface, 1));
}
void GlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry{Global, GlobalRemove};

void Ping(void*, xdg_wm_base* wm, uint32_t serial) {
  xdg_wm_base_pong(wm, serial);
}
const xdg_wm_base_listener kWm{Ping};

void Configure(void*, xdg_surface* s, uint32_t serial) {
  xdg_surface_ack_configure(s, serial);
  g_configured = true;
}
const xdg_surface_listener kXdgSurface{Configure};
void ToplevelConfigure(void*, xdg_toplevel*, int32_t, int32_t, wl_array*) {}
void ToplevelClose(void*, xdg_toplevel*) {}
// Only the first two events matter; newer headers have more (left null: the version bound is 1).
xdg_toplevel_listener ToplevelListener() {
  xdg_toplevel_listener l{};
  l.configure = ToplevelConfigure;
  l.close = ToplevelClose;
  return l;
}
const xdg_toplevel_listener kToplevel = ToplevelListener();

// A grey picture of w x h.
wl_buffer* Picture(int w, int h) {
  const int stride = w * 4, size = stride * h;
  const int fd = memfd_create("idle-inhibit", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, size) != 0) return nullptr;
  void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (data == MAP_FAILED) return nullptr;
  std::memset(data, 0x80, size);
  munmap(data, size);
  wl_shm_pool* pool = wl_shm_create_pool(g_shm, fd, size);
  wl_buffer* b = wl_shm_pool_create_buffer(pool, 0, w, h, stride, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(fd);
  return b;
}

void Say(const char* what) {
  std::printf("%s\n", what);
  std::fflush(stdout);
}

}  // namespace

int main() {
  wl_display* d = wl_display_connect(nullptr);
  if (!d) {
    std::fprintf(stderr, "idle_inhibit: no Wayland compositor\n");
    return 1;
  }
  wl_registry* reg = wl_display_get_registry(d);
  wl_registry_add_listener(reg, &kRegistry, nullptr);
  wl_display_roundtrip(d);
  if (!g_compositor || !g_shm || !g_wm || !g_inhibits) {
    std::fprintf(stderr, "idle_inhibit: the compositor lacks a protocol (idle inhibitors?)\n");
    return 1;
  }
  xdg_wm_base_add_listener(g_wm, &kWm, nullptr);
  wl_surface* surface = wl_compositor_create_surface(g_compositor);
  xdg_surface* xs = xdg_wm_base_get_xdg_surface(g_wm, surface);
  xdg_surface_add_listener(xs, &kXdgSurface, nullptr);
  xdg_toplevel* top = xdg_surface_get_toplevel(xs);
  xdg_toplevel_add_listener(top, &kToplevel, nullptr);
  xdg_toplevel_set_title(top, "idle-inhibit");
  wl_surface_commit(surface);
  while (!g_configured)
    if (wl_display_dispatch(d) < 0) return 1;
  wl_buffer* picture = Picture(64, 64);
  if (!picture) return 1;
  wl_surface_attach(surface, picture, 0, 0);
  wl_surface_damage_buffer(surface, 0, 0, 64, 64);
  wl_surface_commit(surface);
  zwp_idle_inhibitor_v1* inhibitor =
      zwp_idle_inhibit_manager_v1_create_inhibitor(g_inhibits, surface);
  wl_display_roundtrip(d);
  Say("held");
  std::string line;
  for (;;) {
    wl_display_flush(d);
    pollfd fds[2] = {{0, POLLIN, 0}, {wl_display_get_fd(d), POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents && wl_display_dispatch(d) < 0) return 1;
    if (!fds[0].revents) continue;
    char c;
    const ssize_t n = read(0, &c, 1);
    if (n <= 0) break;
    if (c != '\n') {
      line += c;
      continue;
    }
    if (line == "release" && inhibitor) {
      zwp_idle_inhibitor_v1_destroy(inhibitor);
      inhibitor = nullptr;
      wl_display_roundtrip(d);
      Say("released");
    } else if (line == "hold" && !inhibitor) {
      inhibitor = zwp_idle_inhibit_manager_v1_create_inhibitor(g_inhibits, surface);
      wl_display_roundtrip(d);
      Say("held");
    } else {
      Say("?");
    }
    line.clear();
  }
  wl_display_disconnect(d);
  return 0;
}
