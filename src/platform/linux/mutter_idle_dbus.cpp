/*
 * Makes one Idle event out of mutter's numbered watches. Watch places an idle watch and, when the
 * user is idle already, an active watch too; OnFired only queues the numbers that fired, and
 * Dispatch drains the bus, compares them with the two numbers held, and either restarts the count
 * or reports idleness. A failure inside Call is kept in lost_ until Dispatch returns it as the
 * reason for giving up.
 */
#include "platform/linux/mutter_idle_dbus.h"

#include <systemd/sd-bus.h>
#include <time.h>

#include <algorithm>
#include <cstring>

#include "platform/linux/bus_wait.h"

namespace lnx {
namespace {

constexpr const char* kService = "org.gnome.Mutter.IdleMonitor";
constexpr const char* kPath = "/org/gnome/Mutter/IdleMonitor/Core";
constexpr const char* kInterface = "org.gnome.Mutter.IdleMonitor";

}  // namespace

std::unique_ptr<MutterIdleMonitor> MutterIdleMonitor::Open(std::string* why) {
  std::unique_ptr<MutterIdleMonitor> m(new MutterIdleMonitor);
  int r = sd_bus_open_user(&m->bus_);
  if (r < 0) {
    *why = std::string("GNOME's idle monitor cannot be asked: no session bus (") +
           std::strerror(-r) + ")";
    return nullptr;
  }
  // Subscribed before any watch exists, so no firing can come too early to be seen.
  r = sd_bus_match_signal(m->bus_, &m->match_, kService, kPath, kInterface, "WatchFired",
                          &MutterIdleMonitor::OnFired, m.get());
  if (r < 0) {
    *why = std::string("cannot subscribe to the idle monitor's WatchFired (") + std::strerror(-r) +
           ")";
    return nullptr;
  }
  // Whether it answers at all.
  sd_bus_error error{};  // SD_BUS_ERROR_NULL, without its C compound literal
  sd_bus_message* reply = nullptr;
  r = sd_bus_call_method(m->bus_, kService, kPath, kInterface, "GetIdletime", &error, &reply, "");
  if (r < 0) {
    *why = std::string("GNOME's idle monitor does not answer (") +
           (error.message ? error.message : std::strerror(-r)) + ")";
    sd_bus_error_free(&error);
    return nullptr;
  }
  sd_bus_message_unref(reply);
  return m;
}

MutterIdleMonitor::~MutterIdleMonitor() {
  // Needs the bus, so it comes before the unrefs. After a failed Open both numbers are still 0 and
  // no call is made.
  Stop();
  sd_bus_slot_unref(match_);
  sd_bus_flush_close_unref(bus_);
}

// The value travels as a variadic argument, so its width must match the signature: "t" takes 64
// bits, "u" 32, and anything else sends no argument. With id set, the reply's watch number is
// stored there.
bool MutterIdleMonitor::Call(const char* method, uint32_t* id, const char* types, uint64_t value) {
  sd_bus_error error{};  // SD_BUS_ERROR_NULL, without its C compound literal
  sd_bus_message* reply = nullptr;
  int r;
  if (types && std::strcmp(types, "t") == 0)
    r = sd_bus_call_method(bus_, kService, kPath, kInterface, method, &error, &reply, "t", value);
  else if (types && std::strcmp(types, "u") == 0)
    r = sd_bus_call_method(bus_, kService, kPath, kInterface, method, &error, &reply, "u",
                           static_cast<uint32_t>(value));
  else
    r = sd_bus_call_method(bus_, kService, kPath, kInterface, method, &error, &reply, "");
  if (r < 0) {
    // The first failure is kept; later ones do not overwrite it.
    if (lost_.empty())
      lost_ = std::string("GNOME's idle monitor failed ") + method + " (" +
              (error.message ? error.message : std::strerror(-r)) + ")";
    sd_bus_error_free(&error);
    return false;
  }
  bool ok = true;
  if (id) ok = sd_bus_message_read(reply, "u", id) >= 0;
  sd_bus_message_unref(reply);
  return ok;
}

// Zero stands for no watch. The number is cleared even when the call fails, so a late firing of it
// matches nothing.
void MutterIdleMonitor::Remove(uint32_t& id) {
  if (id) Call("RemoveWatch", nullptr, "u", id);
  id = 0;
}

void MutterIdleMonitor::Watch(uint32_t seconds) {
  // Drops the earlier watches and their queued firings, so that only this call's watches can lead
  // to Idle.
  Stop();
  seconds_ = seconds;
  const uint64_t interval = static_cast<uint64_t>(seconds) * 1000;
  // Idle already (a child ended with no input since): counted from now, or from the next input.
  uint64_t now = 0;
  sd_bus_error error{};  // SD_BUS_ERROR_NULL, without its C compound literal
  sd_bus_message* reply = nullptr;
  // If the query fails, now stays 0 and the plain interval is used.
  if (sd_bus_call_method(bus_, kService, kPath, kInterface, "GetIdletime", &error, &reply, "") >=
      0) {
    sd_bus_message_read(reply, "t", &now);
    sd_bus_message_unref(reply);
  }
  sd_bus_error_free(&error);
  if (now > 0) Call("AddUserActiveWatch", &activeWatch_);
  // The monitor counts from the last input, in milliseconds. Watch(300) after 20 s without input
  // asks for 20000 + 300000 = 320000, which is 300 s from now; with no idle time it asks for
  // 300000.
  Call("AddIdleWatch", &idleWatch_, "t", now + interval);
}

void MutterIdleMonitor::Stop() {
  Remove(idleWatch_);
  Remove(activeWatch_);
  fired_.clear();
}

int MutterIdleMonitor::Fd() const {
  return sd_bus_get_fd(bus_);
}

int MutterIdleMonitor::TimeoutMs() const {
  return BusTimeoutMs(bus_);
}

// Runs inside sd_bus_process, so it leaves the bus calls that follow a firing to Dispatch.
int MutterIdleMonitor::OnFired(sd_bus_message* m, void* self, sd_bus_error*) {
  uint32_t id = 0;
  if (sd_bus_message_read(m, "u", &id) >= 0)
    static_cast<MutterIdleMonitor*>(self)->fired_.push_back(id);
  return 0;
}

bool MutterIdleMonitor::Dispatch(plat::IdleEvents& events, std::string* why) {
  int r;
  do r = sd_bus_process(bus_, nullptr);
  while (r > 0);
  if (r < 0) {
    *why = std::string("the session bus went away (") + std::strerror(-r) + ")";
    return false;
  }
  std::vector<uint32_t> fired;
  // A separate list, because Stop clears fired_ while the loop below is still running.
  fired.swap(fired_);
  for (const uint32_t id : fired) {
    if (id != 0 && id == activeWatch_) {
      // Input since the watch began: idle is counted from it, as the plain interval.
      activeWatch_ = 0;  // an active watch fires once
      // The old threshold included the idle time before the watch: left at 320000 in the example
      // of Watch, it would fire 20 s late after this input.
      Remove(idleWatch_);
      Call("AddIdleWatch", &idleWatch_, "t", static_cast<uint64_t>(seconds_) * 1000);
    } else if (id != 0 && id == idleWatch_) {
      // Before Idle, so that a new Watch made from within the callback is not undone. The numbers
      // left in the list belong to removed watches, hence the break.
      Stop();
      events.Idle();
      break;
    }
  }
  // Nothing resets lost_, so after one failed call each later Dispatch returns false as well.
  if (!lost_.empty()) {
    *why = lost_;
    return false;
  }
  return true;
}

}  // namespace lnx
