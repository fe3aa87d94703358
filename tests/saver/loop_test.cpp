// The frame loop: counters, transforms, the sweep, and how the loop ends.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dx7/fault.h"
#include "headless_fixture.h"
#include "runtime/random.h"
#include "support/saver_session.h"

namespace {

using support::SaverSession;

// Gives the world matrix the loop should hold for an angle: a turn about z followed by one about
// y. The product goes through the same DirectX7 helpers and in this order, z times y, because Same
// compares bits and a product worked out another way could differ in the last place.
dx7::D3DMATRIX Rotation(float theta) {
  dx7::DirectX7 dx;
  dx7::D3DMATRIX y, z;
  dx.RotateYMatrix(y, theta);
  dx.RotateZMatrix(z, theta);
  dx.MatrixMultiply(z, z, y);
  return z;
}

// Compares the bytes of all sixteen elements, so a difference in the last bit counts, and so does
// 0 against -0.
bool Same(const dx7::D3DMATRIX& a, const dx7::D3DMATRIX& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// TurnWorld runs after DrawFrame, so the rotation set in pass n first shows in frame n + 1. Frame
// 1 is drawn with the identity, frame 2 with the turn by 1/60.
TEST(RenderLoop, FirstPassesDrawWithThePreviousRotation) {
  SaverSession s(64, 48);
  s.SetUpOnly();
  saver::Velmora_S& f = *s.form;
  int checked = 0;
  // The pass's stages in RenderPass's order, with a look at the world the device holds as the
  // frame is drawn.
  for (int pass = 1; pass <= 2; ++pass) {
    f.BuildFrame();
    // Held as a copy, because TurnWorld changes the device's world transform before the comparison
    // below.
    const dx7::D3DMATRIX drawnWith = f.Scene().Device->GetTransform(dx7::D3DTRANSFORMSTATE_WORLD);
    f.DrawFrame();
    f.TurnWorld();
    f.PresentFrame();
    vbt::DoEvents();
    f.StepSweep();
    const auto& dev = *f.Scene().Device;
    if (f.Scene().FrameNo == 1) {
      dx7::D3DMATRIX id;
      // Only the diagonal is set, so the comparison needs the other twelve elements to start at
      // zero.
      id._11 = id._22 = id._33 = id._44 = 1;
      EXPECT_TRUE(Same(drawnWith, id));
      EXPECT_EQ(static_cast<float>(1.0 / 60.0), 0.016666668f);
      EXPECT_TRUE(Same(f.Scene().matRotZ, Rotation(0.016666668f)));
      EXPECT_TRUE(Same(dev.GetTransform(dx7::D3DTRANSFORMSTATE_WORLD), f.Scene().matRotZ));
      // One step on from 0.1. The single 0.0005 widens to 0.00050000002374873, and the sum is kept
      // as a double; rounding it to a single would lose these digits. The frequency takes the same
      // step but is stored as a single.
      EXPECT_EQ(f.Scene().WaveHeight.value(), 0.10050000002374873);
      EXPECT_EQ(f.Scene().WaveHeight.kind(), vb::Number::Kind::kDouble);
      EXPECT_EQ(f.Scene().WaveFreq.kind(), vb::Number::Kind::kSingle);
      EXPECT_EQ(static_cast<float>(f.Scene().WaveFreq.value()), 1.00049996f);
      // 21 by 21 cells of 6 records each.
      EXPECT_EQ(f.Scene().Mesh.VertexCount, 2646);
      ++checked;
    } else {
      EXPECT_TRUE(Same(drawnWith, Rotation(0.016666668f)));
      // The angle is the frame number over 60, divided as doubles and rounded once. Adding up
      // singles of 1/60 could end on other bits.
      EXPECT_TRUE(Same(f.Scene().matRotZ, Rotation(static_cast<float>(2.0 / 60.0))));
      ++checked;
    }
  }
  EXPECT_EQ(checked, 2);
}

// The height climbs from 0.1 by 0.0005 a pass and passes 0.8 at frame 1400 (1400 x 0.0005 = 0.7),
// then needs 1600 passes down to reach zero at frame 3000. The step changes sign only in the pass
// after a limit is crossed, so 1400 still shows a rising step and 1401 the first falling one.
TEST(RenderLoop, SweepTurnsAtItsLimits) {
  SaverSession s(32, 24);
  // One pass beyond the lower turn, so that the step is seen to rise again.
  s.stopAfter = 3001;
  double maxH = -1, minH = 1;
  s.onPassEnd = [&](saver::Velmora_S& f) {
    maxH = std::max(maxH, f.Scene().WaveHeight.value());
    minH = std::min(minH, f.Scene().WaveHeight.value());
    if (f.Scene().FrameNo == 1400) {
      EXPECT_GT(f.Scene().WaveStep, 0);
      EXPECT_NEAR(f.Scene().WaveHeight.value(), 0.80000003, 1e-8);
    }
    if (f.Scene().FrameNo == 1401) {
      EXPECT_LT(f.Scene().WaveStep, 0);
      EXPECT_NEAR(f.Scene().WaveHeight.value(), 0.7995000332, 1e-10);
      EXPECT_FLOAT_EQ(static_cast<float>(f.Scene().WaveFreq.value()), 1.6994493f);
    }
    if (f.Scene().FrameNo == 3000) {
      EXPECT_LT(f.Scene().WaveStep, 0);
    }
    if (f.Scene().FrameNo == 3001) {
      EXPECT_GT(f.Scene().WaveStep, 0);
    }
  };
  s.Run();
  EXPECT_EQ(s.form->Scene().FrameNo, 3001);
  EXPECT_NEAR(maxH, 0.80000003, 1e-8);
  // The widened single is slightly above 0.0005, and 200 more steps go down than went up. That
  // leaves the height about 5e-9 below zero at frame 3000, which is what makes the sweep turn
  // there.
  EXPECT_LT(minH, 0);
  EXPECT_GT(minH, -1e-8);
}

TEST(RenderLoop, StopFlagOnEntryDrawsNothing) {
  SaverSession s(64, 48);
  s.SetUpOnly();
  EXPECT_EQ(s.form->Scene().FrameNo, 0);
  // BuildFrame dimensions the vertex list, so an undimensioned list shows that not even the first
  // stage of a pass ran.
  EXPECT_FALSE(s.form->Scene().Mesh.VertexList.Dimensioned());
}

// The close event is queued while frame 5 is being copied and handled by the DoEvents that
// follows. StepSweep still comes after that, so the fifth pass must end normally, with its sweep
// step taken, before the loop sees the stop flag.
TEST(RenderLoop, UnloadDuringThePumpLetsThePassFinish) {
  SaverSession s(64, 48);
  s.stopAfter = 0;
  int ends = 0;
  s.onCopied = [&](saver::Velmora_S& f) {
    if (f.Scene().FrameNo == 5) s.h.Queue({headless::InputEvent::Kind::kClose, f.hWnd()});
  };
  s.onPassEnd = [&](saver::Velmora_S&) { ++ends; };
  s.Run();
  EXPECT_EQ(s.form->Scene().FrameNo, 5);
  EXPECT_EQ(ends, 5);
  EXPECT_TRUE(vb::IsTrue(s.form->Scene().StopFlag));
  EXPECT_FALSE(s.form->Loaded());
  // Added up step by step like the loop's own value: the comparison is exact, and 0.1 + 5 x step
  // could round differently.
  double h = 0.1;
  for (int i = 0; i < 5; ++i) h += static_cast<double>(0.0005f);
  EXPECT_EQ(s.form->Scene().WaveHeight.value(), h);
}

// Each operation is made to fail from the end of pass 40, so pass 41 is the one that breaks.
// SetTransform is the telling case: TurnWorld comes after the drawing but before PresentFrame, so
// a finished frame 41 must still not reach the screen.
TEST(RenderLoop, AFailingOperationStopsWithTheLastFrameOnScreen) {
  for (const char* op : {"DrawPrimitive", "Clear", "BeginScene", "SetTransform", "GetWindowRect"}) {
    // A new session for each operation, so that a failure set for one cannot carry over to the
    // next.
    SaverSession s(160, 120);
    vb::ScriptRnd({0.5f, 0.5f, 0.5f});
    s.stopAfter = 0;
    plat::Image atFour;
    s.onCopied = [&](saver::Velmora_S& f) {
      if (f.Scene().FrameNo == 40) atFour = s.h.Capture();
    };
    // The set-up makes its own calls first; count only the loop's.
    s.onPassEnd = [&](saver::Velmora_S& f) {
      if (f.Scene().FrameNo == 40) f.DXOptions().failures.Fail(op);
    };
    s.Run();
    // The counter goes up before the failing call, so it reads 41 while the screen still shows
    // frame 40. The window stays loaded.
    EXPECT_EQ(s.form->Scene().FrameNo, 41) << op;
    EXPECT_TRUE(s.form->Loaded()) << op;
    EXPECT_EQ(s.h.Capture().pixels, atFour.pixels) << op;
  }
}

// A saver window whose scene the test sets, loaded with its scene and without its frame loop.
class SettableSaver : public saver::Velmora_S {
 public:
  using saver::Velmora_S::MutableScene;
  // Loading returns once the scene stands, which lets the test change the frame number before it
  // calls RenderIt itself.
  void Form_Load() override { StartScene(); }
};

using RenderLoopLimits = HeadlessTest;

// The counter must raise the overflow error instead of wrapping to a negative number. It is raised
// first in the pass, so the old value stays and no mesh is built.
TEST_F(RenderLoopLimits, FrameCounterOverflowEndsTheLoop) {
  h.screen = {64, 48, 15, 15};
  SettableSaver s;
  vbt::Load(s);
  s.MutableScene().FrameNo = INT32_MAX;
  try {
    s.RenderIt();
    FAIL() << "the pass after the largest frame number must fail";
  } catch (const vb::Error& e) {
    EXPECT_EQ(e.Number(), vb::kOverflow);
  }
  EXPECT_EQ(s.Scene().FrameNo, INT32_MAX);
  EXPECT_FALSE(s.Scene().Mesh.VertexList.Dimensioned());
}

}  // namespace

namespace {

// A host may resize the window under the running loop: the scene is made again at the new size
// and carries on where it was, with the same light and sweep.
TEST(RenderLoop, ResizeDrawsTheWholeNewAreaAndKeepsTheScene) {
  SaverSession s(200, 150);
  vb::ScriptRnd({0.5f, 0.5f, 0.5f});
  s.stopAfter = 0;
  plat::Image shot;
  s.onCopied = [&](saver::Velmora_S&) { shot = s.h.Capture(); };
  s.onPassEnd = [&](saver::Velmora_S& f) {
    if (f.Scene().FrameNo == 3) {
      // Move takes twips, 15 to a pixel, so this asks for 120 by 90 pixels. It has to come before
      // ResizeScene, which makes the scene again from the window's new size.
      f.Move(0, 0, 120 * 15, 90 * 15);
      f.ResizeScene();
    }
    if (f.Scene().FrameNo == 6) vbt::Unload(f);
  };
  // Six steps from 0.1, with no restart at the resize. A sweep begun again at frame 3 would have
  // taken only three steps by frame 6.
  const float sweepAt6 = [] {
    double h = 0.1;
    for (int i = 0; i < 6; ++i) h += static_cast<double>(0.0005f);
    return static_cast<float>(h);
  }();
  s.Run();
  const saver::SceneState& scene = s.form->Scene();
  EXPECT_EQ(s.form->Scene().FrameNo, 6);
  EXPECT_EQ(scene.SurfDesc.dwWidth, 120u);
  EXPECT_EQ(scene.SurfDesc.dwHeight, 90u);
  EXPECT_EQ(scene.SrcRect, (plat::Rect{0, 0, 120, 90}));
  EXPECT_EQ(scene.Viewport.dwWidth, 120);
  EXPECT_EQ(scene.Viewport.dwHeight, 90);
  EXPECT_EQ(scene.ClearRect[0].x2, 120);
  EXPECT_EQ(scene.ClearRect[0].y2, 90);
  ASSERT_TRUE(scene.LightList.Dimensioned());
  EXPECT_EQ(scene.LightList.UBound(), 0) << "the light is set again, not added";
  EXPECT_TRUE(scene.Device->GetLightEnable(0));
  EXPECT_EQ(scene.Device->GetRenderState(dx7::D3DRENDERSTATE_FILLMODE), dx7::D3DFILL_WIREFRAME);
  EXPECT_TRUE(
      Same(scene.Device->GetTransform(dx7::D3DTRANSFORMSTATE_PROJECTION), s.form->Scene().matProj));
  EXPECT_EQ(static_cast<float>(s.form->Scene().WaveHeight.value()), sweepAt6);
  // The last frame drew into the smaller window: lit pixels spread over both halves of it.
  int left = 0, right = 0;
  for (int y = 0; y < 90; ++y) {
    for (int x = 0; x < 120; ++x) {
      if (shot.At(x, y) != 0) ++(x < 60 ? left : right);
    }
  }
  EXPECT_GT(left, 50);
  EXPECT_GT(right, 50);
}

}  // namespace

namespace {

// Two sessions in one process, their passes taken in turn, draw what each draws alone: no part
// of a scene (counters, sweep, device, light) is shared between two saver windows.
TEST(RenderLoop, TwoSessionsSideBySideDrawWhatEachDrawsAlone) {
  struct Setup {
    int32_t w, h;
    std::vector<float> light;
  };
  // Size and light both differ, so state leaking from one window to the other would show in the
  // pixels.
  const Setup setups[2] = {{160, 120, {0.5f, 0.5f, 0.5f}}, {96, 72, {0.1f, 0.9f, 0.3f}}};
  constexpr int kPasses = 25;
  struct Frame {
    std::vector<uint32_t> pixels;
    int32_t frameNo;
    double height;
  };
  auto take = [](SaverSession& s) {
    return Frame{s.h.Capture().pixels, s.form->Scene().FrameNo, s.form->Scene().WaveHeight.value()};
  };
  std::vector<Frame> alone[2];
  // The reference runs come first, and each session is destroyed before the next is made.
  for (int k = 0; k < 2; ++k) {
    vb::ScriptRnd(setups[k].light);
    SaverSession s(setups[k].w, setups[k].h);
    s.SetUpOnly();
    for (int i = 0; i < kPasses; ++i) {
      ASSERT_TRUE(s.Pass());
      alone[k].push_back(take(s));
    }
  }
  SaverSession a(setups[0].w, setups[0].h), b(setups[1].w, setups[1].h);
  // The scripted draws are shared by the whole process, and set-up uses them for the light. Each
  // script therefore goes in right before the set-up that is to use it.
  vb::ScriptRnd(setups[0].light);
  a.SetUpOnly();
  vb::ScriptRnd(setups[1].light);
  b.SetUpOnly();
  for (int i = 0; i < kPasses; ++i) {
    SCOPED_TRACE(i);
    for (int k = 0; k < 2; ++k) {
      SaverSession& s = k == 0 ? a : b;
      ASSERT_TRUE(s.Pass());
      const Frame f = take(s);
      EXPECT_EQ(f.frameNo, alone[k][static_cast<size_t>(i)].frameNo) << k;
      EXPECT_EQ(f.height, alone[k][static_cast<size_t>(i)].height) << k;
      EXPECT_TRUE(f.pixels == alone[k][static_cast<size_t>(i)].pixels) << "session " << k;
    }
  }
  // One light in each list: setting up the second window did not append to the first one's.
  EXPECT_EQ(a.form->Scene().LightList.UBound(), 0);
  EXPECT_EQ(b.form->Scene().LightList.UBound(), 0);
}

}  // namespace
