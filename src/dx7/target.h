#pragma once
// A 32-bit drawing target: its pixels, with the damage they record (damage.h) so that clears
// and copies touch only what changed. It can also draw straight on a window's image (see
// Bind), remembering what it drew since its last whole clear, so the next clear erases just
// that.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "dx7/damage.h"
#include "platform/api/image.h"
#include "platform/api/types.h"

namespace dx7 {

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
    if (bound_) return Line(Segment{x, y, x, y, pixel});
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
  // Bound, the target only remembers: its picture is the fill and the lines since, and Show
  // paints it onto the window image that showed the last one. The window's buffer `slot` shows
  // the picture now; its others show nothing known.
  void Bind(int32_t slot = 0);
  bool Bound() const { return bound_; }
  // Paints the picture onto `window` (the target's size), the window's buffer `slot`, and adds
  // the rectangles that changed since the last Show, whichever buffer that painted, one a band of
  // rows. `intact`: the buffer still shows what the last Show on it (or Bind) left, so only that
  // is erased; otherwise all of it is painted. A window that shows its buffers in turn (while the
  // display reads one, the next is drawn) names each by its slot, below kSlots.
  void Show(plat::Image& window, bool intact, std::vector<plat::Rect>& changed, int32_t slot = 0);
  static constexpr int32_t kSlots = 4;
  // Draws the picture in the own pixels and stops remembering for a window.
  void Unbind();
  // The rows of one rectangle Show adds.
  static constexpr int32_t kBand = 32;

 private:
  static void Stroke(plat::Image& img, const Segment& s);  // the pixels alone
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
  // Bound: what each of the window's buffers shows, the same way.
  bool bound_ = false;
  struct Shown {
    bool known = false;
    uint32_t background = 0;
    std::vector<Segment> lines;
  };
  Shown shown_[kSlots];
  int32_t lastSlot_ = 0;       // the buffer the last Show painted
  bool shownIsDrawn_ = false;  // what that buffer shows is drawn_ itself (its lines are stale)
  // The lines of the last buffer shown, when they are to change: drawn_ moves there.
  std::vector<Segment>& LastShownLines() { return shown_[lastSlot_].lines; }
  // Per band of kBand rows, the columns a set of lines covers in it (their strokes' steps, not
  // their boxes). Kept for what the window showed last, so that erasing it needs no marking again,
  // and for what is drawn.
  struct Bands {
    std::vector<Span> spans;
    int32_t top = INT32_MAX, bottom = INT32_MIN;  // the bands marked
    void Reset(int32_t height);
    void Mark(const Segment& s);
    void MarkAcross(const Segment& s);  // one that crosses bands
    void Clear();
  };
  Bands shownBands_, drawnBands_;
};

}  // namespace dx7
