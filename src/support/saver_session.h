#pragma once
// The real saver window on a headless screen of a chosen size, driven pass by pass through the
// saver's own RenderPass, for the tools, benchmarks and tests that look at what it draws. Each
// session has its own screen and its window its own scene: sessions may live side by side.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/headless/headless.h"
#include "saver/saver_window.h"

namespace support {

class SaverSession {
 public:
  // A fresh window on a headless screen of width x height pixels, made as the start-up makes it
  // for "/s" (with `--seed seed` when one is given), not yet loaded.
  SaverSession(int32_t width, int32_t height, std::optional<int32_t> seed = std::nullopt);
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

  // Loads the window (its set-up), then runs passes as its frame loop would, until the window
  // is unloaded (from outside, or at stopAfter) or a pass fails with a run-time error; the
  // load handler ends its loop the same way.
  void Run();
  // Loads the window with the frame loop ending at once: the set-up only. StopFlag stays set.
  void SetUpOnly();
  // One pass of the loaded window, then onPassEnd; false when the pass failed with a run-time
  // error.
  bool Pass();

 private:
  // The platform's backend is one for the process: each call that drives the window first
  // makes this session's screen the current one.
  void MakeCurrent() { plat::Install(&h); }
};

}  // namespace support
