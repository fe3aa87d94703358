#pragma once
// The session's idle time from the X server: the SYNC extension's IDLETIME counter with alarms
// (the server wakes us; nothing is polled). A program's XResetScreenSaver (players and
// xdg-screensaver reset it while a video plays) sets that counter back to 0. What else the server
// shows of a program that keeps it awake is asked when a watch fires (Inhibited): the server's
// own screen saver turned off (`xset s off`, as older players do it), or suspended
// (XScreenSaverSuspend), which shows once the server's own saver time has passed without it
// starting.
#include <X11/Xlib.h>
#include <X11/extensions/sync.h>

#include <memory>
#include <string>

#include "platform/api/idle.h"

namespace x11 {

class XIdle : public plat::IdleSource {
 public:
  // The connection (DISPLAY), or null with the reason in *why.
  static std::unique_ptr<XIdle> Open(std::string* why);
  ~XIdle() override;
  XIdle(const XIdle&) = delete;
  XIdle& operator=(const XIdle&) = delete;

  std::string Name() const override { return "the X server's IDLETIME counter"; }
  void Watch(uint32_t seconds) override;
  void Stop() override;
  bool Inhibited() override;
  int Fd() const override { return ConnectionNumber(display_); }
  bool Dispatch(plat::IdleEvents& events, std::string* why) override;

 private:
  XIdle() = default;
  // An alarm on the counter at value ms: at or above it (positive), or fallen below it.
  XSyncAlarm Alarm(XSyncAlarm alarm, int64_t ms, bool positive);
  int64_t IdleMs();

  Display* display_ = nullptr;
  XSyncCounter counter_ = None;
  int syncEvent_ = 0;
  bool saverExtension_ = false;
  uint32_t seconds_ = 0;
  XSyncAlarm idle_ = None;   // the session idle long enough
  XSyncAlarm input_ = None;  // input since a watch that began idle already
};

}  // namespace x11
