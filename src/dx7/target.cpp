#include "dx7/target.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace dx7 {
namespace {

size_t PitchOf(const plat::Image& img) {
  return static_cast<size_t>(img.view ? img.pitch : img.width);
}

}  // namespace

void Target::Create(int32_t w, int32_t h) {
  own_ = plat::Image(w, h, 0);
  bound_ = false;
  damage_.Reset(h);
  known_ = true;  // all black, nothing drawn
  background_ = 0;
  drawn_.clear();
  MarkAllDirty();
}

void Target::Fill(const plat::Rect& r, uint32_t pixel, bool tracking) {
  const bool whole = r.left <= 0 && r.top <= 0 && r.right >= Width() && r.bottom >= Height();
  if (bound_) {
    if (whole) {  // a new picture: only remembered until Show
      background_ = pixel;
      if (shownIsDrawn_) std::swap(LastShownLines(), drawn_), shownIsDrawn_ = false;
      drawn_.clear();
      return;
    }
    Unbind();
  }
  if (whole) {
    known_ = true, background_ = pixel;
    drawn_.clear();
  } else {
    Forget();
  }
  for (int32_t y = r.top; y < r.bottom; ++y) {
    const Span w = damage_.Fill(y, r.left, r.right, pixel, tracking);
    if (!w.Empty()) std::fill(own_.Row(y) + w.x0, own_.Row(y) + w.x1, pixel);
  }
}

namespace {

// The loops step pointers rather than work out each pixel's place from its row and column:
// stroking lines is most of a saver pass.
template <int kDx>  // one pixel a column, the column stepping by kDx
void StrokeColumns(uint32_t* p, size_t pitch, int64_t fy, int64_t step, int32_t count,
                   uint32_t pixel) {
#pragma GCC unroll 4
  for (int32_t i = 0; i < count; ++i, p += kDx, fy += step) {
    p[static_cast<size_t>(fy >> 16) * pitch] = pixel;
  }
}

// One pixel a row, the row pointer stepping by `pitch` (negative going up).
void StrokeRows(uint32_t* row, ptrdiff_t pitch, int64_t fx, int64_t step, int32_t count,
                uint32_t pixel) {
#pragma GCC unroll 4
  for (int32_t i = 0; i < count; ++i, row += pitch, fx += step) row[fx >> 16] = pixel;
}

}  // namespace

void Target::Stroke(plat::Image& img, const Segment& seg) {
  // Stepping is 16.16 fixed point along the minor axis.
  const int32_t x0 = seg.x0, y0 = seg.y0, x1 = seg.x1, y1 = seg.y1;
  const int32_t dx = x1 - x0, dy = y1 - y0;
  const int32_t n = std::max(std::abs(dx), std::abs(dy));
  const size_t pitch = PitchOf(img);
  if (std::abs(dx) >= std::abs(dy)) {
    const int64_t step = n ? (int64_t{dy} << 16) / n : 0;
    const int64_t fy = (int64_t{y0} << 16) + 0x8000;
    uint32_t* p = img.Row(0) + x0;
    if (dx > 0)
      StrokeColumns<1>(p, pitch, fy, step, n + 1, seg.pixel);
    else
      StrokeColumns<-1>(p, pitch, fy, step, n + 1, seg.pixel);
  } else {
    const int64_t step = (int64_t{dx} << 16) / n;
    const auto rowPitch = static_cast<ptrdiff_t>(pitch);
    StrokeRows(img.Row(y0), dy > 0 ? rowPitch : -rowPitch, (int64_t{x0} << 16) + 0x8000, step,
               n + 1, seg.pixel);
  }
}

void Target::Lines(std::vector<Segment>& lines) {
  if (bound_ && drawn_.size() + lines.size() <= kMaxRemembered) {
    if (shownIsDrawn_) LastShownLines() = drawn_, shownIsDrawn_ = false;  // drawn on what it shows
    if (drawn_.empty())
      std::swap(drawn_, lines);  // no copy: after a pause the copy's lines are all misses
    else
      drawn_.insert(drawn_.end(), lines.begin(), lines.end());
  } else {
    for (const Segment& s : lines) Line(s);
  }
  lines.clear();
}

