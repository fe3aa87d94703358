// The software DirectX layer on its own: matrices, clipping, copies and reported failures.
#include "dx7/dx7.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "dx7/fault.h"
#include "headless_fixture.h"

namespace {

using namespace dx7;

// The expected signs are those of row vectors multiplied from the left, so the sine at _13 is
// negative and the one at _31 positive.
TEST(Dx7Matrices, RowVectorConventionAndAliasing) {
  DirectX7 dx;
  D3DMATRIX y, z;
  dx.RotateYMatrix(y, 0.5f);
  EXPECT_EQ(y._11, std::cos(0.5f));
  EXPECT_EQ(y._13, -std::sin(0.5f));
  EXPECT_EQ(y._31, std::sin(0.5f));
  dx.RotateZMatrix(z, 0.5f);
  EXPECT_EQ(z._12, std::sin(0.5f));
  EXPECT_EQ(z._21, -std::sin(0.5f));
  D3DMATRIX expected;
  dx.MatrixMultiply(expected, z, y);
  // The output is also the first operand here, and the second one below. A product that wrote its
  // result while still reading its inputs would differ, and memcmp demands the same bits, not
  // merely close values.
  D3DMATRIX alias = z;
  dx.MatrixMultiply(alias, alias, y);
  EXPECT_EQ(std::memcmp(&alias, &expected, sizeof alias), 0);
  alias = y;
  dx.MatrixMultiply(alias, z, alias);
  EXPECT_EQ(std::memcmp(&alias, &expected, sizeof alias), 0);
}

TEST(Dx7Matrices, ViewAndProjection) {
  DirectX7 dx;
  D3DMATRIX v, p;
  // With the eye at z -5 looking at the origin, the translation _43 is 5: the origin lies 5 units
  // deep in view space.
  dx.ViewMatrix(v, {0, 0, -5}, {0, 0, 0}, {0, 1, 0}, 0);
  EXPECT_EQ(v._11, 1);
  EXPECT_EQ(v._22, 1);
  EXPECT_EQ(v._33, 1);
  EXPECT_EQ(v._43, 5);
  dx.ViewMatrix(v, {5, 0, 0}, {0, 0, 0}, {0, 1, 0}, 0);  // looking down -x: view z is world -x
  EXPECT_EQ(v._13, -1);
  EXPECT_EQ(v._43, 5);
  dx.ProjectionMatrix(p, 1, 1000, 1.0f);
  EXPECT_FLOAT_EQ(p._11, static_cast<float>(1 / std::tan(0.5)));
  EXPECT_EQ(p._34, 1);
  EXPECT_EQ(p._44, 0);
  // With near 1 and far 1000 the depth scale is 1000 / (1000 - 1), and _43 is minus that scale
  // times near.
  EXPECT_FLOAT_EQ(p._43, -1000.0f / 999.0f);
  // Equal near and far planes leave no depth range to divide by, and an eye placed on its target
  // gives no viewing direction; both must raise an error.
  EXPECT_THROW(dx.ProjectionMatrix(p, 1, 1, 1.0f), vb::Error);
  EXPECT_THROW(dx.ViewMatrix(v, {1, 1, 1}, {1, 1, 1}, {0, 1, 0}, 0), vb::Error);
}

// A 100 x 80 surface with a wireframe device. The camera stands at z -5 with planes at 1 and 10,
// so a vertex's depth is its z plus 5 and only z from -4 to 5 can be seen.
class Dx7Device : public HeadlessTest {
 protected:
  Dx7Device() {
    DDSURFACEDESC2 d;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
    d.dwWidth = 100;
    d.dwHeight = 80;
    surface = dd.CreateSurface(d);
    device = dd.GetDirect3D()->CreateDevice("IID_IDirect3DRGBDevice", surface);
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, 0);  // white wire
    device->SetRenderState(D3DRENDERSTATE_FILLMODE, D3DFILL_WIREFRAME);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    DirectX7 dx;
    D3DMATRIX view, proj;
    dx.ViewMatrix(view, {0, 0, -5}, {0, 0, 0}, {0, 1, 0}, 0);
    dx.ProjectionMatrix(proj, 1, 10, 1.57f);
    device->SetTransform(2, view);
    device->SetTransform(3, proj);
  }
  // Black counts as background, so a line drawn in black is not counted.
  int Lit() const {
    int n = 0;
    for (uint32_t p : surface->Pixels().pixels) n += p != 0;
    return n;
  }
  void Draw(std::vector<D3DVERTEX> v) {
    device->BeginScene();
    device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, v.data(),
                          static_cast<int32_t>(v.size()), 0);
    device->EndScene();
  }
  // Members are destroyed in reverse order, so the device and the surface references go before dd.
  DirectDraw7 dd;
  std::shared_ptr<DirectDrawSurface7> surface;
  std::shared_ptr<Direct3DDevice7> device;
};

