// A stand-in for logind on a bus of the test's own (DBUS_SYSTEM_BUS_ADDRESS): it owns
// org.freedesktop.login1, answers org.freedesktop.login1.Manager.Inhibit with a descriptor whose
// closing it watches, and sends PrepareForSleep when told. On standard output, one line each:
//   ready                          the name is ours
//   inhibit WHAT WHO MODE          an inhibitor was taken (WHO with blanks as _)
//   released N                     every copy of an inhibitor's descriptor was closed (the Nth
//                                  release since the start)
// On standard input, one command a line:
//   sleep    PrepareForSleep(true)   wake    PrepareForSleep(false)
// With --on-release COMMAND, COMMAND runs (sh -c, with RELEASE=N in its environment) when an
// inhibitor is released, before "released N" is printed: what the session shows at that moment,
// for instance.
// It ends at the end of its input.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<int> g_held;  // the read ends of the inhibitors' pipes
const char* g_onRelease = nullptr;
int g_released = 0;

std::string Word(const char* s) {
  std::string w = s ? s : "";
  for (char& c : w)
    if (c == ' ') c = '_';
  return w.empty() ? "-" : w;
}

int Inhibit(sd_bus_message* m, void*, sd_bus_error*) {
  const char *what = nullptr, *who = nullptr, *why = nullptr, *mode = nullptr;
  int r = sd_bus_message_read(m, "ssss", &what, &who, &why, &mode);
  if (r < 0) return r;
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) return -errno;
  r = sd_bus_reply_method_return(m, "h", p[1]);  // the message sends a copy
  close(p[1]);
  if (r < 0) {
    close(p[0]);
    return r;
  }
  g_held.push_back(p[0]);
  std::printf("inhibit %s %s %s\n", Word(what).c_str(), Word(who).c_str(), Word(mode).c_str());
  std::fflush(stdout);
  return 1;
}

const sd_bus_vtable kManager[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Inhibit", "ssss", "h", Inhibit, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL("PrepareForSleep", "b", 0),
    SD_BUS_VTABLE_END,
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--on-release") == 0) g_onRelease = argv[2];
  sd_bus* bus = nullptr;
  sd_bus_slot* slot = nullptr;
  int r = sd_bus_open_system(&bus);
  if (r >= 0)
    r = sd_bus_add_object_vtable(bus, &slot, "/org/freedesktop/login1",
                                 "org.freedesktop.login1.Manager", kManager, nullptr);
  if (r >= 0) r = sd_bus_request_name(bus, "org.freedesktop.login1", 0);
  if (r < 0) {
    std::fprintf(stderr, "fake_logind: %s\n", std::strerror(-r));
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  std::string line;
  for (;;) {
    while ((r = sd_bus_process(bus, nullptr)) > 0) {
    }
    if (r < 0) return 1;
    sd_bus_flush(bus);
    std::vector<pollfd> fds{{0, POLLIN, 0}, {sd_bus_get_fd(bus), POLLIN, 0}};
    for (const int fd : g_held) fds.push_back({fd, POLLIN, 0});
    if (poll(fds.data(), fds.size(), 1000) < 0) continue;
    for (size_t i = 2; i < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      char c;
      if (read(fds[i].fd, &c, 1) > 0) continue;
      close(fds[i].fd);
      std::erase(g_held, fds[i].fd);
      ++g_released;
      if (g_onRelease) {
        std::fflush(stdout);
        setenv("RELEASE", std::to_string(g_released).c_str(), 1);
        if (std::system(g_onRelease) != 0) {
          std::printf("on-release failed\n");
        }
      }
      std::printf("released %d\n", g_released);
      std::fflush(stdout);
    }
    if (!fds[0].revents) continue;
    char c;
    if (read(0, &c, 1) <= 0) break;
    if (c != '\n') {
      line += c;
      continue;
    }
    if (line == "sleep" || line == "wake")
      sd_bus_emit_signal(bus, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                         "PrepareForSleep", "b", line == "sleep");
    line.clear();
  }
  sd_bus_flush_close_unref(bus);
  return 0;
}
