// A test-side filter between a Wayland compositor and one client, for the tests of what a
// client sees on connections other than the compositor's own: it starts COMMAND with a
// connection in WAYLAND_SOCKET (as a locker hands its background one) and relays every message,
// except that it
//   --hide IFACE     never announces the globals of that interface (repeatable)
//   --late MS        announces wl_output globals only MS milliseconds after the client asked for
//                    the registry (a locker announces each output once it is locked there)
//   --origin         places every output at 0,0 (wl_output.geometry, xdg_output's position)
//   --raise          puts layer surfaces on the overlay layer, above everything (a locker shows
//                    its background's surfaces as the lock screen, whatever their layer)
//   --plugin         as swaylock-plugin starts its command: WAYLAND_DISPLAY, DISPLAY and
//                    WAYLAND_DEBUG removed from its environment
//   --no-keymap      hands on every keymap as format no_keymap, size 0: a keyboard that sends
//                    raw evdev codes
//   --hold-frames F  SIGUSR2 holds back every frame callback's answer (as when no output shows
//                    the client), then appends "holding" to file F; the next SIGUSR2 hands the
//                    held ones on and appends "released"
// It ends with COMMAND's status (128 + the signal when killed). SIGUSR1 closes the client's
// connection, as a locker does when the session is unlocked, and waits for COMMAND.
//
//   wl_filter [--hide IFACE]... [--late MS] [--origin] [--raise] [--plugin] [--no-keymap]
//             [--hold-frames FILE] -- COMMAND [ARG...]
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

volatile sig_atomic_t g_close = 0, g_holds = 0;
void OnUsr1(int) {
  g_close = 1;
}
void OnUsr2(int) {
  g_holds = g_holds + 1;
}

struct Chunk {
  std::vector<uint8_t> bytes;
  std::vector<int> fds;
};

// Reads what is there, with any descriptors; false at the end of the connection.
bool Receive(int fd, Chunk& into) {
  uint8_t buf[65536];
  char control[CMSG_SPACE(sizeof(int) * 28)];
  iovec iov{buf, sizeof buf};
  msghdr msg{};
  msg.msg_iov = &iov, msg.msg_iovlen = 1;
  msg.msg_control = control, msg.msg_controllen = sizeof control;
  ssize_t n;
  do n = recvmsg(fd, &msg, MSG_CMSG_CLOEXEC);
  while (n < 0 && errno == EINTR);
  if (n <= 0) return false;
  into.bytes.insert(into.bytes.end(), buf, buf + n);
  for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
    const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    const int* fds = reinterpret_cast<const int*>(CMSG_DATA(c));
    into.fds.insert(into.fds.end(), fds, fds + count);
  }
  return true;
}

bool Send(int fd, const uint8_t* data, size_t size, std::vector<int>& fds) {
  while (size > 0 || !fds.empty()) {
    const size_t nfds = std::min<size_t>(fds.size(), 28);
    char control[CMSG_SPACE(sizeof(int) * 28)] = {};
    uint8_t dummy = 0;
    iovec iov{size ? const_cast<uint8_t*>(data) : &dummy, size};
    msghdr msg{};
    msg.msg_iov = &iov, msg.msg_iovlen = 1;
    if (nfds) {
      msg.msg_control = control, msg.msg_controllen = CMSG_SPACE(sizeof(int) * nfds);
      cmsghdr* c = CMSG_FIRSTHDR(&msg);
      c->cmsg_level = SOL_SOCKET, c->cmsg_type = SCM_RIGHTS;
      c->cmsg_len = CMSG_LEN(sizeof(int) * nfds);
      std::memcpy(CMSG_DATA(c), fds.data(), sizeof(int) * nfds);
    }
    if (size == 0 && nfds == 0) break;
    if (size == 0) return true;  // descriptors go with the next bytes
    ssize_t n;
    do n = sendmsg(fd, &msg, MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    if (n < 0) {
      if (errno == EAGAIN) {
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, 1000);
        continue;
      }
      return false;
    }
    for (size_t i = 0; i < nfds; ++i) close(fds[i]);
    fds.erase(fds.begin(), fds.begin() + static_cast<long>(nfds));
    data += n, size -= static_cast<size_t>(n);
  }
  return true;
}

