#include "lock/lock_window.h"

#include <cmath>

#include "platform/api/calls.h"
#include "runtime/resume.h"

namespace lock {

void LockWindow::Form_Load() {
  vb::Try([&] {
    SetWidth(vbt::ScreenWidth());
    SetHeight(vbt::ScreenHeight());
  });
  vb::Try([&] { Move(0, 0); });
  // A locked screen shows the wave as the saver does: no pointer over it.
  vb::Try([&] { user32::ShowCursor(0); });
  vb::Try([&] { Show(); });
  StartScene();
  while (!events_.Done()) {
    vb::Try([&] { RenderPass(); });
    events_.AfterPass();
  }
}

void LockWindow::Form_MouseMove(int16_t&, int16_t&, float& x, float& y) {
  events_.Motion(static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(y)));
}

}  // namespace lock
