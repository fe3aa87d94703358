// What the saver shows, checked by properties of the picture, and the change-tracked copy
// checked against a plain full clear and copy.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "dx7/target.h"
#include "runtime/random.h"
#include "saver/scene.h"
#include "saver/wave_mesh.h"
#include "support/saver_session.h"

namespace {

using support::SaverSession;

struct V3 {
  double x, y, z;
};

// The world rotation, independently: turn about z, then about y, by theta.
V3 Rotate(V3 p, float theta) {
  const double c = std::cos(theta), s = std::sin(theta);
  const V3 a{p.x * c - p.y * s, p.x * s + p.y * c, p.z};
  return {a.x * c + a.z * s, a.y, -a.x * s + a.z * c};
}

struct Expected {
  double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
  std::vector<uint32_t> colours;
  bool allInFront = true;
};

// The projected extent of the mesh and the lit colour of each triangle's first vertex, for a
// light of colour (r, g, b) at (10, 0, 5) and the camera at (0, 0, -5).
Expected Expect(int32_t frame, double freq, double height, float theta, int w, int h, V3 light) {
  saver::WaveMesh m;
  saver::BuildWaveMesh(m, 1.0f, frame, freq, height);
  Expected e;
  for (int i = 0; i < static_cast<int>(m.VertexCount); ++i) {
    const auto& v = m.VertexList(i);
    V3 p = Rotate({v.x, v.y, v.z}, theta);
    p.z += 5;
    if (p.z < 1) e.allInFront = false;
    const double w2 = 1.0 / std::tan(1.57000005f / 2.0);
    const double sx = (1 + p.x * w2 / p.z) * w / 2, sy = (1 - p.y * w2 / p.z) * h / 2;
    e.minX = std::min(e.minX, sx), e.maxX = std::max(e.maxX, sx);
    e.minY = std::min(e.minY, sy), e.maxY = std::max(e.maxY, sy);
    if (i % 3 == 0) {
      const double d = std::sqrt((10 - p.x) * (10 - p.x) + p.y * p.y + (10 - p.z) * (10 - p.z));
      auto ch = [&](double c) {
        return static_cast<uint32_t>(std::lround(std::clamp(c / d, 0.0, 1.0) * 255));
      };
      e.colours.push_back(ch(light.x) << 16 | ch(light.y) << 8 | ch(light.z));
    }
  }
  return e;
}

bool Near(uint32_t a, uint32_t b) {
  for (int s = 0; s < 24; s += 8) {
    if (std::abs(static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF)) > 1)
      return false;
  }
  return true;
}

TEST(SaverPicture, WireLiesInsideTheMeshAndHasTheLitColour) {
  constexpr int W = 640, H = 480;
  SaverSession s(W, H);
  vb::ScriptRnd({0.5f, 0.5f, 0.5f});  // light colour (10, 100, 10)
  s.stopAfter = 90;
  int checkedFrames = 0;
  plat::Image previous;
  s.onCopied = [&](saver::Velmora_S& f) {
    const plat::Image shot = s.h.Capture();
    if (!previous.pixels.empty()) {
      EXPECT_NE(shot.pixels, previous.pixels) << "frame " << f.Scene().FrameNo;
    }
    previous = shot;
    if (f.Scene().FrameNo % 15 != 1 && f.Scene().FrameNo != 90) return;
    // Drawn with the rotation of the previous pass, the sweep values of n - 1 updates.
    double height = 0.1, freq = 1;
    for (int i = 1; i < f.Scene().FrameNo; ++i) {
      height += static_cast<double>(0.0005f);
      freq = static_cast<float>(freq + static_cast<double>(0.0005f));
    }
    const float theta =
        f.Scene().FrameNo == 1 ? 0.0f : static_cast<float>((f.Scene().FrameNo - 1) / 60.0);
    const Expected e = Expect(f.Scene().FrameNo, freq, height, theta, W, H, {10, 100, 10});
    if (!e.allInFront) return;
    ++checkedFrames;
    int lit = 0, outside = 0, wrongColour = 0;
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        const uint32_t p = shot.At(x, y);
        if (p == 0) continue;
        ++lit;
        if (x < e.minX - 1.5 || x > e.maxX + 1.5 || y < e.minY - 1.5 || y > e.maxY + 1.5) ++outside;
        bool ok = false;
        for (uint32_t c : e.colours) ok = ok || Near(p, c);
        if (!ok) ++wrongColour;
      }
    }
    EXPECT_GT(lit, 500) << "frame " << f.Scene().FrameNo;
    EXPECT_EQ(outside, 0) << "frame " << f.Scene().FrameNo;
    EXPECT_EQ(wrongColour, 0) << "frame " << f.Scene().FrameNo;
  };
  s.Run();
  EXPECT_GE(checkedFrames, 4);
}

uint64_t Hash(const plat::Image& img) {
  uint64_t h = 1469598103934665603ull;
  for (uint32_t p : img.pixels) h = (h ^ p) * 1099511628211ull;
  return h;
}

std::vector<uint64_t> Frames(bool tracking, int passes, bool sharing = true, int32_t w = 320,
                             int32_t h = 200, int* inPlace = nullptr) {
  SaverSession s(w, h);
  s.form->DXOptions().changeTracking = tracking;
  s.form->DXOptions().segmentSharing = sharing;
  vb::ScriptRnd({0.3f, 0.6f, 0.9f});
  s.stopAfter = passes;
  std::vector<uint64_t> hashes;
  s.onCopied = [&](saver::Velmora_S&) {
    hashes.push_back(Hash(s.h.Capture()));
    if (inPlace) *inPlace += s.form->Scene().BackBuffer->PresentsInPlace();
  };
  s.Run();
  return hashes;
}

TEST(SaverPicture, TrackedCopyAndSharedSegmentsMatchThePlainWayPixelForPixel) {
  // Long enough for the mesh to sweep close to the camera and past the near plane.
  const auto tracked = Frames(true, 400);
  const auto full =
      Frames(false, 400, false);  // every segment drawn, every pixel cleared and copied
  ASSERT_EQ(tracked.size(), 400u);
  EXPECT_EQ(tracked, full);
  EXPECT_EQ(Frames(false, 400, true), full) << "drawing shared segments once changes nothing";
}

TEST(SaverPicture, PresentedInPlaceMatchesThePlainWayOverAWholeSweepAtTwoSizes) {
  // The wave's height rises from 0.1 to 0.8 and falls to 0 and back in 3200 passes.
  constexpr int kSweep = 3200;
  for (auto [w, h] : {std::pair{320, 200}, std::pair{640, 360}}) {
    int inPlace = 0;
    const auto fast = Frames(true, kSweep, true, w, h, &inPlace);
    const auto plain = Frames(false, kSweep, false, w, h);
    ASSERT_EQ(fast.size(), static_cast<size_t>(kSweep));
    EXPECT_EQ(fast, plain) << w << "x" << h;
    EXPECT_EQ(inPlace, kSweep) << "every copy presented in place at " << w << "x" << h;
  }
}

}  // namespace
