// velmora-render prompt: the lock screen's prompt box as it shows after a key that typed
// nothing ("Password:", no cell lit), or after a check of nothing typed failed ("Wrong
// password"), with its bottom line (Caps Lock, the layout's name).
#include <cstdio>

#include "commands.h"
#include "lock/prompt.h"
#include "platform/linux/png.h"

namespace render {

int CmdPrompt(const PromptOptions& o) {
  lock::Prompt prompt;
  prompt.Touched(0);
  if (o.wrong) prompt.Failed(0);
  prompt.SetIndicators(o.capsLock, o.layout);
  // The box on an output of its own size is the whole picture.
  const plat::Rect box = lock::PromptBox({0, 0, 1 << 16, 1 << 16});
  const int32_t w = box.right - box.left, h = box.bottom - box.top;
  plat::Image picture(w, h);
  lock::PaintPrompt(prompt, picture, {0, 0, w, h});
  if (!lnx::WritePng(o.out, picture)) {
    std::fprintf(stderr, "velmora-render prompt: cannot write %s\n", o.out.c_str());
    return 1;
  }
  return 0;
}

}  // namespace render
