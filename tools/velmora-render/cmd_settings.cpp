// velmora-render settings and settings-state: the dialog's animation on a headless screen.
#include <cstdio>
#include <functional>
#include <memory>

#include "args.h"
#include "commands.h"
#include "platform/headless/headless.h"
#include "platform/linux/png.h"
#include "settings/settings_dialog.h"

namespace render {
namespace {

// Shows the dialog headless and calls each for frames 0 to K-1 of its animation.
void RunDialog(
    int64_t frames,
    const std::function<void(settings::Velmora_P&, const settings::FrameRecord&)>& each) {
  headless::Headless h;
  h.screen = {1024, 768, 15, 15};
  h.logging = false;
  plat::Install(&h);
  {
    settings::Velmora_P dialog;
    dialog.onFrame = [&](const settings::FrameRecord& r) {
      each(dialog, r);
      if (r.frame + 1 >= frames) dialog.CloseFlag = vb::kTrue;
    };
    vbt::ShowModal(dialog);
  }
  plat::Install(nullptr);
}

int32_t Frames(const Args& args) {
  const int32_t k = args.Int32("frames", 1);
  if (k < 1) throw UsageError("--frames wants a positive count");
  return k;
}

}  // namespace

int CmdSettings(const std::vector<std::string>& argv) {
  const Args args(argv, {"frames", "out"});
  const int32_t k = Frames(args);
  if (!args.Has("out")) throw UsageError("--out DIR is required");
  const std::string dir = args.Text("out", "");
  bool failed = false;
  RunDialog(k, [&](settings::Velmora_P& d, const settings::FrameRecord& r) {
    char name[64];
    std::snprintf(name, sizeof name, "/settings-%06lld.png", static_cast<long long>(r.frame));
    failed = failed || !host::WritePng(dir + name, d.Native()->Client());
  });
  if (failed) {
    std::fprintf(stderr, "velmora-render settings: cannot write into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}

int CmdSettingsState(const std::vector<std::string>& argv) {
  const Args args(argv, {"frames"});
  RunDialog(Frames(args), [](settings::Velmora_P&, const settings::FrameRecord& r) {
    std::printf(
        "{\"frame\":%lld,\"wave_phase\":%.17g,\"angle_x\":%.17g,\"angle_z\":%.17g,\"angle_y\":%."
        "17g,\"gain\":%.9g,\"colors\":[",
        static_cast<long long>(r.frame), r.wavePhase, r.angleX, r.angleZ, r.angleY, r.gain);
    for (size_t i = 0; i < r.colors.size(); ++i) std::printf("%s%d", i ? "," : "", r.colors[i]);
    std::printf("],\"rot\":[");
    for (int a = 1; a <= 20; ++a) {
      for (int b = 1; b <= 20; ++b) {
        const settings::GridPoint& p = (*r.rot)(a, b);
        std::printf("%s[%d,%d,%d]", a == 1 && b == 1 ? "" : ",", p.x, p.y, p.z);
      }
    }
    std::printf("]}\n");
  });
  return 0;
}

}  // namespace render
