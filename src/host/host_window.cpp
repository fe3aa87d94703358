#include "host/host_window.h"

#include <cstdio>
#include <new>

#include "host/frame_rate.h"
#include "platform/api/backend.h"
#include "runtime/error.h"
#include "saver/scene_state.h"

namespace host {

namespace {

saver::StartUp Seeded(std::optional<int32_t> seed) {
  saver::StartUp start;
  start.seed = seed;
  return start;
}

}  // namespace

HostWindow::HostWindow(std::optional<int32_t> seed) : saver::Velmora_S(Seeded(seed)) {}

void HostWindow::Restart() {
  MutableScene() = saver::SceneState{};
  StartScene();
}

bool RunHost(HostWindow& window, HostEvents& events, FrameRate* rate) {
  try {
    vbt::Load(window);
    plat::NativeWindow* native = rate ? plat::Current().OurWindow(window.hWnd()) : nullptr;
    while (!events.ShouldStop()) {
      try {
        const bool resized = events.TakeResize();
        if (native) resized ? rate->Forget() : rate->Restore(*native);
        // A fresh start makes the scene at the window's size: a resize needs nothing more.
        if (events.TakeRestart()) {
          window.Restart();
        } else if (resized) {
          window.ResizeScene();
        }
        window.RenderPass();
        if (native && !events.ShouldStop()) rate->Show(*native);
      } catch (const vb::Error& e) {
        if (events.ShouldStop()) break;  // the window went away in the middle of the pass
        std::fprintf(stderr, "velmora-xss: %s\n", e.Report().c_str());
        return false;
      }
    }
  } catch (const std::bad_alloc&) {
    // A window too large for the memory we may have: an error like any other, not an abort.
    ReportOutOfMemory();
    return false;
  }
  return true;
}

void ReportOutOfMemory() {
  const vb::Error e(vb::kOutOfMemory, vb::DefaultMessage(vb::kOutOfMemory));
  std::fprintf(stderr, "velmora-xss: %s\n", e.Report().c_str());
}

}  // namespace host
