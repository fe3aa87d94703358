// velmora-render settings and settings-state: the dialog's animation on a headless screen.
#include <cstdio>
#include <functional>
#include <memory>

#include "commands.h"
#include "platform/headless/headless.h"
#include "platform/linux/png.h"
#include "progress.h"
#include "support/dialog_recorder.h"

namespace render {
namespace {

// Shows the dialog headless and calls each for frames 0 to K-1 of its animation, or until each
// returns false.
void RunDialog(int64_t frames,
               const std::function<bool(settings::Velmora_P&, const support::FrameRecord&)>& each) {
  // Declared outside the inner block so that it outlives the dialog, which is destroyed while the
  // platform is still installed.
  headless::Headless h;
  h.screen = {1024, 768, 15, 15};
  h.logging = false;
  plat::Install(&h);
  {
    support::RecordedDialog dialog;
    dialog.onFrame = [&](const support::FrameRecord& r) {
      // each comes first in the test, so the last frame is handed over too. Frames count from 0:
      // with frames at 3, the flag is set at frame 2, since 2 + 1 reaches 3.
      if (!each(dialog, r) || r.frame + 1 >= frames) dialog.CloseFlag = vb::kTrue;
    };
    vbt::ShowModal(dialog);
  }
  plat::Install(nullptr);
}

}  // namespace

// Saves the client area of each frame as a numbered picture, starting at 000000. A failed write
// returns false, which makes RunDialog close the dialog early, and the path kept in failed turns
// into status 1 afterwards.
int CmdSettings(const SettingsOptions& o) {
  std::string failed;
  Progress progress("settings", o.frames);
  RunDialog(o.frames, [&](settings::Velmora_P& d, const support::FrameRecord& r) {
    char name[64];
    std::snprintf(name, sizeof name, "/settings-%06lld.png", static_cast<long long>(r.frame));
    if (!lnx::WritePng(o.out + name, d.Native()->Client())) {
      failed = o.out + name;
      return false;
    }
    progress.Step(r.frame + 1);
    return true;
  });
  if (!failed.empty()) {
    std::fprintf(stderr, "velmora-render settings: cannot write %s\n", failed.c_str());
    return 1;
  }
  return 0;
}

// Prints one JSON object per line for each frame, so a reader can parse the stream line by line
// while it grows.
int CmdSettingsState(const SettingsStateOptions& o) {
  Progress progress("settings-state", o.frames, true);
  RunDialog(o.frames, [&](settings::Velmora_P&, const support::FrameRecord& r) {
    std::printf(
        "{\"frame\":%lld,\"wave_phase\":%.17g,\"angle_x\":%.17g,\"angle_z\":%.17g,\"angle_y\":%."
        "17g,\"gain\":%.9g,\"colors\":[",
        static_cast<long long>(r.frame), r.wavePhase, r.angleX, r.angleZ, r.angleY, r.gain);
    for (size_t i = 0; i < r.colors.size(); ++i) std::printf("%s%d", i ? "," : "", r.colors[i]);
    std::printf("],\"rot\":[");
    // The grid is indexed from 1 and written as one flat list of 400 triples with b running
    // fastest: point (a,b) lands at position (a-1)*20 + (b-1), so (2,3) is at 22, counting from 0.
    for (int a = 1; a <= 20; ++a) {
      for (int b = 1; b <= 20; ++b) {
        const settings::GridPoint& p = (*r.rot)(a, b);
        std::printf("%s[%d,%d,%d]", a == 1 && b == 1 ? "" : ",", p.x, p.y, p.z);
      }
    }
    std::printf("]}\n");
    progress.Step(r.frame + 1);
    return true;
  });
  return 0;
}

}  // namespace render
