#pragma once
// A held key's repeats. On Wayland keys repeat on the client's side, at the rate and after the
// delay the compositor's repeat_info gives: the first repeat once the key has been held for the
// delay, then rate a second while it stays down. A pass that comes late gets one repeat and the
// count goes on from then, so a stalled loop never types a burst. Times in milliseconds.
#include <cstdint>

namespace wl {

class KeyRepeat {
 public:
  // rate 0 (or less): keys do not repeat.
  void Configure(int32_t rate, int32_t delayMs) {
    periodMs_ = rate > 0 ? (2000u / static_cast<uint32_t>(rate) + 1) / 2 : 0;  // rounded
    if (rate > 0 && periodMs_ == 0) periodMs_ = 1;
    delayMs_ = delayMs > 0 ? static_cast<uint64_t>(delayMs) : 0;
    if (periodMs_ == 0) Stop();
  }
  // A key that repeats becomes the held one; one that does not (a modifier) leaves it so.
  void Pressed(uint32_t key, bool repeats, uint64_t now) {
    if (!repeats || periodMs_ == 0) return;
    held_ = true, key_ = key, next_ = now + delayMs_;
  }
  void Released(uint32_t key) {
    if (held_ && key == key_) held_ = false;
  }
  // The keyboard went to another client, or away.
  void Stop() { held_ = false; }
  // Whether a repeat of the held key (in *key) is due by now; it is then done with.
  bool Due(uint64_t now, uint32_t* key) {
    if (!held_ || now < next_) return false;
    next_ += periodMs_;
    if (next_ <= now) next_ = now + periodMs_;
    *key = key_;
    return true;
  }

 private:
  uint64_t periodMs_ = 0, delayMs_ = 0;
  bool held_ = false;
  uint32_t key_ = 0;
  uint64_t next_ = 0;
};

}  // namespace wl
