#pragma once
// Paints a bound target's picture (target.h) straight on a window's image, over the picture
// that image showed last, and says which bands of rows that changed. It keeps what each of the
// window's buffers shows as a fill and a list of lines, so that showing the next picture erases
// just those lines instead of the whole window.
#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

#include "dx7/damage.h"
#include "platform/api/image.h"
#include "platform/api/types.h"

namespace dx7 {

class Target;

class WindowPresenter {
 public:
  WindowPresenter() = default;
  WindowPresenter(const WindowPresenter&) = delete;
  WindowPresenter& operator=(const WindowPresenter&) = delete;

  // The window's buffer `slot` shows `picture`'s picture now; its others show nothing known.
  // Called by Target::Bind.
  void Bind(const Target& picture, int32_t slot);
  // Paints the picture onto `window` (the target's size), the window's buffer `slot`, and adds
  // the rectangles that changed since the last Show, whichever buffer that painted, one a band of
  // rows. `intact`: the buffer still shows what the last Show on it (or Bind) left, so only that
  // is erased; otherwise all of it is painted. A window that shows its buffers in turn (while the
  // display reads one, the next is drawn) names each by its slot, below kSlots.
  void Show(const Target& picture, plat::Image& window, bool intact,
            std::vector<plat::Rect>& changed, int32_t slot = 0);
  static constexpr int32_t kSlots = 4;
  // The rows of one rectangle Show adds.
  static constexpr int32_t kBand = 32;

  // The hand-over. After a Show, what the last buffer shows is the target's list itself rather
  // than a copy; the target hands the list in before it changes it. Lines added to the same
  // picture: the buffer keeps a copy of the list as it stands.
  void Keep(const std::vector<Segment>& drawn) {
    if (sharesDrawn_) LastShownLines() = drawn, sharesDrawn_ = false;
  }
  // A new picture: the buffer takes the list over, and `drawn` gets storage to reuse.
  void Take(std::vector<Segment>& drawn) {
    if (sharesDrawn_) std::swap(LastShownLines(), drawn), sharesDrawn_ = false;
  }
  // Unbound: no buffer shows anything known.
  void Forget();

 private:
  struct Shown {
    bool known = false;
    uint32_t background = 0;
    std::vector<Segment> lines;
  };
  Shown shown_[kSlots];
  int32_t lastSlot_ = 0;      // the buffer the last Show painted
  bool sharesDrawn_ = false;  // what that buffer shows is the target's list (its lines are stale)
  // The lines of the last buffer shown, when they are to change.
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