TEST_F(Dx7Device, TrianglesBehindTheEyeOrBeyondFarAreClippedAway) {
  Draw({{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}});
  EXPECT_GT(Lit(), 50);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 0, 0);
  EXPECT_EQ(Lit(), 0);
  // Depth -7 + 5 = -2 here and 20 + 5 = 25 in the next call, both outside 1 to 10.
  Draw({{-1, -1, -7}, {1, -1, -7}, {0, 1, -7}});  // behind the camera
  Draw({{-1, -1, 20}, {1, -1, 20}, {0, 1, 20}});  // beyond the far plane
  EXPECT_EQ(Lit(), 0);
  // One corner at depth -2 and two at 8: the edges to the first corner must be cut at depth 1, not
  // dropped whole.
  Draw({{-1, -1, -7}, {1, -1, 3}, {0, 1, 3}});  // straddles the near plane
  EXPECT_GT(Lit(), 10);
}

TEST_F(Dx7Device, LinesOutsideTheViewportNeverWriteOutsideIt) {
  D3DVIEWPORT7 vp{10, 10, 50, 40, 0, 1};
  device->SetViewport(vp);
  // The first triangle's corners lie far outside the view; the second spans x -3 to 3, within the
  // roughly 5 units visible to either side at depth 5, so something is lit.
  Draw({{-30, -30, 0}, {30, -30, 0}, {0, 30, 0}, {-3, 0, 0}, {3, 0, 0}, {0, 0.5f, 0}});
  const plat::Image& img = surface->Pixels();
  int inside = 0;
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      if (!img.At(x, y)) continue;
      EXPECT_TRUE(x >= 10 && x < 60 && y >= 10 && y < 50) << x << "," << y;
      ++inside;
    }
  }
  EXPECT_GT(inside, 20);
}

TEST_F(Dx7Device, CullingFollowsTheWinding) {
  const std::vector<D3DVERTEX> clockwise = {{-1, -1, 0}, {0, 1, 0}, {1, -1, 0}};
  device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CW);
  Draw(clockwise);
  EXPECT_EQ(Lit(), 0);
  device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
  // No clear is needed in between, since the culled draw left the surface black.
  Draw(clockwise);
  EXPECT_GT(Lit(), 0);
}

TEST_F(Dx7Device, PointLightAttenuatesWithDistance) {
  device->SetRenderState(D3DRENDERSTATE_LIGHTING, 1);
  D3DMATERIAL7 m;
  m.ambient = {1, 1, 1, 0};
  device->SetMaterial(m);
  D3DLIGHT7 l;
  l.dltType = D3DLIGHT_POINT;
  l.dcvAmbient = {2, 1, 0.5f, 1};
  l.dvPosition = {0, 0, -1};  // four units in front of the camera: 4 from the origin's vertex
  l.dvAttenuation1 = 1;
  l.dvRange = 100;
  device->SetLight(0, l);
  device->LightEnable(0, true);
  Draw({{0, 0, 3}, {0.5f, 0, 3}, {0, 0.5f, 3}});
  // First vertex at distance 4: colour (0.5, 0.25, 0.125).
  uint32_t seen = 0;
  // Keeps the last lit pixel in row order. The expected channels are 0.5, 0.25 and 0.125 times
  // 255, rounded to nearest: 127.5 to 128, 63.75 to 64, 31.875 to 32.
  for (uint32_t p : surface->Pixels().pixels) seen = p ? p : seen;
  EXPECT_EQ(seen, (128u << 16) | (64u << 8) | 32u);
  l.dvRange = 3;  // beyond the range: unlit
  device->SetLight(0, l);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 0, 0);
  Draw({{0, 0, 3}, {0.5f, 0, 3}, {0, 0.5f, 3}});
  EXPECT_EQ(Lit(), 0);
}

