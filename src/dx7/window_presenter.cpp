#include "dx7/window_presenter.h"

#include <algorithm>
#include <cstdlib>

#include "dx7/stroke.h"
#include "dx7/target.h"

namespace dx7 {

namespace {
// Rows are never negative: as unsigned, the division is a shift.
int32_t BandOf(int32_t y) {
  return static_cast<int32_t>(static_cast<uint32_t>(y) / WindowPresenter::kBand);
}
}  // namespace

void WindowPresenter::Bands::Mark(const Segment& s) {
  const int32_t ya = BandOf(std::min(s.y0, s.y1)), yb = BandOf(std::max(s.y0, s.y1));
  top = std::min(top, ya);
  bottom = std::max(bottom, yb);
  if (ya == yb) {
    spans[static_cast<size_t>(ya)].Add(std::min(s.x0, s.x1), std::max(s.x0, s.x1) + 1);
    return;
  }
  MarkAcross(s);
}

void WindowPresenter::Bands::MarkAcross(const Segment& s) {
  // Each band gets the columns the stroke covers in it, not the line's box: a long slanting
  // line's box would send most of the row to the display in every band. The steps are
  // Stroke's own.
  const int32_t dx = s.x1 - s.x0, dy = s.y1 - s.y0;
  const int32_t n = std::max(std::abs(dx), std::abs(dy));
  const int32_t last = BandOf(s.y1), db = dy > 0 ? 1 : -1;
  auto add = [&](int32_t band, int32_t a, int32_t b) {
    spans[static_cast<size_t>(band)].Add(std::min(a, b), std::max(a, b) + 1);
  };
  if (std::abs(dx) < std::abs(dy)) {
    // A row a step: a band's steps end at its last row.
    const int64_t step = (int64_t{dx} << 16) / n;
    int64_t f = (int64_t{s.x0} << 16) + 0x8000;  // the sum at the band's first step
    int32_t row = s.y0;
    for (int32_t band = BandOf(s.y0);; band += db) {
      // The band's last row on the way, and the steps to it.
      const int32_t end = band == last ? s.y1 : dy > 0 ? (band + 1) * kBand - 1 : band * kBand;
      const int64_t g = f + (dy > 0 ? end - row : row - end) * step;
      add(band, static_cast<int32_t>(f >> 16), static_cast<int32_t>(g >> 16));
      if (band == last) return;
      f = g + step, row = end + db;
    }
  }
  // A column a step: the first step in the next band is found from the rows' 16.16 sums.
  const int64_t step = (int64_t{dy} << 16) / n;
  if (step == 0) {  // wider than 65536 steps a row: never in practice, the box is safe
    for (int32_t band = BandOf(std::min(s.y0, s.y1)); band <= BandOf(std::max(s.y0, s.y1)); ++band)
      add(band, s.x0, s.x1);
    return;
  }
  const int64_t fy = (int64_t{s.y0} << 16) + 0x8000;
  const int32_t sx = dx > 0 ? 1 : -1;
  int32_t i = 0;
  for (int32_t band = BandOf(s.y0);; band += db) {
    int32_t next = n + 1;
    if (band != last) {
      // Going down, the first sum at or past the next band's first row; going up, the first
      // below this band's first row.
      const int64_t to = dy > 0 ? (int64_t{(band + 1) * kBand} << 16) - fy
                                : fy - (int64_t{band * kBand} << 16) + 1;
      const int64_t by = dy > 0 ? step : -step;
      next = std::clamp(static_cast<int32_t>((to + by - 1) / by), i + 1, n + 1);
    }
    add(band, s.x0 + i * sx, s.x0 + (next - 1) * sx);
    if (band == last || next > n) return;
    i = next;
  }
}

void WindowPresenter::Bands::Clear() {
  for (int32_t y = top; y <= bottom; ++y) spans[static_cast<size_t>(y)] = Span{};
  top = INT32_MAX, bottom = INT32_MIN;
}

void WindowPresenter::Bands::Reset(int32_t height) {
  spans.assign(static_cast<size_t>((height + kBand - 1) / kBand), Span{});
  top = INT32_MAX, bottom = INT32_MIN;
}

void WindowPresenter::Bind(const Target& picture, int32_t slot) {
  for (Shown& b : shown_) b.known = false, b.lines.clear();
  shown_[slot] = {true, picture.Background(), picture.Drawn()};
  lastSlot_ = slot;
  sharesDrawn_ = false;
  shownBands_.Reset(picture.Height());
  drawnBands_.Reset(picture.Height());
  for (const Segment& s : picture.Drawn()) shownBands_.Mark(s);
}

void WindowPresenter::Show(const Target& picture, plat::Image& window, bool intact,
                           std::vector<plat::Rect>& changed, int32_t slot) {
  const uint32_t background = picture.Background();
  const std::vector<Segment>& drawn = picture.Drawn();
  Shown& mine = shown_[slot];
  const bool erase = intact && mine.known && mine.background == background;
  if (erase) {
    // Everything else on the buffer is background already: drawing the lines it shows again
    // in that colour erases exactly them.
    const bool isDrawn = sharesDrawn_ && lastSlot_ == slot;
    for (const Segment& s : isDrawn ? drawn : mine.lines) {
      Stroke(window, {s.x0, s.y0, s.x1, s.y1, background});
    }
  } else {
    window.Fill(background);
  }
  drawnBands_.Clear();
  for (const Segment& s : drawn) {
    Stroke(window, s);
    drawnBands_.Mark(s);
  }
  // What changed: the bands of the lines erased (remembered from when they were drawn) and
  // of those drawn; all of it after a fill.
  const Bands& was = shownBands_;
  const Bands& now = drawnBands_;
  const int32_t last = static_cast<int32_t>(now.spans.size()) - 1;
  const int32_t top = erase ? std::min(was.top, now.top) : 0;
  const int32_t bottom = erase ? std::max(was.bottom, now.bottom) : last;
  for (int32_t y = top; y <= bottom; ++y) {
    Span s = erase ? was.spans[static_cast<size_t>(y)] : Span{0, picture.Width()};
    const Span& d = now.spans[static_cast<size_t>(y)];
    if (!d.Empty()) s.Add(d.x0, d.x1);
    if (s.Empty()) continue;
    changed.push_back({s.x0, y * kBand, s.x1, std::min((y + 1) * kBand, picture.Height())});
  }
  std::swap(shownBands_, drawnBands_);
  // The same picture shown on another buffer: the one shown before keeps its lines.
  if (sharesDrawn_ && lastSlot_ != slot) LastShownLines() = drawn;
  mine.known = true;
  mine.background = background;
  lastSlot_ = slot;
  sharesDrawn_ = true;  // rather than a copy: the target's list still holds the picture
}

void WindowPresenter::Forget() {
  for (Shown& b : shown_) b.known = false, b.lines.clear();
  sharesDrawn_ = false;
}

}  // namespace dx7
