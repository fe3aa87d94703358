#include "lock/lock_window.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "platform/api/calls.h"
#include "runtime/error.h"

namespace lock {

template <typename F>
bool LockWindow::Guarded(F&& statement) {
  try {
    statement();
    return true;
  } catch (const vb::Error& e) {
    Failed(e.Number(), e.what());
  } catch (const std::bad_alloc&) {
    Failed(vb::kOutOfMemory, vb::DefaultMessage(vb::kOutOfMemory).c_str());
  }
  return false;
}

void LockWindow::Failed(int32_t number, const char* what) {
  // Said once for each kind of failure (a few kinds at most): a pass that fails does so again,
  // frame after frame.
  for (int32_t n : said_)
    if (n == number) return;
  if (said_.size() >= kSaidKinds) return;
  said_.push_back(number);
  std::fprintf(stderr,
               "velmora: the lock screen's pass failed (Run-time error '%d': %s); the session "
               "stays locked, and the password is still read\n",
               number, what);
  std::fflush(stderr);
}

void LockWindow::Form_Load() {
  said_.reserve(kSaidKinds);
  Guarded([&] {
    SetWidth(vbt::ScreenWidth());
    SetHeight(vbt::ScreenHeight());
  });
  Guarded([&] { Move(0, 0); });
  // A locked screen shows the wave as the saver does: no pointer over it.
  Guarded([&] { user32::ShowCursor(0); });
  Guarded([&] { Show(); });
  Guarded([&] { StartScene(); });
  while (!events_.Done()) {
    if (!Guarded([&] { RenderPass(); })) {
      // The pass stopped short of its input and its pause. Both run here, the window shown
      // again as it stands (the prompt over the last picture, or over black), so that keys and
      // the password check's answer are read whatever fails.
      Guarded([&] {
        if (plat::NativeWindow* w = Native()) w->Present({}, true);
      });
      Guarded([&] { vbt::DoEvents(); });
      Guarded([&] { kernel32::Sleep(kFailedPassPauseMs); });
    }
    events_.AfterPass();
  }
}

void LockWindow::Form_Resize() {
  // A size whose scene cannot be had keeps the scene it has (the window shows what it can).
  Guarded([&] { ResizeScene(); });
}

void LockWindow::Form_MouseMove(int16_t&, int16_t&, float& x, float& y) {
  events_.Motion(static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(y)));
}

}  // namespace lock
