/*
 * Queues logind's sleep signals from a system bus connection and holds the delay inhibitor as an
 * open descriptor. Open subscribes before handing the object out, Dispatch drains the bus and then
 * tells the listener what was queued, and Hold and Release take and drop the descriptor,
 * independently of the queue.
 */
#include "platform/linux/logind_sleep.h"

#include <fcntl.h>
#include <poll.h>
#include <systemd/sd-bus.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/linux/bus_wait.h"

namespace lnx {
namespace {

constexpr const char* kService = "org.freedesktop.login1";
constexpr const char* kPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";

std::string Problem(const char* what, int r) {
  return std::string(what) + ": " + std::strerror(-r);
}

}  // namespace

std::unique_ptr<LogindSleep> LogindSleep::Open(std::string* why) {
  // Owned from the start, so a failed step below just returns and the destructor undoes the rest;
  // sd-bus's unref calls accept null.
  std::unique_ptr<LogindSleep> s(new LogindSleep);
  int r = sd_bus_open_system(&s->bus_);
  if (r < 0) {
    *why = Problem("cannot reach the system bus", r);
    return nullptr;
  }
  r = sd_bus_match_signal(s->bus_, &s->match_, kService, kPath, kManager, "PrepareForSleep",
                          &LogindSleep::OnSignal, s.get());
  if (r < 0) {
    *why = Problem("cannot subscribe to logind's PrepareForSleep", r);
    return nullptr;
  }
  return s;
}

LogindSleep::~LogindSleep() {
  Release();
  sd_bus_slot_unref(match_);
  sd_bus_flush_close_unref(bus_);
}

int LogindSleep::OnSignal(sd_bus_message* m, void* self, sd_bus_error*) {
  auto* s = static_cast<LogindSleep*>(self);
  // An int, not a bool: sd-bus stores a D-Bus boolean as an int, which would overrun a C++ bool.
  int sleeping = 0;
  if (sd_bus_message_read(m, "b", &sleeping) < 0) return 0;
  // True comes before the sleep, false after waking.
  s->pending_.push_back(sleeping != 0);
  return 0;
}

bool LogindSleep::Hold() {
  // Holding twice keeps the one descriptor, so a single Release lets go.
  if (inhibitor_ >= 0) return true;
  sd_bus_error error{};  // SD_BUS_ERROR_NULL, without its C compound literal
  sd_bus_message* reply = nullptr;
  int r =
      sd_bus_call_method(bus_, kService, kPath, kManager, "Inhibit", &error, &reply, "ssss",
                         "sleep", "velmora", "Locks the screen before the machine sleeps", "delay");
  if (r < 0) {
    std::fprintf(stderr,
                 "velmora: logind refused a sleep inhibitor (%s): the screen is not locked "
                 "before the machine sleeps\n",
                 error.message ? error.message : std::strerror(-r));
    sd_bus_error_free(&error);
    return false;
  }
  int fd = -1;
  r = sd_bus_message_read(reply, "h", &fd);
  // The message owns its descriptor: ours is a copy, closed on exec (no child holds the sleep).
  if (r >= 0) inhibitor_ = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  sd_bus_message_unref(reply);
  if (inhibitor_ < 0) {
    std::fputs("velmora: logind's sleep inhibitor came without its descriptor\n", stderr);
    return false;
  }
  return true;
}

void LogindSleep::Release() {
  if (inhibitor_ < 0) return;
  // The reply's own copy went with the message in Hold, so this close ends the inhibitor.
  close(inhibitor_);
  inhibitor_ = -1;
}

int LogindSleep::Fd() const {
  return sd_bus_get_fd(bus_);
}

int LogindSleep::TimeoutMs() const {
  return BusTimeoutMs(bus_);
}

bool LogindSleep::Dispatch(plat::SleepEvents& events, std::string* why) {
  int r;
  do r = sd_bus_process(bus_, nullptr);
  while (r > 0);
  // Told outside sd-bus's handlers: what they do may call logind again (Hold).
  std::vector<bool> signals;
  // Emptied before the loop, so that callbacks cannot change the list being walked.
  signals.swap(pending_);
  for (const bool sleeping : signals) events.PrepareForSleep(sleeping);
  // Checked last: signals read before the connection failed are still told.
  if (r < 0) {
    *why = Problem("the system bus went away", r);
    return false;
  }
  return true;
}

}  // namespace lnx
