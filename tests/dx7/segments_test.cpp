// Drawing each shared segment once must leave the picture that drawing every one leaves.
#include "dx7/segments.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "dx7/corners.h"
#include "dx7/dx7.h"
#include "dx7/lighting.h"

namespace dx7 {
namespace {

std::vector<Target::Segment> Wire(size_t n, uint32_t seed) {
  // Ends on a small grid so that many segments repeat, in varying colours.
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int32_t> pos(0, 5), col(1, 4);
  std::vector<Target::Segment> w;
  for (size_t i = 0; i < n; ++i) {
    w.push_back({pos(rng) * 9, pos(rng) * 7, pos(rng) * 9, pos(rng) * 7,
                 static_cast<uint32_t>(col(rng)) * 0x203040u});
  }
  return w;
}

plat::Image Drawn(const std::vector<Target::Segment>& w, bool sharing) {
  Target t;
  t.Create(50, 40);
  SegmentBatch b;
  for (const Target::Segment& s : w) b.Add(s);
  b.Flush(t, sharing);
  EXPECT_TRUE(b.Empty());
  return t.Pixels();
}

TEST(SegmentBatch, SharedSegmentsLeaveThePlainPicture) {
  for (size_t n : {0u, 3u, 15u, 16u, 17u, 200u, 5000u}) {
    for (uint32_t seed : {1u, 2u, 3u}) {
      const auto w = Wire(n, seed);
      EXPECT_EQ(Drawn(w, true).pixels, Drawn(w, false).pixels) << n << " segments, seed " << seed;
    }
  }
}

TEST(SegmentBatch, KeepsOnlyEachSegmentsLastOccurrenceInOrder) {
  std::vector<Target::Segment> w;
  for (int32_t i = 0; i < 20; ++i) w.push_back({i, 0, i, 5, 1});
  w.push_back({3, 0, 3, 5, 2});  // again, in another colour: only this one counts
  w.push_back({0, 0, 0, 5, 3});
  w.push_back({5, 0, 6, 5, 4});  // differs in one end: its own segment
  SegmentBatch b;
  for (const Target::Segment& s : w) b.Add(s);
  std::vector<size_t> want;
  for (size_t i = 1; i < 20; ++i)
    if (i != 3) want.push_back(i);
  want.insert(want.end(), {20, 21, 22});
  EXPECT_EQ(b.LastOccurrences(), want);
}

TEST(DirectDrawOptions, APlannedFailureStaysWithItsObjects) {
  DirectDraw7 a, b;
  a.Options().failures.Fail("GetDirect3D");
  EXPECT_THROW(a.GetDirect3D(), vb::Error);
  EXPECT_NO_THROW(b.GetDirect3D());
  a.Options().failures.Clear();
  EXPECT_NO_THROW(a.GetDirect3D());
  DirectX7 dx;
  dx.Options().failures.Fail("CreateClipper", 1);
  const auto made = dx.DirectDrawCreate("");
  EXPECT_NO_THROW(made->CreateClipper(0));
  EXPECT_THROW(made->CreateClipper(0), vb::Error) << "shared by what the utility object makes";
}

}  // namespace
}  // namespace dx7

namespace dx7 {
namespace {

TEST(TargetRound, EndsAreTheFloorOfHalfUpClampedToTheTarget) {
  Target t;
  t.Create(100, 50);
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float v;
    int32_t x, y;  // as an x (0..99) and as a y (0..49)
  };
  // v + 0.5 is worked out in single precision: just below a half it rounds up to 1.
  const Case cases[] = {
      {-inf, 0, 0},     {-1e10f, 0, 0},      {-1.5f, 0, 0},   {-0.5f, 0, 0},      {-0.0f, 0, 0},
      {nan, 0, 0},      {0.49999997f, 1, 1}, {0.5f, 1, 1},    {1.4999999f, 1, 1}, {1.5f, 2, 2},
      {48.5f, 49, 49},  {49.4f, 49, 49},     {49.5f, 50, 49}, {98.49f, 98, 49},   {98.5f, 99, 49},
      {99.49f, 99, 49}, {99.5f, 99, 49},     {1e10f, 99, 49}, {inf, 99, 49},
  };
  for (const Case& c : cases) {
    const Target::Segment s = t.Round(c.v, c.v, c.v, c.v, 7);
    EXPECT_EQ(s.x0, c.x) << c.v;
    EXPECT_EQ(s.x1, c.x) << c.v;
    EXPECT_EQ(s.y0, c.y) << c.v;
    EXPECT_EQ(s.y1, c.y) << c.v;
    EXPECT_EQ(s.pixel, 7u);
  }
}

TEST(ShadedPixel, ChannelsRoundHalfAwayFromZeroAfterClamping) {
  struct Case {
    float v;
    uint32_t channel;
  };
  const Case cases[] = {
      {-1, 0},          {0, 0},      {0.5f / 255, 1},
      {0.49f / 255, 0}, {0.5f, 128}, {127.5f / 255, 128},
      {1, 255},         {2, 255},    {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(ToPixel({c.v, 0, 0}), c.channel << 16) << c.v;
    EXPECT_EQ(ToPixel({0, c.v, 0}), c.channel << 8) << c.v;
    EXPECT_EQ(ToPixel({0, 0, c.v}), c.channel) << c.v;
  }
}

}  // namespace
}  // namespace dx7

