#pragma once
// A 32-bit drawing target: its pixels, with the damage they record (damage.h) so that clears
// and copies touch only what changed, and its picture as a list of lines since its last whole
// clear. Bound to a window presenter (window_presenter.h), it only keeps that list, which the
// presenter paints straight on the window.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "dx7/damage.h"
#include "platform/api/image.h"
#include "platform/api/types.h"

namespace dx7 {

class WindowPresenter;

class Target {
 public:
  Target() = default;
  Target(const Target&) = delete;
  Target& operator=(const Target&) = delete;

  void Create(int32_t w, int32_t h);
  // The target's own pixels, up to date (a bound target draws its picture there first).
  plat::Image& Pixels() {
    Unbind();
    return own_;
  }
  int32_t Width() const { return own_.width; }
  int32_t Height() const { return own_.height; }

  // r already clipped to the target. With tracking, a black fill clears only what may hold ink.
  void Fill(const plat::Rect& r, uint32_t pixel, bool tracking = true);
  void Plot(int32_t x, int32_t y, uint32_t pixel) {
    if (presenter_) return Line(Segment{x, y, x, y, pixel});
    own_.Row(y)[x] = pixel;
    damage_.Ink(y, x, x + 1);
    Remember(Segment{x, y, x, y, pixel});
  }
  // A line between two pixel positions that both lie inside the target, both ends drawn. Its
  // pixels depend only on the rounded ends, so equal segments draw the same pixels.
  using Segment = dx7::Segment;
  // Inline: a caller reading the result from memory right after the out-of-line call stalls
  // on store forwarding.
  Segment Round(float ax, float ay, float bx, float by, uint32_t pixel) const {
    // Rounded ends, clamped once: every pixel between lies between them, so the loops need no
    // bounds checks.
    const int32_t maxX = own_.width - 1, maxY = own_.height - 1;
    // floor(v + 0.5) clamped to [0, max], without a library call: below 0 (or not a number)
    // it is 0, at max + 1 or beyond it is max, and in between truncation is the floor.
    auto px = [](float v, int32_t max) {
      const float f = v + 0.5f;
      if (!(f >= 0.0f)) return 0;
      if (f >= static_cast<float>(max) + 1.0f) return max;
      return static_cast<int32_t>(f);
    };
    return {px(ax, maxX), px(ay, maxY), px(bx, maxX), px(by, maxY), pixel};
  }
  void Line(const Segment& s);
  // Draws these in order, as Line one by one. A bound target may take their storage over for
  // what it remembers; `lines` is left empty.
  void Lines(std::vector<Segment>& lines);
  void Line(float ax, float ay, float bx, float by, uint32_t pixel) {
    Line(Round(ax, ay, bx, by, pixel));
  }
  // What a copy-out must bring to the screen: the columns cleared since the last one (black in
  // the target unless inked again) and those that may hold ink.
  Span Cleared(int32_t y) const { return damage_.Cleared(y); }
  Span Ink(int32_t y) const { return damage_.Ink(y); }
  void ForgetDirty() { damage_.ForgetCleared(); }
  void MarkAllDirty() { damage_.ClearAll(own_.width); }

  // Whether the picture is known as one whole fill plus the lines and points since: only then
  // can it be bound.
  bool Known() const { return known_; }
  // The picture, when known: a whole fill in Background() and Drawn() on it, in order.
  uint32_t Background() const { return background_; }
  const std::vector<Segment>& Drawn() const { return drawn_; }
  // Bound, the target only remembers: its picture is the fill and the lines since, and the
  // presenter paints it on the window. The window's buffer `slot` shows the picture now (see
  // WindowPresenter::Bind). Before the list changes, the presenter is handed it, since what the
  // window shows may be that very list.
  void Bind(WindowPresenter& presenter, int32_t slot = 0);
  bool Bound() const { return presenter_ != nullptr; }
  // Draws the picture in the own pixels and stops remembering for a window.
  void Unbind();

 private:
  void Remember(const Segment& s) {
    if (!known_) return;
    if (drawn_.size() >= kMaxRemembered) return Forget();
    drawn_.push_back(s);
  }
  void Forget() {
    known_ = false;
    drawn_.clear();
  }
  static constexpr size_t kMaxRemembered = size_t{1} << 20;

  plat::Image own_;
  Damage damage_;
  // The picture as a whole fill in background_ and the lines drawn on it since, in order.
  bool known_ = false;
  uint32_t background_ = 0;
  std::vector<Segment> drawn_;
  WindowPresenter* presenter_ = nullptr;  // bound: own_ is stale, the picture is drawn_
};

}  // namespace dx7
