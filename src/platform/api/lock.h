#pragma once
// The session lock as a backend offers it to the locker (src/lock/), which knows no compositor:
// asking for the lock and reading how it stands, giving it back, the keys as the keyboard's
// keymap types them, what is drawn over the picture on each output (the prompt), and the
// descriptors whose answers must wake the locker's loop even while no output shows frames.
// A backend that can lock the session returns itself from Backend::Locking(); the others
// return null.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/api/image.h"
#include "platform/api/types.h"

namespace plat {

// Where the session lock stands: not asked for, asked, held (the compositor said locked), ended
// by the compositor before or after it was held.
enum class LockState { kNone, kAsked, kLocked, kRefused, kEnded };

// What the lock screen shows of the keyboard's state.
struct KeyIndicators {
  bool capsLock = false;
  std::string layout;  // the active layout's name, only where the keymap has more than one
  bool operator==(const KeyIndicators&) const = default;
};

// The locker's keys, with their symbol in the keyboard's keymap (xkbcommon's key symbols) and
// the text they type. The text lives only for the call: whoever keeps it copies it into memory
// of its own.
struct KeySink {
  virtual ~KeySink() = default;
  virtual void OnKey(uint32_t keysym, bool ctrl, const char* utf8, size_t bytes) = 0;
  // The indicators changed (a keymap, Caps Lock, another layout, the keyboard gone).
  virtual void OnIndicators(const KeyIndicators& now) { (void)now; }
};

// Drawn over the picture on each output, in each frame presented: what lies under it is kept
// and put back before the picture is drawn on again, so the saver's scene never sees it.
struct Overlay {
  virtual ~Overlay() = default;
  // The box over the output at `output` (window pixels); an empty one for nothing.
  virtual Rect Box(const Rect& output) const = 0;
  virtual void Paint(Image& picture, const Rect& box) = 0;
  // For the frame report only: what it shows now, as lines "KIND WHAT" (never anything typed);
  // each is reported once an output shows it (ReportOverlayShown).
  virtual std::string ReportLines() const { return {}; }
};

class LockHost {
 public:
  virtual ~LockHost() = default;
  // Asks for the lock: the window's surfaces become the lock screen.
  virtual void BeginLock() = 0;
  virtual LockState Lock() const = 0;
  // Gives the session back: only after the password was checked (or in the grace period).
  virtual void Unlock() = 0;
  // The sink hears the keyboard's indicators at once, and whenever they change.
  virtual void SetKeySink(KeySink* sink) = 0;
  // Drops a compose sequence begun (a dead key pressed): the next key starts afresh.
  virtual void ForgetKeys() = 0;
  virtual void SetOverlay(Overlay* overlay) = 0;
  // Descriptors (-1: none) whose being readable ends a wait as input does, one a slot: the
  // password check's answer, and a second locker's request on the control channel.
  enum class Wake { kChecker, kControl, kCount };
  virtual void WakeOn(Wake slot, int fd) = 0;
};

}  // namespace plat
