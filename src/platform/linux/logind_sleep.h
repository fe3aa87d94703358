#pragma once
// The machine's sleep as logind tells it on the system bus (sd-bus): its PrepareForSleep signal,
// and a "delay" sleep inhibitor (org.freedesktop.login1.Manager.Inhibit) held until Release,
// so that the screen is locked before the machine sleeps. sd_bus_open_system honours
// DBUS_SYSTEM_BUS_ADDRESS (the tests point it at a bus of their own with a stand-in logind).
#include <systemd/sd-bus.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/api/idle.h"

namespace lnx {

class LogindSleep : public plat::SleepWatch {
 public:
  // The system bus with the signal subscribed to, or null with the reason in *why.
  static std::unique_ptr<LogindSleep> Open(std::string* why);
  ~LogindSleep() override;
  LogindSleep(const LogindSleep&) = delete;
  LogindSleep& operator=(const LogindSleep&) = delete;

  bool Hold() override;
  void Release() override;
  bool Holding() const override { return inhibitor_ >= 0; }
  int Fd() const override;
  int TimeoutMs() const override;
  bool Dispatch(plat::SleepEvents& events, std::string* why) override;

 private:
  LogindSleep() = default;
  static int OnSignal(sd_bus_message* m, void* self, sd_bus_error* error);

  sd_bus* bus_ = nullptr;
  sd_bus_slot* match_ = nullptr;
  int inhibitor_ = -1;
  std::vector<bool> pending_;  // signals read, not yet told
};

}  // namespace lnx
