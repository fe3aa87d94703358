#include "app/mode_windows.h"

#include <memory>

#include "platform/api/form.h"
#include "preview/velmora_r.h"
#include "saver/velmora_b1.h"
#include "saver/velmora_s.h"
#include "startup/velmora_b2.h"

namespace app {
namespace {
std::unique_ptr<saver::Velmora_S> g_saver;
std::unique_ptr<preview::Velmora_R> g_preview;
}

void ReleaseModeWindows() {
  g_saver.reset();
  g_preview.reset();
}

void InstallModeWindows() {
  Velmora_B2::ModeWindows w;
  w.loadSaver = [] {
    Velmora_B1::ResetModuleState();
    g_saver = std::make_unique<saver::Velmora_S>();
    vbt::Load(*g_saver);
  };
  w.previewSetUp = [](int32_t parent) {
    g_preview = std::make_unique<preview::Velmora_R>();
    preview::PreviewSetUp(*g_preview, parent);
  };
  Velmora_B2::SetModeWindows(std::move(w));
}

}  // namespace app
