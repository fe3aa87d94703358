/*
 * Watches for idleness over a private Wayland connection. Connect gathers the compositor's globals
 * in one round trip and fails unless both a notifier and a seat turned up. Watch then asks for a
 * notification, and Dispatch, meant to run when Fd is readable, reads without blocking. The idled
 * callback merely sets a flag, which Dispatch turns into one Idle event after ending the watch, so
 * another needs a new Watch.
 */
#include "platform/wayland/idle_notify.h"

#include <poll.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstring>

#include "ext-idle-notify-v1-client-protocol.h"

namespace wl {
namespace {

void OnGlobal(void* self, wl_registry* registry, uint32_t name, const char* interface,
              uint32_t version) {
  static_cast<IdleNotify*>(self)->Global(registry, name, interface, version);
}
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry{OnGlobal, OnGlobalRemove};

void OnIdled(void* self, ext_idle_notification_v1*) {
  static_cast<IdleNotify*>(self)->Idled();
}
void OnResumed(void*, ext_idle_notification_v1*) {}
const ext_idle_notification_v1_listener kNotification{OnIdled, OnResumed};

std::string Lost(wl_display* display) {
  const int e = wl_display_get_error(display);
  return std::string("the Wayland compositor closed the connection") +
         (e ? std::string(" (") + std::strerror(e) + ")" : "");
}

}  // namespace

std::unique_ptr<IdleNotify> IdleNotify::Connect(Offer* offer, std::string* why) {
  *offer = Offer{};
  std::unique_ptr<IdleNotify> s(new IdleNotify);
  s->display_ = wl_display_connect(nullptr);
  if (!s->display_) {
    *why = std::string("cannot reach the Wayland compositor (") + std::strerror(errno) + ")";
    return nullptr;
  }
  s->registry_ = wl_display_get_registry(s->display_);
  wl_registry_add_listener(s->registry_, &kRegistry, s.get());
  // The round trip returns after the announced globals have gone through Global, so the members
  // tested below are settled.
  if (wl_display_roundtrip(s->display_) < 0) {
    *why = Lost(s->display_);
    return nullptr;
  }
  offer->connected = true;
  offer->sessionLock = s->sessionLock_;
  offer->idleNotify = s->notifier_ && s->seat_;
  if (!s->notifier_) {
    *why = "the compositor offers no ext-idle-notify-v1";
    return nullptr;
  }
  if (!s->seat_) {
    *why = "the compositor offers no seat to watch";
    return nullptr;
  }
  return s;
}

// Connect can give up halfway, hence the null checks; the proxies go before the connection they
// belong to.
IdleNotify::~IdleNotify() {
  if (notification_) ext_idle_notification_v1_destroy(notification_);
  if (notifier_) ext_idle_notifier_v1_destroy(notifier_);
  if (seat_) wl_seat_destroy(seat_);
  if (registry_) wl_registry_destroy(registry_);
  if (display_) wl_display_disconnect(display_);
}

void IdleNotify::Global(wl_registry* registry, uint32_t name, const char* interface,
                        uint32_t version) {
  (void)version;
  if (std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0 && !notifier_) {
    // Version 1's notification counts the compositor's idle inhibitors (version 2 adds one that
    // does not, which is not what we want).
    notifier_ = static_cast<ext_idle_notifier_v1*>(
        wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
  } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !seat_) {
    // The first seat announced is kept and later ones are ignored.
    seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  } else if (std::strcmp(interface, "ext_session_lock_manager_v1") == 0) {
    sessionLock_ = true;
  }
}

void IdleNotify::Watch(uint32_t seconds) {
  Stop();
  // The compositor counts a new notification's time from its making, or from the input after.
  notification_ = ext_idle_notifier_v1_get_idle_notification(notifier_, seconds * 1000, seat_);
  ext_idle_notification_v1_add_listener(notification_, &kNotification, this);
  wl_display_flush(display_);
}

void IdleNotify::Stop() {
  if (notification_) ext_idle_notification_v1_destroy(notification_);
  notification_ = nullptr;
  // Drops an idled event that was received but not yet reported, so it cannot count for the next
  // watch.
  idled_ = false;
  wl_display_flush(display_);
}

int IdleNotify::Fd() const {
  return wl_display_get_fd(display_);
}

bool IdleNotify::Dispatch(plat::IdleEvents& events, std::string* why) {
  // Preparing to read fails while events are still queued, so these are dispatched until the queue
  // is empty.
  while (wl_display_prepare_read(display_) != 0) {
    if (wl_display_dispatch_pending(display_) < 0) {
      *why = Lost(display_);
      return false;
    }
  }
  pollfd p{wl_display_get_fd(display_), POLLIN, 0};
  // A zero timeout keeps this from blocking. A prepared read must end in either a read or a
  // cancel, or other readers of the display would wait on it.
  if (poll(&p, 1, 0) > 0) {
    if (wl_display_read_events(display_) < 0) {
      *why = Lost(display_);
      return false;
    }
  } else {
    wl_display_cancel_read(display_);
  }
  if (wl_display_dispatch_pending(display_) < 0 || !Flush(why)) {
    if (why->empty()) *why = Lost(display_);
    return false;
  }
  // Stopping comes before the report, so a handler that calls Watch keeps its new notification.
  if (idled_ && notification_) {
    Stop();
    events.Idle();
  }
  return true;
}

bool IdleNotify::Flush(std::string* why) {
  // EAGAIN means the socket is full: the rest stays buffered for a later flush, and the connection
  // still stands.
  if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
    *why = Lost(display_);
    return false;
  }
  return true;
}

}  // namespace wl
