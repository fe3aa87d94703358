// velmora-render preview: what the preview window shows inside a parent of a given size.
#include <algorithm>
#include <cstdio>

#include "app/mode_windows.h"
#include "commands.h"
#include "platform/headless/headless.h"
#include "platform/linux/png.h"
#include "startup/run.h"

namespace render {

// Runs the program as a preview inside a foreign window of the wanted size, then crops that
// window's area out of the captured screen. A non-zero status from the program is returned as it
// is, and no file is written then.
int CmdPreview(const PreviewOptions& o) {
  const int32_t w = o.width, h = o.height;
  headless::Headless hl;
  // The screen grows with the picture but stays at least 1024x768: the default 152x112 gets
  // 1024x768, while 1920x1080 gets 1920x1080. The row copy below relies on the screen covering the
  // whole parent.
  hl.screen = {std::max(w, 1024), std::max(h, 768), 15, 15};
  hl.logging = false;
  plat::Install(&hl);
  app::InstallModeWindows();
  const plat::Hwnd parent = hl.AddForeignWindow("Preview host", {0, 0, w, h});
  hl.argumentText = "/p " + std::to_string(parent);
  const int status = Velmora_B2::RunProgram();
  plat::Image shot(w, h);
  const plat::Image screen = hl.Capture();
  // The parent sits at 0,0, so its pixels are the first w of the first h rows. The copy goes row
  // by row because a screen row can be longer than a picture row.
  for (int32_t y = 0; y < h; ++y) std::copy_n(screen.Row(y), w, shot.Row(y));
  app::ReleaseModeWindows();
  // hl is a local, so the platform is uninstalled before any of the returns below can destroy it.
  plat::Install(nullptr);
  if (status != 0) return status;
  if (!lnx::WritePng(o.out, shot)) {
    std::fprintf(stderr, "velmora-render preview: cannot write %s\n", o.out.c_str());
    return 1;
  }
  return 0;
}

}  // namespace render