uint32_t Word(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void SetWord(uint8_t* p, uint32_t v) {
  std::memcpy(p, &v, 4);
}
// A string argument at p: its text, and where the next argument starts.
std::string Text(const uint8_t* p, const uint8_t** next) {
  const uint32_t len = Word(p);
  *next = p + 4 + ((len + 3) & ~3u);
  return len ? std::string(reinterpret_cast<const char*>(p + 4), len - 1) : "";
}

struct Filter {
  std::set<std::string> hide;
  long lateMs = -1;
  bool origin = false;
  bool raise = false;
  bool noKeymap = false;
  bool holding = false;
  std::set<uint32_t> heldCallbacks;  // frame callbacks whose answer is held back
  std::vector<uint8_t> heldFrames;   // those answers and their ids' deletion, in order
  std::set<uint32_t> registries;
  // object id -> interface (what was bound, xdg outputs, keyboards), until the id is freed
  std::map<uint32_t, std::string> bound;
  std::set<uint32_t> hiddenNames;
  std::vector<std::vector<uint8_t>> held;  // wl_output globals not announced yet
  std::chrono::steady_clock::time_point release{};
  bool releasing = false;

  // The client's requests: which objects are registries and outputs.
  void FromClient(uint8_t* m, size_t size) {
    const uint32_t id = Word(m), opcode = Word(m + 4) & 0xFFFF;
    if (id == 1 && opcode == 1 && size >= 12) {  // wl_display.get_registry
      registries.insert(Word(m + 8));
      if (lateMs >= 0 && !releasing) {
        releasing = true;
        release = std::chrono::steady_clock::now() + std::chrono::milliseconds(lateMs);
      }
    } else if (registries.count(id) && opcode == 0) {  // wl_registry.bind
      // name, interface, version, new id
      const uint8_t* next;
      const std::string iface = Text(m + 12, &next);
      bound[Word(next + 4)] = iface;
    } else if (bound.count(id) && bound[id] == "zxdg_output_manager_v1" && opcode == 1) {
      bound[Word(m + 8)] = "zxdg_output_v1";
    } else if (bound.count(id) && bound[id] == "wl_seat" && opcode == 1 && size >= 12) {
      bound[Word(m + 8)] = "wl_keyboard";  // get_keyboard
    } else if (bound.count(id) && bound[id] == "wl_compositor" && opcode == 0 && size >= 12) {
      bound[Word(m + 8)] = "wl_surface";  // create_surface
    } else if (bound.count(id) && bound[id] == "wl_surface" && opcode == 3 && size >= 12) {
      bound[Word(m + 8)] = "frame callback";  // frame
    } else if (raise && bound.count(id) && bound[id] == "zwlr_layer_shell_v1" && opcode == 0 &&
               size >= 24) {
      SetWord(m + 20, 3);  // get_layer_surface(id, surface, output, layer, namespace)
    }
  }

  // The compositor's events: false when the message is to be dropped (or held).
  bool FromServer(uint8_t* m, size_t size) {
    const uint32_t id = Word(m), opcode = Word(m + 4) & 0xFFFF;
    if (holding && ((bound.count(id) && bound[id] == "frame callback" && opcode == 0) ||
                    (id == 1 && opcode == 1 && size >= 12 && heldCallbacks.count(Word(m + 8))))) {
      heldCallbacks.insert(id == 1 ? Word(m + 8) : id);
      heldFrames.insert(heldFrames.end(), m, m + size);
      return false;
    }
    if (id == 1 && opcode == 1 && size >= 12) {  // wl_display.delete_id: the id may come back
      bound.erase(Word(m + 8));
      registries.erase(Word(m + 8));
    } else if (registries.count(id) && opcode == 0) {
      const uint8_t* next;
      const std::string iface = Text(m + 12, &next);
      if (hide.count(iface)) {
        hiddenNames.insert(Word(m + 8));
        return false;
      }
      if (iface == "wl_output" && lateMs >= 0 &&
          (!releasing || std::chrono::steady_clock::now() < release)) {
        held.emplace_back(m, m + size);
        return false;
      }
    } else if (registries.count(id) && opcode == 1) {
      if (hiddenNames.count(Word(m + 8))) return false;
    } else if (noKeymap && bound.count(id) && bound[id] == "wl_keyboard" && opcode == 0 &&
               size >= 16) {
      SetWord(m + 8, 0), SetWord(m + 12, 0);  // keymap(format, fd, size): the fd goes on as it is
    } else if (origin && bound.count(id) && opcode == 0 && size >= 16) {
      const std::string& iface = bound[id];
      if (iface == "wl_output" || iface == "zxdg_output_v1") SetWord(m + 8, 0), SetWord(m + 12, 0);
    }
    return true;
  }
};

int Connect() {
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  const char* name = std::getenv("WAYLAND_DISPLAY");
  if (!name) name = "wayland-0";
  std::string path = name[0] == '/' ? name : std::string(dir ? dir : "") + "/" + name;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    std::fprintf(stderr, "wl_filter: cannot connect to %s: %s\n", path.c_str(), strerror(errno));
    std::exit(2);
  }
  return fd;
}

}  // namespace

