/*
 * Counts frames and draws their rate over the client image, saving the pixels beneath first.
 * Restore has to run between two Shows: otherwise the second would save the first one's box and
 * text as if they were picture.
 */
#include "host/frame_rate.h"

#include <algorithm>
#include <cstdio>

namespace host {

namespace {

constexpr int32_t kMargin = 6;   // from the window's edges
constexpr int32_t kPadding = 3;  // around the text, on its black box
constexpr uint64_t kEveryMs = 1000;

}  // namespace

void FrameRate::Show(plat::NativeWindow& window) {
  const uint64_t now = plat::Current().NowMs();
  // The first call only starts the clock.
  if (frames_++ == 0) since_ = now;
  if (now - since_ >= kEveryMs) {
    char text[32];
    // Frames are counted at both ends, so the intervals are one fewer: 61 calls over 1000 ms give
    // 60.0. This frame then opens the next measure, hence the restart at 1.
    std::snprintf(text, sizeof text, "FPS: %.1f",
                  static_cast<double>(frames_ - 1) * 1000.0 / static_cast<double>(now - since_));
    text_ = text;
    frames_ = 1;
    since_ = now;
  }
  if (!fontTried_) {
    // Set before the attempt, so a failure is reported once and not retried every frame.
    fontTried_ = true;
    font_ = plat::OpenFont({"Monospace", 12.0f, false, true}, 96.0f);
    if (!font_) std::fputs("velmora-xss: no font to show the frame rate with\n", stderr);
  }
  if (!font_) return;
  plat::Image& image = window.Client();
  const plat::Point size = font_->Measure(text_);
  // Wide enough for any rate, so that the box stays put as the digits change.
  const plat::Point widest = font_->Measure("FPS: 0000.0");
  const int32_t w = std::max(size.x, widest.x) + 2 * kPadding, h = size.y + 2 * kPadding;
  box_ = {kMargin, image.height - kMargin - h, kMargin + w, image.height - kMargin};
  // An image smaller than the box clips it, possibly to nothing; the row loops rely on this for
  // their bounds.
  box_ = plat::Intersect(box_, {0, 0, image.width, image.height});
  saved_.clear();
  if (plat::Empty(box_)) return;
  savedFrom_ = &image;
  for (int32_t y = box_.top; y < box_.bottom; ++y) {
    const uint32_t* row = image.Row(y);
    saved_.insert(saved_.end(), row + box_.left, row + box_.right);
    std::fill(image.Row(y) + box_.left, image.Row(y) + box_.right, 0u);
  }
  font_->Draw(image, box_.left + kPadding, box_.top + kPadding, text_, 0xFFFFFF, box_);
  window.Present({box_}, false);
}

void FrameRate::Restore(plat::NativeWindow& window) {
  plat::Image& image = window.Client();
  const size_t w = static_cast<size_t>(box_.right - box_.left);
  // Pixels go back only into the image they came from, and only while the box still fits it;
  // otherwise they are dropped.
  if (saved_.empty() || savedFrom_ != &image ||
      saved_.size() != w * static_cast<size_t>(box_.bottom - box_.top) ||
      box_.bottom > image.height || box_.right > image.width) {
    saved_.clear();
    return;
  }
  for (int32_t y = box_.top; y < box_.bottom; ++y) {
    std::copy_n(saved_.begin() + static_cast<std::ptrdiff_t>((y - box_.top) * w), w,
                image.Row(y) + box_.left);
  }
  saved_.clear();
}

}  // namespace host