void Target::Line(const Segment& seg) {
  if (bound_) {
    if (drawn_.size() < kMaxRemembered) {
      if (shownIsDrawn_)
        LastShownLines() = drawn_, shownIsDrawn_ = false;  // drawn on what it shows
      return drawn_.push_back(seg);
    }
    Unbind();  // too much to remember: drawn here from now on
  }
  Stroke(own_, seg);
  Remember(seg);
  damage_.InkLine(seg);
}

namespace {
// Rows are never negative: as unsigned, the division is a shift.
int32_t BandOf(int32_t y) {
  return static_cast<int32_t>(static_cast<uint32_t>(y) / Target::kBand);
}
}  // namespace

void Target::Bands::Mark(const Segment& s) {
  const int32_t ya = BandOf(std::min(s.y0, s.y1)), yb = BandOf(std::max(s.y0, s.y1));
  top = std::min(top, ya);
  bottom = std::max(bottom, yb);
  if (ya == yb) {
    spans[static_cast<size_t>(ya)].Add(std::min(s.x0, s.x1), std::max(s.x0, s.x1) + 1);
    return;
  }
  MarkAcross(s);
}

void Target::Bands::MarkAcross(const Segment& s) {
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

void Target::Bands::Clear() {
  for (int32_t y = top; y <= bottom; ++y) spans[static_cast<size_t>(y)] = Span{};
  top = INT32_MAX, bottom = INT32_MIN;
}

void Target::Bands::Reset(int32_t height) {
  spans.assign(static_cast<size_t>((height + kBand - 1) / kBand), Span{});
  top = INT32_MAX, bottom = INT32_MIN;
}

void Target::Bind(int32_t slot) {
  bound_ = true;
  for (Shown& b : shown_) b.known = false, b.lines.clear();
  shown_[slot] = {true, background_, drawn_};
  lastSlot_ = slot;
  shownIsDrawn_ = false;
  shownBands_.Reset(Height());
  drawnBands_.Reset(Height());
  for (const Segment& s : drawn_) shownBands_.Mark(s);
}

void Target::Show(plat::Image& window, bool intact, std::vector<plat::Rect>& changed,
                  int32_t slot) {
  Shown& mine = shown_[slot];
  const bool erase = intact && mine.known && mine.background == background_;
  if (erase) {
    // Everything else on the buffer is background already: drawing the lines it shows again
    // in that colour erases exactly them.
    const bool isDrawn = shownIsDrawn_ && lastSlot_ == slot;
    for (const Segment& s : isDrawn ? drawn_ : mine.lines) {
      Stroke(window, {s.x0, s.y0, s.x1, s.y1, background_});
    }
  } else {
    window.Fill(background_);
  }
  drawnBands_.Clear();
  for (const Segment& s : drawn_) {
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
    Span s = erase ? was.spans[static_cast<size_t>(y)] : Span{0, Width()};
    const Span& d = now.spans[static_cast<size_t>(y)];
    if (!d.Empty()) s.Add(d.x0, d.x1);
    if (s.Empty()) continue;
    changed.push_back({s.x0, y * kBand, s.x1, std::min((y + 1) * kBand, Height())});
  }
  std::swap(shownBands_, drawnBands_);
  // The same picture shown on another buffer: the one shown before keeps its lines.
  if (shownIsDrawn_ && lastSlot_ != slot) LastShownLines() = drawn_;
  mine.known = true;
  mine.background = background_;
  lastSlot_ = slot;
  shownIsDrawn_ = true;  // rather than a copy: drawn_ still holds the picture
}

void Target::Unbind() {
  if (!bound_) return;
  bound_ = false;
  own_.Fill(background_);
  for (const Segment& s : drawn_) Stroke(own_, s);
  damage_.InkAll(Width());
  MarkAllDirty();
  for (Shown& b : shown_) b.known = false, b.lines.clear();
  shownIsDrawn_ = false;
}

}  // namespace dx7
