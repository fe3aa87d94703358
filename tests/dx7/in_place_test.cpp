// A back buffer presented in place must put on the screen exactly what the plain way puts
// there (clear everything, draw, copy everything), whatever else happens to it or its window.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "dx7/dx7.h"
#include "headless_fixture.h"

namespace dx7 {
namespace {

enum class Event {
  kNone,
  kReadBackBuffer,   // the pixels read between drawing and the copy
  kWriteBackBuffer,  // and written
  kOthersDrawOnWindow,
  kPartialClear,
  kColouredClear,
  kCopyOfAPart,
  kStretchedCopy,
  kSolidTriangles,
  kWindowMoved,
  kNoClear,  // drawn over the last picture
};

struct Pass {
  int pass;
  Event event;
};

class Pipeline {
 public:
  Pipeline(headless::Headless& h, bool fast) : win_(h, 77, {}, nullptr) {
    win_.SetBounds(0, 0, kW, kH);
    win_.SetVisible(true);
    dd_.Options().changeTracking = fast;
    DDSURFACEDESC2 d;
    d.dwFlags = DDSD_CAPS;
    d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    primary_ = dd_.CreateSurface(d);
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
    d.dwWidth = kW, d.dwHeight = kH;
    back_ = dd_.CreateSurface(d);
    auto clipper = dd_.CreateClipper(0);
    clipper->SetHWnd(0, 77);
    primary_->SetClipper(clipper);
    device_ = dd_.GetDirect3D()->CreateDevice("IID_IDirect3DRGBDevice", back_);
    device_->SetRenderState(D3DRENDERSTATE_LIGHTING, 0);
    device_->SetRenderState(D3DRENDERSTATE_FILLMODE, D3DFILL_WIREFRAME);
    device_->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    DirectX7 dx;
    D3DMATRIX view, proj;
    dx.ViewMatrix(view, {0, 0, -5}, {0, 0, 0}, {0, 1, 0}, 0);
    dx.ProjectionMatrix(proj, 1, 10, 1.57f);
    device_->SetTransform(2, view);
    device_->SetTransform(3, proj);
  }

  // One pass; returns whether its last copy was presented in place.
  bool Run(int pass, Event e, headless::Headless& h) {
    const D3DRECT all{0, 0, kW, kH}, part{10, 5, 60, 50};
    if (e == Event::kPartialClear)
      device_->Clear(1, &part, D3DCLEAR_TARGET, 0, 0, 0);
    else if (e != Event::kNoClear)
      device_->Clear(1, &all, D3DCLEAR_TARGET, e == Event::kColouredClear ? 0x203040 : 0, 0, 0);
    device_->SetRenderState(D3DRENDERSTATE_FILLMODE,
                            e == Event::kSolidTriangles ? D3DFILL_SOLID : D3DFILL_WIREFRAME);
    std::mt19937 rng(static_cast<uint32_t>(pass));
    std::uniform_real_distribution<float> at(-4, 4);
    std::vector<D3DVERTEX> v(60);
    for (size_t i = 0; i < v.size(); ++i) {
      // Every other triangle repeats an edge of the one before, as a mesh does.
      v[i].x = (i % 6 >= 3 && i % 3 < 2) ? v[i - 3].x : at(rng);
      v[i].y = (i % 6 >= 3 && i % 3 < 2) ? v[i - 3].y : at(rng);
      v[i].z = (i % 6 >= 3 && i % 3 < 2) ? v[i - 3].z : at(rng) * 0.5f;
    }
    D3DMATERIAL7 m;
    device_->SetMaterial(m);
    device_->BeginScene();
    device_->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, v.data(),
                           static_cast<int32_t>(v.size()), 0);
    device_->EndScene();
    if (e == Event::kReadBackBuffer) read_ += back_->Pixels().At(kW / 2, kH / 2);
    if (e == Event::kWriteBackBuffer) back_->Draw().Fill({30, 30, 40, 35}, 0x00FF00);
    if (e == Event::kCopyOfAPart) primary_->Blt({10, 10, 30, 30}, back_.get(), {40, 40, 60, 60}, 0);
    if (e == Event::kStretchedCopy) primary_->Blt({0, 0, kW, kH}, back_.get(), {0, 0, 50, 40}, 0);
    if (e == Event::kWindowMoved) win_.SetBounds(pass % 2, 0, kW, kH);
    const plat::Point o = win_.ClientOrigin();
    const bool inPlace = back_->PresentsInPlace();
    EXPECT_EQ(primary_->Blt({o.x, o.y, o.x + kW, o.y + kH}, back_.get(), {0, 0, kW, kH}, 0), DD_OK);
    if (e == Event::kOthersDrawOnWindow) {
      win_.Client().Fill(0x0000FF);
      win_.ClientReplaced();
    }
    shots.push_back(h.Capture().pixels);
    return inPlace;
  }

