// The scene set-up: surfaces, device, transforms and the light, and their failure paths.
#include "saver/scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "dx7/fault.h"
#include "headless_fixture.h"
#include "runtime/random.h"
#include "saver/saver_window.h"

namespace {

using namespace Velmora_B1;
using saver::LightEntry;

// The saver window without its load handler, so each set-up step can be run on its own; its
// scene open to the test.
class BareSaver : public saver::Velmora_S {
 public:
  explicit BareSaver(saver::StartUp start = {}) : saver::Velmora_S(std::move(start)) {}
  using saver::Velmora_S::MutableScene;
  // Does nothing, so loading gives a window with no DirectDraw objects and the test chooses when
  // each step runs or fails.
  void Form_Load() override {}
};

// Scripts three draws of 0.5, which give the light colour (10, 100, 10), and clears the script
// afterwards, since it belongs to the process and would otherwise reach later tests.
class SceneTest : public HeadlessTest {
 protected:
  SceneTest() { vb::ScriptRnd({0.5f, 0.5f, 0.5f}); }
  ~SceneTest() override { vb::ScriptRnd({}); }
  // A window at the given screen rectangle, in pixels.
  void Place(BareSaver& s, plat::Rect r) {
    // Loaded first, then moved. Move wants left, top, width and height in twips, 15 to a pixel, so
    // the right and bottom edges are turned into a size.
    vbt::Load(s);
    s.Move(static_cast<float>(r.left) * 15, static_cast<float>(r.top) * 15,
           static_cast<float>(r.right - r.left) * 15, static_cast<float>(r.bottom - r.top) * 15);
  }
};

// The second window starts off screen at -8, so its width is 1032 + 8 = 1040 and its height 776 +
// 8 = 784. Only WindowRect keeps the screen position; the surface, source rectangle, viewport and
// clear rectangle all count from 0.
TEST_F(SceneTest, SizesAndRectanglesFollowTheWindow) {
  struct Case {
    plat::Rect window;
    int32_t w, h;
  } cases[] = {{{0, 0, 1024, 768}, 1024, 768}, {{-8, -8, 1032, 776}, 1040, 784}};
  for (const Case& c : cases) {
    // Set again for each case, because every set-up takes three draws for its light.
    vb::ScriptRnd({0.5f, 0.5f, 0.5f});
    BareSaver s;
    Place(s, c.window);
    // The order matters: Direct3DInit builds on what DirectDrawInit made and throws when that is
    // missing.
    s.DirectDrawInit();
    s.Direct3DInit();
    EXPECT_EQ(s.Scene().SurfDesc.dwFlags, 7u);
    EXPECT_EQ(s.Scene().SurfDesc.ddsCaps.dwCaps, 8256u);
    EXPECT_EQ(s.Scene().SurfDesc.dwWidth, static_cast<uint32_t>(c.w));
    EXPECT_EQ(s.Scene().SurfDesc.dwHeight, static_cast<uint32_t>(c.h));
    EXPECT_EQ(s.Scene().WindowRect, c.window);
    EXPECT_EQ(s.Scene().SrcRect, (plat::Rect{0, 0, c.w, c.h}));
    EXPECT_EQ(s.Scene().Viewport.dwX, 0);
    EXPECT_EQ(s.Scene().Viewport.dwY, 0);
    EXPECT_EQ(s.Scene().Viewport.dwWidth, c.w);
    EXPECT_EQ(s.Scene().Viewport.dwHeight, c.h);
    EXPECT_EQ(s.Scene().Viewport.dvMinZ, 0.0f);
    EXPECT_EQ(s.Scene().Viewport.dvMaxZ, 1.0f);
    EXPECT_EQ(s.Scene().ClearRect[0].x1, 0);
    EXPECT_EQ(s.Scene().ClearRect[0].y1, 0);
    EXPECT_EQ(s.Scene().ClearRect[0].x2, c.w);
    EXPECT_EQ(s.Scene().ClearRect[0].y2, c.h);
  }
}

// Checks both copies of the set-up: what the scene state records and what the device was actually
// given. Drawing uses the device's copy, so a right value in the scene alone would not be enough.
TEST_F(SceneTest, DeviceHoldsStatesMaterialTransformsAndTheSun) {
  BareSaver s;
  Place(s, {0, 0, 320, 240});
  s.DirectDrawInit();
  s.Direct3DInit();
  ASSERT_TRUE(s.Scene().Device);
  EXPECT_EQ(s.Scene().Device->GetRenderState(dx7::D3DRENDERSTATE_CULLMODE), dx7::D3DCULL_NONE);
  EXPECT_EQ(s.Scene().Device->GetRenderState(dx7::D3DRENDERSTATE_FILLMODE), dx7::D3DFILL_WIREFRAME);
  EXPECT_EQ(s.Scene().Device->GetRenderState(dx7::D3DRENDERSTATE_SHADEMODE), dx7::D3DSHADE_FLAT);
  EXPECT_EQ(s.Scene().Device->GetRenderState(dx7::D3DRENDERSTATE_LIGHTING), 1);
  const dx7::D3DMATERIAL7& m = s.Scene().Device->GetMaterial();
  EXPECT_EQ(m.ambient.r, 1.0f);
  EXPECT_EQ(m.ambient.g, 1.0f);
  EXPECT_EQ(m.ambient.b, 1.0f);
  EXPECT_EQ(m.ambient.a, 0.0f);
  EXPECT_EQ(m.diffuse.r + m.specular.g + m.emissive.b + m.power, 0.0f);
  // Identity world; view from (0, 0, -5); no aspect ratio in the projection.
  EXPECT_EQ(std::memcmp(&s.Scene().Device->GetTransform(1), &s.Scene().matWorld, 64), 0);
  EXPECT_EQ(s.Scene().matWorld._11 * s.Scene().matWorld._22 * s.Scene().matWorld._33 *
                s.Scene().matWorld._44,
            1.0f);
  // A camera at z = -5 moves the world by +5, so the origin ends up 5 in front of it.
  EXPECT_EQ(s.Scene().matView._43, 5.0f);
  EXPECT_EQ(s.Scene().matView._11, 1.0f);
  EXPECT_EQ(s.Scene().matView._33, 1.0f);
  // The field of view arrives as the single 1.57000005, not as pi/2.
  const float fov = 1.57000005f;
  // The cotangent of half the angle, worked out in double and then rounded. With 1.57000005 it is
  // about 1.0008; an angle of pi/2 would give 1, which the next check rules out.
  EXPECT_EQ(s.Scene().matProj._11, static_cast<float>(std::cos(fov / 2.0) / std::sin(fov / 2.0)));
  EXPECT_NE(s.Scene().matProj._11, 1.0f);
  EXPECT_EQ(s.Scene().matProj._22, s.Scene().matProj._11);
  // Near plane 1 and far plane 1000 give 1000 / (1000 - 1). Together with _43 this maps depth 1 to
  // (1000 - 1000) / 999 = 0 and depth 1000 to 1, after the division by w, which _34 sets to the
  // depth itself.
  EXPECT_EQ(s.Scene().matProj._33, static_cast<float>(1000.0 / 999.0));
  EXPECT_EQ(s.Scene().matProj._34, 1.0f);
  EXPECT_EQ(s.Scene().matProj._43, static_cast<float>(-1000.0 / 999.0));
  EXPECT_EQ(s.Scene().matProj._44, 0.0f);

  ASSERT_EQ(s.Scene().LightList.UBound(), 0);
  EXPECT_EQ(s.Scene().LightList(0).name, "Sun");
  const dx7::D3DLIGHT7& l = s.Scene().LightList(0).light;
  EXPECT_EQ(l.dltType, dx7::D3DLIGHT_POINT);
  // One colour serves all three parts of the light. The scripted draws of 0.5 give 10, 100 and 10;
  // alpha is a constant 10.
  for (const dx7::D3DCOLORVALUE& c : {l.dcvAmbient, l.dcvDiffuse, l.dcvSpecular}) {
    EXPECT_EQ(c.r, 10);
    EXPECT_EQ(c.g, 100);
    EXPECT_EQ(c.b, 10);
    EXPECT_EQ(c.a, 10);
  }
  EXPECT_EQ(l.dvPosition.x, 10);
  EXPECT_EQ(l.dvPosition.z, 5);
  EXPECT_EQ(l.dvAttenuation1, 1);
  EXPECT_EQ(l.dvRange, 1000);
  ASSERT_NE(s.Scene().Device->GetLight(0), nullptr);
  // The device's light must equal the list entry byte for byte, so the entry was complete when it
  // was handed over.
  EXPECT_EQ(std::memcmp(s.Scene().Device->GetLight(0), &l, sizeof l), 0);
  EXPECT_TRUE(s.Scene().Device->GetLightEnable(0));
}

// The expected colours are the whole parts of 20, 200 and 20 times the three draws. Cutting off,
// not rounding, decides the fourth case: the single 0.9 lies just below 0.9, so 200 times it is
// 179.999995 and green is 179. Draws that differ from each other also show a swapped order.
TEST_F(SceneTest, LightColourComesFromThreeDrawsInOrder) {
  // The largest single below 1, the highest draw possible: it must give 19 and 199, never 20 or
  // 200.
  const float below1 = std::nextafter(1.0f, 0.0f);
  struct Case {
    float u1, u2, u3, r, g, b;
  } cases[] = {{0, 0, 0, 0, 0, 0},
               {0.5f, 0.5f, 0.5f, 10, 100, 10},
               {below1, below1, below1, 19, 199, 19},
               {0.1f, 0.9f, 0.3f, 2, 179, 6},
               {0.75f, 0.75f, 0.75f, 15, 150, 15}};
  for (const Case& c : cases) {
    vb::ScriptRnd({c.u1, c.u2, c.u3});
    BareSaver s;
    Place(s, {0, 0, 64, 48});
    s.DirectDrawInit();
    s.Direct3DInit();
    const dx7::D3DCOLORVALUE& col = s.Scene().LightList(0).light.dcvDiffuse;
    EXPECT_EQ(col.r, c.r);
    EXPECT_EQ(col.g, c.g);
    EXPECT_EQ(col.b, c.b);
    EXPECT_EQ(col.a, 10);
  }
}

// A seed on the window's start-up gives every scene the light of a start at that second,
// whatever was drawn before it; the same scene set up twice without one draws on.
TEST_F(SceneTest, ASeedOnTheStartUpPicksTheLightOfThatSecond) {
  // Takes away the fixture's script, so that the draws come from the generator that the seed acts
  // on.
  vb::ScriptRnd({});
  auto light = [&](std::optional<int32_t> seed) {
    saver::StartUp start;
    start.seed = seed;
    BareSaver s(std::move(start));
    Place(s, {0, 0, 64, 48});
    s.DirectDrawInit();
    s.Direct3DInit();
    const dx7::D3DCOLORVALUE& c = s.Scene().LightList(0).light.dcvDiffuse;
    return std::array<float, 3>{c.r, c.g, c.b};
  };
  const std::array<float, 3> at7 = light(7);
  // Moves the generator on, so that an equal light afterwards can only come from the seed.
  for (int i = 0; i < 100; ++i) vb::Rnd();
  EXPECT_EQ(light(7), at7);
  EXPECT_EQ(light(7), at7) << "a scene started afresh (velmora-xss on SIGUSR1)";
  std::vector<std::array<float, 3>> seen;
  // Includes both ends of a day, second 0 and second 86399. Each light is compared with that of
  // second 7, not with the others.
  for (int32_t second : {0, 1, 8, 43200, 86399}) seen.push_back(light(second));
  EXPECT_EQ(std::count(seen.begin(), seen.end(), at7), 0) << "other seconds, other lights";
}

// MakeLight takes its arguments in another order than the light's fields lie in (ambient before
// diffuse, phi before theta, the range last): each argument must land in its own field and in
// no other, through MakeColorValue (alpha first) and MakeVector.
TEST_F(SceneTest, EveryMakeLightArgumentLandsInItsOwnField) {
  using L = dx7::D3DLIGHT7;
  // Pairs a name for messages with a reader of one field. The readers capture nothing, so they
  // convert to plain function pointers.
  struct Row {
    const char* what;
    float (*field)(const L&);
  };
  // Row k must read the field that argument k feeds, so the rows follow the argument order of the
  // MakeLight call below and not the layout of the light. A new row or a changed order has to be
  // matched there.
  const Row rows[] = {
      {"type", [](const L& l) { return static_cast<float>(l.dltType); }},
      {"ambient alpha", [](const L& l) { return l.dcvAmbient.a; }},
      {"ambient red", [](const L& l) { return l.dcvAmbient.r; }},
      {"ambient green", [](const L& l) { return l.dcvAmbient.g; }},
      {"ambient blue", [](const L& l) { return l.dcvAmbient.b; }},
      {"diffuse alpha", [](const L& l) { return l.dcvDiffuse.a; }},
      {"diffuse red", [](const L& l) { return l.dcvDiffuse.r; }},
      {"diffuse green", [](const L& l) { return l.dcvDiffuse.g; }},
      {"diffuse blue", [](const L& l) { return l.dcvDiffuse.b; }},
      {"specular alpha", [](const L& l) { return l.dcvSpecular.a; }},
      {"specular red", [](const L& l) { return l.dcvSpecular.r; }},
      {"specular green", [](const L& l) { return l.dcvSpecular.g; }},
      {"specular blue", [](const L& l) { return l.dcvSpecular.b; }},
      {"position x", [](const L& l) { return l.dvPosition.x; }},
      {"position y", [](const L& l) { return l.dvPosition.y; }},
      {"position z", [](const L& l) { return l.dvPosition.z; }},
      {"direction x", [](const L& l) { return l.dvDirection.x; }},
      {"direction y", [](const L& l) { return l.dvDirection.y; }},
      {"direction z", [](const L& l) { return l.dvDirection.z; }},
      {"attenuation 0", [](const L& l) { return l.dvAttenuation0; }},
      {"attenuation 1", [](const L& l) { return l.dvAttenuation1; }},
      {"attenuation 2", [](const L& l) { return l.dvAttenuation2; }},
      {"falloff", [](const L& l) { return l.dvFalloff; }},
      {"phi", [](const L& l) { return l.dvPhi; }},
      {"theta", [](const L& l) { return l.dvTheta; }},
      {"range", [](const L& l) { return l.dvRange; }},
  };
  for (size_t k = 0; k < std::size(rows); ++k) {
    // A single 7 among zeros: wherever it turns up in the light is where argument k went. 7 also
    // survives the cast to an integer for the type.
    float in[std::size(rows)] = {};
    in[k] = 7;
    const L l = MakeLight(static_cast<int32_t>(in[0]), MakeColorValue(in[1], in[2], in[3], in[4]),
                          MakeColorValue(in[5], in[6], in[7], in[8]),
                          MakeColorValue(in[9], in[10], in[11], in[12]),
                          MakeVector(in[13], in[14], in[15]), MakeVector(in[16], in[17], in[18]),
                          in[19], in[20], in[21], in[22], in[23], in[24], in[25]);
    EXPECT_EQ(rows[k].field(l), 7) << rows[k].what;
    // Reads the light as 26 four-byte words, one for each row. Exactly one may be non-zero, which
    // catches an argument copied into a second field as well as into its own.
    uint32_t words[sizeof(L) / 4];
    std::memcpy(words, &l, sizeof l);
    EXPECT_EQ(std::count_if(std::begin(words), std::end(words), [](uint32_t w) { return w != 0; }),
              1)
        << rows[k].what << " also set another field";
  }
}

// A light's place in the list is also its number on the device, so the second one must appear at 1
// in both. The range of 55 tells it apart from the sun, whose 1000 must survive the list's growth.
TEST_F(SceneTest, AddLightAppendsAndSetsTheDeviceLight) {
  BareSaver s;
  Place(s, {0, 0, 64, 48});
  s.DirectDrawInit();
  s.Direct3DInit();
  dx7::D3DLIGHT7 second = s.Scene().LightList(0).light;
  second.dvRange = 55;
  AddLight(s.MutableScene(), second, "Moon", vb::kTrue);
  ASSERT_EQ(s.Scene().LightList.UBound(), 1);
  EXPECT_EQ(s.Scene().LightList(0).name, "Sun");
  EXPECT_EQ(s.Scene().LightList(0).light.dvRange, 1000);
  EXPECT_EQ(s.Scene().LightList(1).name, "Moon");
  ASSERT_NE(s.Scene().Device->GetLight(1), nullptr);
  EXPECT_EQ(s.Scene().Device->GetLight(1)->dvRange, 55);
  EXPECT_TRUE(s.Scene().Device->GetLightEnable(1));
}

// A bare scene state has no device and no list yet. The entry is stored all the same, and the
// first one gets index 0.
TEST_F(SceneTest, AddLightWithoutADeviceStillStoresTheEntry) {
  saver::SceneState scene;
  AddLight(scene, MakeLight(1, {}, {}, {}, {}, {}, 0, 1, 0, 0, 0, 0, 1000), "Sun", vb::kTrue);
  ASSERT_EQ(scene.LightList.UBound(), 0);
  EXPECT_EQ(scene.LightList(0).name, "Sun");
}

// The failure is set before the first step, so DirectDrawInit throws at once. Direct3DInit must
// then throw too and not leave some of the objects made.
TEST_F(SceneTest, NoDirectDrawMeansNoFurtherObjects) {
  BareSaver s;
  s.DXOptions().failures.Fail("DirectDrawCreate");
  Place(s, {0, 0, 64, 48});
  EXPECT_THROW(s.DirectDrawInit(), vb::Error);
  EXPECT_THROW(s.Direct3DInit(), vb::Error);
  EXPECT_FALSE(s.Scene().DDraw || s.Scene().Primary || s.Scene().BackBuffer || s.Scene().Clipper ||
               s.Scene().D3D || s.Scene().Device);
}

// Set-up does not undo itself. The clipper comes after the two surfaces, so the objects made
// before it and the source rectangle stay in the scene when it fails.
TEST_F(SceneTest, AFailingStepLeavesWhatEarlierStepsSet) {
  BareSaver s;
  s.DXOptions().failures.Fail("CreateClipper");
  Place(s, {0, 0, 64, 48});
  EXPECT_THROW(s.DirectDrawInit(), vb::Error);
  EXPECT_TRUE(s.Scene().DDraw && s.Scene().Primary && s.Scene().BackBuffer);
  EXPECT_FALSE(s.Scene().Clipper);
  EXPECT_EQ(s.Scene().SrcRect, (plat::Rect{0, 0, 64, 48}));
}

}  // namespace
