// One frame of the dialog's animation (the rotation, 361 polygons and the copy to the panel)
// beside one BitBlt of the panel alone, in the same run.
#include <benchmark/benchmark.h>

#include "platform/api/gdi.h"
#include "platform/headless/headless.h"
#include "settings/settings_dialog.h"

namespace {

struct Dialog {
  headless::Headless h;
  std::unique_ptr<settings::Velmora_P> p;
  Dialog() {
    h.logging = false;
    plat::Install(&h);
    p = std::make_unique<settings::Velmora_P>();
    vbt::Load(*p);
    p->Show();
    p->BeginAnimation();
  }
  ~Dialog() {
    p.reset();
    plat::Install(nullptr);
  }
};

void BM_DialogFrame(benchmark::State& state) {
  Dialog d;
  for (auto _ : state) d.p->AnimationFrame();
}
BENCHMARK(BM_DialogFrame)->Unit(benchmark::kMicrosecond);

void BM_PanelBitBlt(benchmark::State& state) {
  Dialog d;
  settings::Velmora_P& p = *d.p;
  for (auto _ : state) {
    gdi32::BitBlt(p.Display.hDC(), 0, 0, static_cast<int32_t>(p.Master.Width),
                  static_cast<int32_t>(p.Master.Height), p.Master.hDC(), 0, 0, plat::SRCCOPY);
  }
}
BENCHMARK(BM_PanelBitBlt)->Unit(benchmark::kMicrosecond);

}  // namespace
