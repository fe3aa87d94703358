#pragma once
// The real saver window run on a headless screen of a chosen size, with hooks at the points
// of a pass where a tool or a test looks at it.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/headless/headless.h"
#include "saver/saver_window.h"

namespace render {

class SaverSession {
 public:
  SaverSession(int32_t width, int32_t height);
  ~SaverSession();
  SaverSession(const SaverSession&) = delete;
  SaverSession& operator=(const SaverSession&) = delete;

  headless::Headless h;
  std::unique_ptr<saver::Velmora_S> form;
  // After the pass's copy to the screen (inside its message pump).
  std::function<void(saver::Velmora_S&)> onCopied;
  // At the end of the pass, after the sweep update.
  std::function<void(saver::Velmora_S&)> onPassEnd;
  // Unload the window at the end of this pass (0: never).
  int64_t stopAfter = 1;

  // Loads the window: set-up, then the frame loop until it ends.
  void Run();
  // Loads the window with the frame loop ending at once: the set-up only.
  void SetUpOnly();
};

}  // namespace render