namespace dx7 {
namespace {

// A device drawing into an off-screen surface, with or without shared edges.
struct WireDevice {
  explicit WireDevice(bool sharing, int32_t cull) {
    dd.Options().segmentSharing = sharing;
    DDSURFACEDESC2 d;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
    d.dwWidth = 96, d.dwHeight = 64;
    surface = dd.CreateSurface(d);
    device = dd.GetDirect3D()->CreateDevice("IID_IDirect3DRGBDevice", surface);
    device->SetRenderState(D3DRENDERSTATE_FILLMODE, D3DFILL_WIREFRAME);
    device->SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, cull);
    DirectX7 dx;
    D3DMATRIX view, proj;
    dx.ViewMatrix(view, {0, 0, -5}, {0, 0, 0}, {0, 1, 0}, 0);
    dx.ProjectionMatrix(proj, 1, 9, 1.57f);
    device->SetTransform(2, view);
    device->SetTransform(3, proj);
    D3DMATERIAL7 m;
    m.ambient = {1, 1, 1, 0};
    m.diffuse = {0.5f, 0.7f, 0.2f, 0};
    device->SetMaterial(m);
    D3DLIGHT7 point;
    point.dltType = D3DLIGHT_POINT;
    point.dcvDiffuse = point.dcvAmbient = {0.2f, 0.9f, 0.4f, 0};
    point.dvPosition = {3, 1, -2};
    point.dvRange = 100;
    point.dvAttenuation1 = 0.3f;
    device->SetLight(0, point);
    device->LightEnable(0, true);
    device->LightEnable(1, true);  // the default directional light
  }
  const std::vector<uint32_t>& Draw(const std::vector<D3DVERTEX>& v) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 0, 0);
    device->BeginScene();
    device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, v.data(),
                          static_cast<int32_t>(v.size()), 0);
    device->EndScene();
    return surface->Pixels().pixels;
  }
  DirectDraw7 dd;
  std::shared_ptr<DirectDrawSurface7> surface;
  std::shared_ptr<Direct3DDevice7> device;
};

std::vector<D3DVERTEX> Mesh(size_t n, uint32_t seed) {
  // Corners on a coarse grid, so that positions repeat as in a mesh; some behind the eye or
  // past the far plane, some off the sides; the same position sometimes with another normal.
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> cell(-6, 6), depth(-8, 7), flip(0, 3);
  std::vector<D3DVERTEX> v(n);
  for (D3DVERTEX& q : v) {
    q.x = cell(rng) * 0.75f, q.y = cell(rng) * 0.5f, q.z = depth(rng) * 0.9f;
    q.nx = flip(rng) == 0 ? 1.0f : 0.0f, q.ny = 0.3f, q.nz = -1;
  }
  return v;
}

// Pictures alone cannot tell a position given two numbers (its edges would be drawn twice, to
// the same pixels), so the cache's promise is checked on its own: one number a position, in
// draws of every size, one after the other.
TEST(CornerCache, EachPositionHasOneNumberInDrawsOfEverySize) {
  CornerCache cache;
  const D3DMATRIX identity = Identity();
  D3DVIEWPORT7 port{};
  port.dwWidth = 64, port.dwHeight = 64, port.dvMaxZ = 1;
  const ScreenMap screen(port);
  for (int32_t distinct : {3, 40, 5000, 7, 300}) {
    const int32_t count = 3 * distinct;
    cache.Begin(count);
    std::vector<uint32_t> first(static_cast<size_t>(distinct));
    for (int32_t i = 0; i < count; ++i) {
      D3DVERTEX v;
      v.x = static_cast<float>(i % distinct), v.y = 0.5f, v.z = 0;
      const uint32_t id = cache.Find(v, identity, identity, screen);
      if (i < distinct) {
        EXPECT_EQ(id, static_cast<uint32_t>(i)) << "a new position gets the next number";
        first[static_cast<size_t>(i)] = id;
      } else {
        ASSERT_EQ(id, first[static_cast<size_t>(i % distinct)])
            << distinct << " positions, vertex " << i << " found again";
      }
    }
  }
}

TEST(WireDraw, SharedCornersAndEdgesDrawThePlainPicture) {
  for (int32_t cull : {D3DCULL_NONE, D3DCULL_CW, D3DCULL_CCW}) {
    WireDevice fast(true, cull), plain(false, cull);
    // Growing and then shrinking draws: the corner table is sized by the draw before.
    for (size_t n : {0u, 1u, 2u, 4u, 300u, 3000u, 300u, 4u}) {
      for (uint32_t seed : {1u, 2u}) {
        const auto v = Mesh(n, seed);
        EXPECT_EQ(fast.Draw(v), plain.Draw(v))
            << n << " vertices, seed " << seed << ", cull " << cull;
      }
    }
  }
}

TEST(WireDraw, ADrawTooBigForTheCornerCacheStillDrawsThePlainPicture) {
  WireDevice fast(true, D3DCULL_NONE), plain(false, D3DCULL_NONE);
  const auto v = Mesh(size_t{CornerCache::kMaxVertices} + 3, 7);
  EXPECT_EQ(fast.Draw(v), plain.Draw(v));
}

}  // namespace
}  // namespace dx7
