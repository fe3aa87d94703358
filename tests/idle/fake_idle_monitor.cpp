// A stand-in for GNOME's idle monitor (mutter's org.gnome.Mutter.IdleMonitor on the session bus,
// DBUS_SESSION_BUS_ADDRESS), for the tests of `velmora --idle` where the compositor offers no
// ext-idle-notify-v1. As mutter does: GetIdletime is the time since the last input; an idle
// watch fires WatchFired each time the idle time reaches its interval; a user-active watch fires
// once, on the next input; while inhibited (GNOME's inhibitors) no idle watch fires.
// On standard input, one command a line: input, inhibit, uninhibit. On standard output: ready,
// then "watch ID MS", "active ID", "removed ID", "fired ID" as they happen. It ends at the end of
// its input.
#include <poll.h>
#include <systemd/sd-bus.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

constexpr const char* kPath = "/org/gnome/Mutter/IdleMonitor/Core";
constexpr const char* kInterface = "org.gnome.Mutter.IdleMonitor";

struct Watch {
  uint64_t interval = 0;  // 0: a user-active watch
  bool fired = false;     // an idle watch fires once an idle period
};
std::map<uint32_t, Watch> g_watches;
uint32_t g_next = 1;
uint64_t g_lastInput = 0;
bool g_inhibited = false;
sd_bus* g_bus = nullptr;

uint64_t NowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}
void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}
void Fire(uint32_t id) {
  sd_bus_emit_signal(g_bus, kPath, kInterface, "WatchFired", "u", id);
  Say("fired " + std::to_string(id));
}

int GetIdletime(sd_bus_message* m, void*, sd_bus_error*) {
  return sd_bus_reply_method_return(m, "t", NowMs() - g_lastInput);
}
int AddIdleWatch(sd_bus_message* m, void*, sd_bus_error*) {
  uint64_t interval = 0;
  const int r = sd_bus_message_read(m, "t", &interval);
  if (r < 0) return r;
  const uint32_t id = g_next++;
  // Already idle that long: it waits for the next idle period, as mutter's do.
  g_watches[id] = Watch{interval ? interval : 1, NowMs() - g_lastInput >= interval};
  Say("watch " + std::to_string(id) + " " + std::to_string(interval));
  return sd_bus_reply_method_return(m, "u", id);
}
int AddUserActiveWatch(sd_bus_message* m, void*, sd_bus_error*) {
  const uint32_t id = g_next++;
  g_watches[id] = Watch{};
  Say("active " + std::to_string(id));
  return sd_bus_reply_method_return(m, "u", id);
}
int RemoveWatch(sd_bus_message* m, void*, sd_bus_error*) {
  uint32_t id = 0;
  const int r = sd_bus_message_read(m, "u", &id);
  if (r < 0) return r;
  if (g_watches.erase(id)) Say("removed " + std::to_string(id));
  return sd_bus_reply_method_return(m, "");
}

const sd_bus_vtable kMonitor[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("GetIdletime", "", "t", GetIdletime, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("AddIdleWatch", "t", "u", AddIdleWatch, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("AddUserActiveWatch", "", "u", AddUserActiveWatch, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("RemoveWatch", "u", "", RemoveWatch, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL("WatchFired", "u", 0),
    SD_BUS_VTABLE_END,
};

void Input() {
  g_lastInput = NowMs();
  for (auto it = g_watches.begin(); it != g_watches.end();) {
    if (it->second.interval == 0) {
      Fire(it->first);
      it = g_watches.erase(it);  // once
    } else {
      it->second.fired = false;
      ++it;
    }
  }
}

// Fires the idle watches that are due; the time until the next one (-1: none).
int FireDue() {
  const uint64_t idle = NowMs() - g_lastInput;
  int64_t next = -1;
  for (auto& [id, w] : g_watches) {
    if (w.interval == 0 || w.fired || g_inhibited) continue;
    if (idle >= w.interval) {
      w.fired = true;
      Fire(id);
    } else if (next < 0 || static_cast<int64_t>(w.interval - idle) < next) {
      next = static_cast<int64_t>(w.interval - idle);
    }
  }
  return static_cast<int>(next);
}

}  // namespace

int main() {
  g_lastInput = NowMs();
  sd_bus_slot* slot = nullptr;
  int r = sd_bus_open_user(&g_bus);
  if (r >= 0) r = sd_bus_add_object_vtable(g_bus, &slot, kPath, kInterface, kMonitor, nullptr);
  if (r >= 0) r = sd_bus_request_name(g_bus, "org.gnome.Mutter.IdleMonitor", 0);
  if (r < 0) {
    std::fprintf(stderr, "fake_idle_monitor: %s\n", std::strerror(-r));
    return 1;
  }
  Say("ready");
  std::string line;
  for (;;) {
    while ((r = sd_bus_process(g_bus, nullptr)) > 0) {
    }
    if (r < 0) return 1;
    const int timeout = FireDue();
    sd_bus_flush(g_bus);
    pollfd fds[2] = {{0, POLLIN, 0}, {sd_bus_get_fd(g_bus), POLLIN, 0}};
    if (poll(fds, 2, timeout) < 0) continue;
    if (!fds[0].revents) continue;
    char c;
    if (read(0, &c, 1) <= 0) break;
    if (c != '\n') {
      line += c;
      continue;
    }
    if (line == "input") Input();
    if (line == "inhibit") g_inhibited = true;
    if (line == "uninhibit") g_inhibited = false;
    line.clear();
  }
  sd_bus_flush_close_unref(g_bus);
  return 0;
}
