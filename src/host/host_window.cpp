#include "host/host_window.h"

#include <cstdio>

#include "runtime/error.h"

namespace host {

bool RunHost(HostWindow& window, HostEvents& events) {
  vbt::Load(window);
  while (!events.ShouldStop()) {
    try {
      if (events.TakeResize()) window.ResizeScene();
      window.RenderPass();
    } catch (const vb::Error& e) {
      if (events.ShouldStop()) break;  // the window went away in the middle of the pass
      std::fprintf(stderr, "velmora-xss: %s\n", e.Report().c_str());
      return false;
    }
  }
  return true;
}

}  // namespace host
