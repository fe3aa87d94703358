#include "lock/lock_window.h"

#include <cmath>

#include "runtime/resume.h"

namespace lock {

void LockWindow::Form_Load() {
  vb::Try([&] {
    SetWidth(vbt::ScreenWidth());
    SetHeight(vbt::ScreenHeight());
  });
  vb::Try([&] { Move(0, 0); });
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