  static constexpr int32_t kW = 100, kH = 80;
  std::vector<std::vector<uint32_t>> shots;
  uint64_t read_ = 0;

 private:
  headless::HeadlessWindow win_;
  DirectDraw7 dd_;
  std::shared_ptr<DirectDrawSurface7> primary_, back_;
  std::shared_ptr<Direct3DDevice7> device_;
};

std::vector<std::vector<uint32_t>> Shots(bool fast, const std::vector<Pass>& events,
                                         int& inPlacePasses) {
  headless::Headless h;
  h.logging = false;
  plat::Install(&h);
  std::vector<std::vector<uint32_t>> shots;
  {
    Pipeline p(h, fast);
    inPlacePasses = 0;
    size_t next = 0;
    for (int pass = 0; pass < 90; ++pass) {
      Event e = Event::kNone;
      if (next < events.size() && events[next].pass == pass) e = events[next++].event;
      inPlacePasses += p.Run(pass, e, h);
    }
    shots = std::move(p.shots);
  }
  plat::Install(nullptr);
  return shots;
}

TEST(PresentInPlace, EveryFrameOnTheScreenIsThePlainOneWhateverHappensBetween) {
  const std::vector<Pass> events = {{5, Event::kReadBackBuffer},
                                    {12, Event::kWriteBackBuffer},
                                    {20, Event::kOthersDrawOnWindow},
                                    {28, Event::kPartialClear},
                                    {35, Event::kColouredClear},
                                    {36, Event::kColouredClear},
                                    {42, Event::kCopyOfAPart},
                                    {50, Event::kStretchedCopy},
                                    {58, Event::kSolidTriangles},
                                    {59, Event::kSolidTriangles},
                                    {66, Event::kWindowMoved},
                                    {67, Event::kWindowMoved},
                                    {75, Event::kOthersDrawOnWindow},
                                    {76, Event::kReadBackBuffer},
                                    {82, Event::kNoClear},
                                    {83, Event::kNoClear}};
  int fastInPlace = 0, plainInPlace = 0;
  const auto fast = Shots(true, events, fastInPlace);
  const auto plain = Shots(false, events, plainInPlace);
  ASSERT_EQ(fast.size(), plain.size());
  for (size_t i = 0; i < fast.size(); ++i) EXPECT_EQ(fast[i], plain[i]) << "pass " << i;
  EXPECT_EQ(plainInPlace, 0);
  EXPECT_GT(fastInPlace, 60) << "the fast way must be taken between the events";
  EXPECT_LE(fastInPlace, 90 - 1 - 8) << "and left at the events that need the pixels";
}

// What Show reports is what the display is sent, so it must hold every pixel that changed, and
// no more than that needlessly: each band's rectangle spans exactly the columns that the erased
// and the drawn strokes cover in its rows (long slanting lines across many bands included).
TEST(PresentInPlace, EachBandSendsTheColumnsItsStrokesCover) {
  constexpr int32_t kW = 300, kH = 203, kB = WindowPresenter::kBand;
  std::mt19937 rng(11);
  std::uniform_int_distribution<int32_t> x(0, kW - 1), y(0, kH - 1), kind(0, 5), many(1, 25);
  std::uniform_int_distribution<int32_t> near(-40, 40);
  std::uniform_int_distribution<uint32_t> colour(1, 0xFFFFFF);
  auto segment = [&] {
    const int32_t x0 = x(rng), y0 = y(rng);
    switch (kind(rng)) {
      case 0:  // anywhere to anywhere: long, across many bands
        return Target::Segment{x0, y0, x(rng), y(rng), colour(rng)};
      case 1:  // a point
        return Target::Segment{x0, y0, x0, y0, colour(rng)};
      case 2:  // level, upright or at 45 degrees
        return Target::Segment{x0, y0, x0 == 0 ? kW - 1 : 0, y0, colour(rng)};
      case 3:
        return Target::Segment{x0, 0, x0, kH - 1, colour(rng)};
      case 4: {
        const int32_t d = std::min({x0, y0, 60});
        return Target::Segment{x0, y0, x0 - d, y0 - d, colour(rng)};
      }
      default:  // short, as in a mesh
        return Target::Segment{x0, y0, std::clamp(x0 + near(rng), 0, kW - 1),
                               std::clamp(y0 + near(rng), 0, kH - 1), colour(rng)};
    }
  };
  Target t;
  t.Create(kW, kH);
  WindowPresenter p;
  t.Bind(p);
  plat::Image window(kW, kH, 0);
  std::vector<plat::Rect> changed;
  p.Show(t, window, false, changed);
  std::vector<Target::Segment> shown;
  for (int pass = 0; pass < 60; ++pass) {
    t.Fill({0, 0, kW, kH}, 0);
    std::vector<Target::Segment> drawn(static_cast<size_t>(many(rng)));
    for (Target::Segment& s : drawn) t.Line(s = segment());
    const plat::Image before = window;
    changed.clear();
    p.Show(t, window, true, changed);
    // The strokes' pixels, erased and drawn, from plain stroking.
    Target strokes;
    strokes.Create(kW, kH);
    for (const auto* list : {&shown, &drawn})
      for (const Target::Segment& s : *list) strokes.Line({s.x0, s.y0, s.x1, s.y1, 1});
    std::vector<plat::Rect> expected;
    for (int32_t top = 0; top < kH; top += kB) {
      const int32_t bottom = std::min(top + kB, kH);
      int32_t lo = kW, hi = -1;
      for (int32_t r = top; r < bottom; ++r)
        for (int32_t c = 0; c < kW; ++c)
          if (strokes.Pixels().At(c, r)) lo = std::min(lo, c), hi = std::max(hi, c);
      if (hi >= 0) expected.push_back({lo, top, hi + 1, bottom});
    }
    ASSERT_EQ(changed.size(), expected.size()) << "pass " << pass;
    for (size_t i = 0; i < expected.size(); ++i) {
      const plat::Rect &c = changed[i], &e = expected[i];
      EXPECT_TRUE(c.left == e.left && c.top == e.top && c.right == e.right && c.bottom == e.bottom)
          << "pass " << pass << " band at row " << e.top << ": sent " << c.left << ".." << c.right
          << ", strokes " << e.left << ".." << e.right;
    }
    for (int32_t r = 0; r < kH; ++r) {
      for (int32_t c = 0; c < kW; ++c) {
        if (window.At(c, r) == before.At(c, r)) continue;
        EXPECT_TRUE(std::any_of(changed.begin(), changed.end(),
                                [&](const plat::Rect& q) {
                                  return c >= q.left && c < q.right && r >= q.top && r < q.bottom;
                                }))
            << "pass " << pass << " changed pixel " << c << "," << r << " not sent";
      }
    }
    shown = drawn;
  }
}

// A window that shows its buffers in turn (a compositor reads one while the next is drawn):
// each buffer, when painted, holds exactly the plain picture, and what it sends covers every
// pixel that differs from the picture shown just before, on whichever buffer that was.
TEST(PresentInPlace, BuffersShownInTurnEachHoldThePlainPictureAndSendTheChange) {
  constexpr int32_t kW = 160, kH = 120;
  std::mt19937 rng(7);
  std::uniform_int_distribution<int32_t> x(0, kW - 1), y(0, kH - 1), count(0, 40);
  Target t;
  t.Create(kW, kH);
  WindowPresenter p;
  t.Bind(p, 0);
  std::vector<plat::Image> buffers(3, plat::Image(kW, kH, 0x123456));
  std::vector<plat::Rect> changed;
  p.Show(t, buffers[0], false, changed, 0);
  plat::Image previous = buffers[0];
  std::vector<Target::Segment> lines;
  // Mostly in turn; sometimes the same one twice, or a third one the display held on to (new at
  // its first use, so nothing known is on it), or the same picture again.
  const int slots[] = {1, 0, 1, 0, 0, 1, 2, 1, 0, 2, 2, 1, 0, 1, 0, 1, 1, 0};
  for (int pass = 0; pass < static_cast<int>(std::size(slots)); ++pass) {
    const int slot = slots[pass];
    if (pass % 5 != 4) {
      t.Fill({0, 0, kW, kH}, 0);
      lines.assign(static_cast<size_t>(count(rng)), {});
      for (Target::Segment& l : lines) l = {x(rng), y(rng), x(rng), y(rng), 0x00FF8040u + pass};
      std::vector<Target::Segment> handed = lines;
      t.Lines(handed);
    }
    changed.clear();
    plat::Image& now = buffers[static_cast<size_t>(slot)];
    p.Show(t, now, pass != 6, changed, slot);
    Target plain;
    plain.Create(kW, kH);
    for (const Target::Segment& l : lines) plain.Line(l);
    for (int32_t r = 0; r < kH; ++r) {
      for (int32_t c = 0; c < kW; ++c) {
        ASSERT_EQ(now.At(c, r), plain.Pixels().At(c, r))
            << "pass " << pass << " buffer " << slot << " at " << c << "," << r;
        if (now.At(c, r) == previous.At(c, r)) continue;
        EXPECT_TRUE(std::any_of(changed.begin(), changed.end(),
                                [&](const plat::Rect& q) {
                                  return c >= q.left && c < q.right && r >= q.top && r < q.bottom;
                                }))
            << "pass " << pass << " changed pixel " << c << "," << r << " not sent";
      }
    }
    previous = now;
  }
}

}  // namespace
}  // namespace dx7