int main(int argc, char** argv) {
  Filter f;
  bool plugin = false;
  const char* holdFile = nullptr;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--") {
      ++i;
      break;
    }
    if (a == "--hide" && i + 1 < argc) {
      f.hide.insert(argv[++i]);
    } else if (a == "--late" && i + 1 < argc) {
      f.lateMs = std::atol(argv[++i]);
    } else if (a == "--origin") {
      f.origin = true;
    } else if (a == "--raise") {
      f.raise = true;
    } else if (a == "--plugin") {
      plugin = true;
    } else if (a == "--no-keymap") {
      f.noKeymap = true;
    } else if (a == "--hold-frames" && i + 1 < argc) {
      holdFile = argv[++i];
    } else {
      std::fprintf(stderr, "wl_filter: unknown argument %s\n", a.c_str());
      return 2;
    }
  }
  if (i >= argc) {
    std::fputs(
        "usage: wl_filter [--hide IFACE]... [--late MS] [--origin] [--raise] [--plugin] "
        "[--no-keymap] [--hold-frames FILE] -- COMMAND...\n",
        stderr);
    return 2;
  }
  const int server = Connect();
  int sv[2];
  socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv);
  signal(SIGPIPE, SIG_IGN);
  struct sigaction sa {};
  sa.sa_handler = OnUsr1;
  sigaction(SIGUSR1, &sa, nullptr);
  sa.sa_handler = OnUsr2;
  if (holdFile) sigaction(SIGUSR2, &sa, nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int fd = dup(sv[1]);  // without close-on-exec
    setenv("WAYLAND_SOCKET", std::to_string(fd).c_str(), 1);
    if (plugin) unsetenv("WAYLAND_DISPLAY"), unsetenv("DISPLAY"), unsetenv("WAYLAND_DEBUG");
    execvp(argv[i], argv + i);
    _exit(127);
  }
  close(sv[1]);
  const int client = sv[0];
  Chunk fromClient, fromServer;
  bool clientOpen = true;
  for (;;) {
    if (g_close && clientOpen) {
      close(client);
      clientOpen = false;
    }
    int status;
    if (waitpid(child, &status, clientOpen ? WNOHANG : 0) == child) {
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (!clientOpen) continue;
    if (holdFile && (g_holds % 2 == 1) != f.holding) {
      f.holding = !f.holding;
      if (!f.holding) {
        std::vector<int> none;
        Send(client, f.heldFrames.data(), f.heldFrames.size(), none);
        f.heldFrames.clear();
        f.heldCallbacks.clear();
      }
      if (FILE* out = std::fopen(holdFile, "a")) {
        std::fputs(f.holding ? "holding\n" : "released\n", out);
        std::fclose(out);
      }
    }
    if (f.releasing && !f.held.empty() && std::chrono::steady_clock::now() >= f.release) {
      std::vector<int> none;
      for (auto& m : f.held) Send(client, m.data(), m.size(), none);
      f.held.clear();
    }
    pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
    if (poll(p, 2, 20) < 0) continue;
    if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      if (!Receive(client, fromClient)) {
        close(client);
        clientOpen = false;
        continue;
      }
      size_t at = 0;
      while (fromClient.bytes.size() - at >= 8) {
        const size_t size = Word(fromClient.bytes.data() + at + 4) >> 16;
        if (size < 8 || fromClient.bytes.size() - at < size) break;
        f.FromClient(fromClient.bytes.data() + at, size);
        at += size;
      }
      Send(server, fromClient.bytes.data(), at, fromClient.fds);
      fromClient.bytes.erase(fromClient.bytes.begin(),
                             fromClient.bytes.begin() + static_cast<long>(at));
    }
    if (p[1].revents & (POLLIN | POLLHUP | POLLERR)) {
      if (!Receive(server, fromServer)) {
        close(client);
        clientOpen = false;
        continue;
      }
      std::vector<uint8_t> out;
      size_t at = 0;
      while (fromServer.bytes.size() - at >= 8) {
        uint8_t* m = fromServer.bytes.data() + at;
        const size_t size = Word(m + 4) >> 16;
        if (size < 8 || fromServer.bytes.size() - at < size) break;
        if (f.FromServer(m, size)) out.insert(out.end(), m, m + size);
        at += size;
      }
      Send(client, out.data(), out.size(), fromServer.fds);
      fromServer.bytes.erase(fromServer.bytes.begin(),
                             fromServer.bytes.begin() + static_cast<long>(at));
    }
  }
}
