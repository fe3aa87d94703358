#include "platform/x11/idle_x11.h"

#include <X11/extensions/scrnsaver.h>

#include <cstdlib>
#include <cstring>

#include "platform/x11/xerror.h"

namespace x11 {
namespace {

XSyncValue Value(int64_t v) {
  XSyncValue out;
  XSyncIntsToValue(&out, static_cast<unsigned>(v & 0xffffffff), static_cast<int>(v >> 32));
  return out;
}

int64_t Number(const XSyncValue& v) {
  return (static_cast<int64_t>(XSyncValueHigh32(v)) << 32) |
         static_cast<int64_t>(XSyncValueLow32(v));
}

}  // namespace

std::unique_ptr<XIdle> XIdle::Open(std::string* why) {
  const char* name = std::getenv("DISPLAY");
  std::unique_ptr<XIdle> s(new XIdle);
  s->display_ = XOpenDisplay(nullptr);
  if (!s->display_) {
    *why = std::string("cannot open the X display '") + (name ? name : "") + "'";
    return nullptr;
  }
  TrapErrors();
  EndOnLostDisplay();
  int error = 0, major = 0, minor = 0;
  if (!XSyncQueryExtension(s->display_, &s->syncEvent_, &error) ||
      !XSyncInitialize(s->display_, &major, &minor)) {
    *why = "the X server has no SYNC extension (its idle counter)";
    return nullptr;
  }
  int n = 0;
  XSyncSystemCounter* counters = XSyncListSystemCounters(s->display_, &n);
  for (int i = 0; i < n; ++i)
    if (std::strcmp(counters[i].name, "IDLETIME") == 0) s->counter_ = counters[i].counter;
  if (counters) XSyncFreeSystemCounterList(counters);
  if (s->counter_ == None) {
    *why = "the X server's SYNC extension has no IDLETIME counter";
    return nullptr;
  }
  int saverEvent = 0, saverError = 0;
  s->saverExtension_ = XScreenSaverQueryExtension(s->display_, &saverEvent, &saverError);
  return s;
}

XIdle::~XIdle() {
  Stop();
  if (display_) XCloseDisplay(display_);
}

int64_t XIdle::IdleMs() {
  XSyncValue v;
  if (!XSyncQueryCounter(display_, counter_, &v)) return 0;
  return Number(v);
}

XSyncAlarm XIdle::Alarm(XSyncAlarm alarm, int64_t ms, bool positive) {
  XSyncAlarmAttributes a;
  std::memset(&a, 0, sizeof a);
  a.trigger.counter = counter_;
  a.trigger.value_type = XSyncAbsolute;
  a.trigger.wait_value = Value(ms);
  // A comparison with a delta of 0 fires once and goes inactive.
  a.trigger.test_type = positive ? XSyncPositiveComparison : XSyncNegativeTransition;
  a.delta = Value(0);
  a.events = True;
  const unsigned long mask = XSyncCACounter | XSyncCAValueType | XSyncCAValue | XSyncCATestType |
                             XSyncCADelta | XSyncCAEvents;
  if (alarm == None) return XSyncCreateAlarm(display_, mask, &a);
  XSyncChangeAlarm(display_, alarm, mask, &a);
  return alarm;
}

void XIdle::Watch(uint32_t seconds) {
  Stop();
  seconds_ = seconds;
  const int64_t now = IdleMs();
  // Counted from now: the counter may stand high already (a child ended with no input since);
  // the first input after brings it back to the plain idle time.
  idle_ = Alarm(None, now + static_cast<int64_t>(seconds) * 1000, true);
  if (now > 0) input_ = Alarm(None, now, false);
  XFlush(display_);
}

void XIdle::Stop() {
  if (idle_ != None) XSyncDestroyAlarm(display_, idle_);
  if (input_ != None) XSyncDestroyAlarm(display_, input_);
  idle_ = input_ = None;
  XFlush(display_);
}

bool XIdle::Inhibited() {
  if (!saverExtension_) return false;
  XScreenSaverInfo info;
  if (!XScreenSaverQueryInfo(display_, DefaultRootWindow(display_), &info)) return false;
  // `xset s off`: a program (or the user) asked the server for no screen saver.
  if (info.state == ScreenSaverDisabled) return true;
  int timeout = 0, interval = 0, blanking = 0, exposures = 0;
  XGetScreenSaver(display_, &timeout, &interval, &blanking, &exposures);
  // The server's own saver should have started half a second ago and has not: suspended.
  return info.state == ScreenSaverOff && timeout > 0 &&
         info.idle >= static_cast<unsigned long>(timeout) * 1000 + 500;
}

bool XIdle::Dispatch(plat::IdleEvents& events, std::string*) {
  // A lost server ends the process (EndOnLostDisplay): nothing to report here.
  bool idle = false;
  while (XPending(display_) > 0) {
    XEvent e;
    XNextEvent(display_, &e);
    if (e.type != syncEvent_ + XSyncAlarmNotify) continue;
    const auto* n = reinterpret_cast<const XSyncAlarmNotifyEvent*>(&e);
    if (n->alarm == idle_ && idle_ != None) {
      idle = true;
    } else if (n->alarm == input_ && input_ != None) {
      // Input since the watch began: idle is counted from it.
      XSyncDestroyAlarm(display_, input_);
      input_ = None;
      idle_ = Alarm(idle_, static_cast<int64_t>(seconds_) * 1000, true);
      idle = false;
      XFlush(display_);
    }
  }
  if (idle) {
    Stop();
    events.Idle();
  }
  return true;
}

}  // namespace x11
