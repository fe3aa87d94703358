#include "dx7/target.h"

#include <algorithm>

#include "dx7/stroke.h"
#include "dx7/window_presenter.h"

namespace dx7 {

void Target::Create(int32_t w, int32_t h) {
  if (presenter_) presenter_->Forget();
  presenter_ = nullptr;
  own_ = plat::Image(w, h, 0);
  damage_.Reset(h);
  known_ = true;  // all black, nothing drawn
  background_ = 0;
  drawn_.clear();
  MarkAllDirty();
}

void Target::Fill(const plat::Rect& r, uint32_t pixel, bool tracking) {
  const bool whole = r.left <= 0 && r.top <= 0 && r.right >= Width() && r.bottom >= Height();
  if (presenter_) {
    if (whole) {  // a new picture: only remembered until Show
      background_ = pixel;
      presenter_->Take(drawn_);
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

void Target::Lines(std::vector<Segment>& lines) {
  if (presenter_ && drawn_.size() + lines.size() <= kMaxRemembered) {
    presenter_->Keep(drawn_);  // drawn on what the window shows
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
  if (presenter_) {
    if (drawn_.size() < kMaxRemembered) {
      presenter_->Keep(drawn_);  // drawn on what the window shows
      return drawn_.push_back(seg);
    }
    Unbind();  // too much to remember: drawn here from now on
  }
  Stroke(own_, seg);
  Remember(seg);
  damage_.InkLine(seg);
}

void Target::Bind(WindowPresenter& presenter, int32_t slot) {
  if (presenter_ && presenter_ != &presenter) presenter_->Forget();
  presenter_ = &presenter;
  presenter.Bind(*this, slot);
}

void Target::Unbind() {
  if (!presenter_) return;
  own_.Fill(background_);
  for (const Segment& s : drawn_) Stroke(own_, s);
  damage_.InkAll(Width());
  MarkAllDirty();
  presenter_->Forget();
  presenter_ = nullptr;
}

}  // namespace dx7
