/*
 * Creates the window for the mode that start-up picks. InstallModeWindows hands over three
 * callbacks, and each stores its window in a file-level pointer before loading or showing it, so
 * the window outlives the callback until ReleaseModeWindows or a later call replaces it.
 */
#include "app/mode_windows.h"

#include <memory>
#include <utility>

#include "platform/toolkit/form.h"
#include "preview/preview_window.h"
#include "saver/saver_window.h"
#include "settings/settings_dialog.h"
#include "startup/startup.h"

namespace app {
namespace {
std::unique_ptr<saver::Velmora_S> g_saver;
std::unique_ptr<preview::Velmora_R> g_preview;
std::unique_ptr<settings::Velmora_P> g_settings;
}  // namespace

void ReleaseModeWindows() {
  // Resetting an empty pointer does nothing, so unused modes need no test.
  g_saver.reset();
  g_preview.reset();
  g_settings.reset();
}

void InstallModeWindows() {
  Velmora_B2::ModeWindows w;
  w.loadSaver = [](saver::StartUp start) {
    g_saver = std::make_unique<saver::Velmora_S>(std::move(start));
    vbt::Load(*g_saver);
  };
  w.previewSetUp = [](int32_t parent) {
    g_preview = std::make_unique<preview::Velmora_R>();
    preview::PreviewSetUp(*g_preview, parent);
  };
  w.showSettingsModal = [] {
    g_settings = std::make_unique<settings::Velmora_P>();
    vbt::ShowModal(*g_settings);
  };
  Velmora_B2::SetModeWindows(std::move(w));
}

}  // namespace app
