#pragma once
// The frame rate shown over the saver's picture (--fps), as screen-saver hosts' programs show
// it: "FPS: 59.9" in the bottom-left corner, measured over about a second.
//
// The text is drawn into the window's client image after a pass has presented its frame, and
// what it covered is put back before the next pass draws: the DirectDraw layer, which copies
// only what changed from frame to frame, finds the image as it left it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/api/backend.h"
#include "platform/api/font.h"

namespace host {

class FrameRate {
 public:
  // The text over the window's client image, shown at once (not paced).
  void Show(plat::NativeWindow& window);
  // What the last Show covered, back into the image it was taken from (not shown).
  void Restore(plat::NativeWindow& window);
  // The image was replaced (a resize): nothing of it to put back.
  void Forget() { saved_.clear(); }
  // The text being shown, once a frame was counted ("FPS: 59.9"; "FPS: -" in the first second).
  const std::string& Text() const { return text_; }

 private:
  std::shared_ptr<plat::Font> font_;
  bool fontTried_ = false;
  int64_t frames_ = 0;
  uint64_t since_ = 0;  // NowMs of the measure's start
  std::string text_ = "FPS: -";
  plat::Rect box_{};
  const plat::Image* savedFrom_ = nullptr;
  std::vector<uint32_t> saved_;  // box_'s pixels, row by row
};

}  // namespace host
