#pragma once
// The session's idle time from GNOME's compositor (mutter), which offers no ext-idle-notify-v1:
// its idle monitor on the session bus (org.gnome.Mutter.IdleMonitor: AddIdleWatch,
// AddUserActiveWatch, RemoveWatch, the WatchFired signal), through sd-bus. GNOME keeps its own
// inhibitors (a video playing) in what the monitor counts.
#include <systemd/sd-bus.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/api/idle.h"

namespace lnx {

class MutterIdleMonitor : public plat::IdleSource {
 public:
  // The session bus with the monitor answering, or null with the reason in *why.
  static std::unique_ptr<MutterIdleMonitor> Open(std::string* why);
  ~MutterIdleMonitor() override;
  MutterIdleMonitor(const MutterIdleMonitor&) = delete;
  MutterIdleMonitor& operator=(const MutterIdleMonitor&) = delete;

  std::string Name() const override {
    return "GNOME's idle monitor (org.gnome.Mutter.IdleMonitor)";
  }
  void Watch(uint32_t seconds) override;
  void Stop() override;
  int Fd() const override;
  int TimeoutMs() const override;
  bool Dispatch(plat::IdleEvents& events, std::string* why) override;

 private:
  MutterIdleMonitor() = default;
  static int OnFired(sd_bus_message* m, void* self, sd_bus_error* error);
  bool Call(const char* method, uint32_t* id, const char* types = nullptr, uint64_t value = 0);
  void Remove(uint32_t& id);

  sd_bus* bus_ = nullptr;
  sd_bus_slot* match_ = nullptr;
  uint32_t seconds_ = 0;
  uint32_t idleWatch_ = 0;    // fires once idle long enough
  uint32_t activeWatch_ = 0;  // fires on the next input, when the watch began idle already
  std::vector<uint32_t> fired_;
  std::string lost_;  // a call that failed: the monitor is gone
};

}  // namespace lnx