TEST_F(Dx7Device, OperationsReportFailureAsErrors) {
  EXPECT_THROW(device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, nullptr, 0, 0),
               vb::Error);  // no scene
  EXPECT_THROW(device->EndScene(), vb::Error);
  device->BeginScene();
  EXPECT_THROW(device->BeginScene(), vb::Error);
  device->EndScene();
  EXPECT_THROW(device->SetViewport({0, 0, 101, 80, 0, 1}), vb::Error);
  EXPECT_THROW(dd.GetDirect3D()->CreateDevice("IID_IDirect3DHALDevice", surface), vb::Error);
  // The 1 lets one call through: the first SetMaterial succeeds and the second throws.
  dd.Options().failures.Fail("SetMaterial", 1);
  device->SetMaterial({});
  try {
    device->SetMaterial({});
    FAIL();
  } catch (const vb::Error& e) {
    EXPECT_EQ(e.Number(), DDERR_GENERIC);
  }
  DDSURFACEDESC2 bad;
  bad.dwFlags = DDSD_CAPS;
  bad.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
  EXPECT_THROW(dd.CreateSurface(bad), vb::Error);
}

TEST_F(Dx7Device, BltClipsToTheClipperWindowAndReportsItsResult) {
  // The handle 77 is what ties this window to the clipper below.
  headless::HeadlessWindow win(h, 77, {}, nullptr);
  win.SetBounds(20, 10, 50, 40);
  win.SetVisible(true);
  DDSURFACEDESC2 d;
  d.dwFlags = DDSD_CAPS;
  d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  auto primary = dd.CreateSurface(d);
  EXPECT_THROW(dd.CreateSurface(d), vb::Error);  // one primary only
  EXPECT_NE(primary->Blt({20, 10, 70, 50}, surface.get(), {0, 0, 50, 40}, DDBLT_WAIT),
            DD_OK);  // no clipper
  auto clipper = dd.CreateClipper(0);
  clipper->SetHWnd(0, 77);
  primary->SetClipper(clipper);
  surface->Draw().Fill({0, 0, 100, 80}, 0x123456);
  // A destination larger than the window: only the window's part changes.
  EXPECT_EQ(primary->Blt({0, 0, 100, 80}, surface.get(), {0, 0, 100, 80}, DDBLT_WAIT), DD_OK);
  const plat::Image shot = h.Capture();
  // The window covers columns 20 to 69 and rows 10 to 49, so these probe its first and last pixels
  // and then the neighbours just outside.
  EXPECT_EQ(shot.At(20, 10), 0x123456u);
  EXPECT_EQ(shot.At(69, 49), 0x123456u);
  EXPECT_EQ(shot.At(70, 49), 0u);
  EXPECT_EQ(shot.At(19, 10), 0u);
  // The source rectangle is 101 wide on a 100 wide surface; Blt returns the error code instead of
  // throwing.
  EXPECT_EQ(primary->Blt({0, 0, 10, 10}, surface.get(), {0, 0, 101, 80}, DDBLT_WAIT),
            DDERR_INVALIDPARAMS);
  // Without a count the very next Blt fails, although its arguments are valid.
  dd.Options().failures.Fail("Blt");
  EXPECT_EQ(primary->Blt({20, 10, 70, 50}, surface.get(), {0, 0, 50, 40}, DDBLT_WAIT),
            DDERR_GENERIC);
}

}  // namespace
