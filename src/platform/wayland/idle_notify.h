#pragma once
// The session's idle time from a Wayland compositor that offers ext-idle-notify-v1 (wlroots
// compositors such as sway and labwc, KWin): a connection of its own, the first seat, and one
// idle notification a watch. The compositor holds the notification back while an idle inhibitor
// (zwp_idle_inhibit_manager_v1: a video playing full screen) is held.
#include <memory>
#include <string>

#include "platform/api/idle.h"

struct wl_display;
struct wl_registry;
struct wl_seat;
struct ext_idle_notifier_v1;
struct ext_idle_notification_v1;

namespace wl {

class IdleNotify : public plat::IdleSource {
 public:
  // What the compositor offers, found on a connection to it (WAYLAND_DISPLAY).
  struct Offer {
    bool connected = false;    // the compositor answered
    bool idleNotify = false;   // ext-idle-notify-v1 with a seat
    bool sessionLock = false;  // ext-session-lock-v1: `velmora --lock` can lock here
  };
  // The connection, or null with the reason in *why (no compositor answers). *offer says what
  // it offers; without ext-idle-notify-v1 the source is null too (and *why says so).
  static std::unique_ptr<IdleNotify> Connect(Offer* offer, std::string* why);
  ~IdleNotify() override;
  IdleNotify(const IdleNotify&) = delete;
  IdleNotify& operator=(const IdleNotify&) = delete;

  std::string Name() const override { return "ext-idle-notify-v1"; }
  void Watch(uint32_t seconds) override;
  void Stop() override;
  int Fd() const override;
  bool Dispatch(plat::IdleEvents& events, std::string* why) override;

  // Registry and notification callbacks (C listeners).
  void Global(wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
  void Idled() { idled_ = true; }

 private:
  IdleNotify() = default;
  bool Flush(std::string* why);

  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_seat* seat_ = nullptr;
  ext_idle_notifier_v1* notifier_ = nullptr;
  ext_idle_notification_v1* notification_ = nullptr;
  bool sessionLock_ = false;
  bool idled_ = false;
};

}  // namespace wl
