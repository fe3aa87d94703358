// The settings dialog on the headless platform: layout, background, controls, and the numbers
// of its animation.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <tuple>
#include <vector>

#include "headless_fixture.h"
#include "platform/toolkit/message_box.h"
#include "resources/resources.h"
#include "support/dialog_recorder.h"

namespace {

using settings::Velmora_P;
using support::FrameRecord;
// The real dialog, its frames recorded as they are shown.
using Dialog = support::RecordedDialog;
using Kind = headless::InputEvent::Kind;

class SettingsTest : public HeadlessTest {
 protected:
  SettingsTest() { h.screen = {1024, 768, 15, 15}; }
  // Shows the dialog; `each` sees every frame and may stop the animation by returning false.
  // Returns whether the program was ended (by OK or the close box).
  bool Show(Dialog& d, const std::function<bool(Velmora_P&, const FrameRecord&)>& each) {
    d.onFrame = [&](const FrameRecord& r) {
      frames.push_back(r);
      if (!each(d, r)) d.CloseFlag = vb::kTrue;
    };
    try {
      vbt::ShowModal(d);
    } catch (const plat::ProgramEnded&) {
      return true;
    }
    return false;
  }
  headless::HeadlessWindow* Window() const {
    return h.OurWindows().empty() ? nullptr : h.OurWindows().back();
  }
  // The dialog's outer rectangle on the screen and its client area, as the first frame shows.
  std::pair<plat::Rect, plat::Rect> Layout(Dialog& d) {
    plat::Rect outer, client;
    Show(d, [&](Velmora_P& p, const FrameRecord&) {
      outer = p.Native()->ScreenRect();
      client = {0, 0, p.Native()->Client().width, p.Native()->Client().height};
      return false;
    });
    return {outer, client};
  }
  std::vector<FrameRecord> frames;
};

TEST_F(SettingsTest, FixedDialogOfItsSizeCentredOnTheScreen) {
  Dialog d;
  const auto [outer, client] = Layout(d);
  EXPECT_EQ(client, (plat::Rect{0, 0, 385, 301}));
  EXPECT_EQ(outer.right - outer.left, 391);
  EXPECT_EQ(outer.bottom - outer.top, 326);
  EXPECT_EQ(outer.left, (1024 - 391) / 2);
  EXPECT_EQ(outer.top, (768 - 326) / 2);
  const auto& design = Window()->Design();
  EXPECT_EQ(design.caption, "Velmora Setting");
  EXPECT_TRUE(design.onePerSession) << "the dialog is one a session";
  EXPECT_FALSE(design.takesOverInput);
  EXPECT_EQ(design.borderStyle, 1);
  EXPECT_FALSE(design.showInTaskbar);
  ASSERT_EQ(design.icons.size(), 1u);
  EXPECT_EQ(design.icons[0]->width, 32);
}

TEST_F(SettingsTest, OtherScreenSettingsKeepTheFrameAroundThePanel) {
  h.screen = {1600, 1200, 12, 12};
  Dialog d;
  const auto [outer, client] = Layout(d);
  const plat::Rect pic = d.Pic_C.Bounds();
  EXPECT_EQ(pic.right - pic.left, 481);  // 5775 twips at 12 twips per pixel
  EXPECT_EQ(client.right, pic.right - pic.left);
  EXPECT_EQ(client.bottom, pic.bottom - pic.top);
  EXPECT_EQ(outer.right - outer.left, client.right + 6);
  EXPECT_EQ(outer.bottom - outer.top, client.bottom + 25);
}

TEST_F(SettingsTest, BackgroundIsTiledAndShowsThroughTheLabels) {
  Dialog d;
  plat::Image shot;
  Show(d, [&](Velmora_P& p, const FrameRecord&) {
    shot = p.Native()->Client();
    return false;
  });
  const plat::Image& tile = resources::BackgroundTile();
  const plat::Rect c = d.Pic_C.ClientBounds();
  auto tileAt = [&](int32_t x, int32_t y) { return tile.At((x - c.left) % 394, (y - c.top) % 24); };
  // Above the panel, across both columns of tiles, and along the bottom.
  for (int32_t y = c.top; y < 14; ++y) {
    for (int32_t x = c.left; x < c.right; ++x)
      ASSERT_EQ(shot.At(x, y), tileAt(x, y)) << x << "," << y;
  }
  for (int32_t x = c.left; x < c.right; ++x)
    ASSERT_EQ(shot.At(x, c.bottom - 1), tileAt(x, c.bottom - 1)) << x;
  for (const vbt::Label* l : {&d.lbl, &d.lbl_URL}) {
    const plat::Rect r = l->Bounds();
    ASSERT_GT(r.right - r.left, 40);
    int tilePixels = 0, total = 0;
    for (int32_t y = r.top; y < r.bottom; ++y) {
      for (int32_t x = r.left; x < r.right; ++x, ++total)
        tilePixels += shot.At(x, y) == tileAt(x, y);
    }
    EXPECT_GT(tilePixels, total / 3) << l->Caption;
    EXPECT_LT(tilePixels, total) << "the caption was drawn: " << l->Caption;
  }
  EXPECT_NE(d.lbl.Caption.find("Ver.1.1.0"), std::string::npos);
}

TEST_F(SettingsTest, FirstFramesFollowTheArithmetic) {
  Dialog d;
  std::vector<settings::GridPoint> initial;
  Show(d, [&](Velmora_P& p, const FrameRecord& r) {
    if (r.frame == 0) {
      for (int b = 1; b <= 20; ++b) {
        EXPECT_EQ(p.SrcGrid(2, b).x, -80);  // 80 sin(-8) = -79.15, floored
        EXPECT_EQ(p.SrcGrid(11, b).x, 67);  // 80 sin(1) = 67.32
        EXPECT_EQ(p.SrcGrid(10, b).x, 0);
        EXPECT_EQ(p.SrcGrid(1, b).y, -135);
        EXPECT_EQ(p.SrcGrid(20, b).y, 150);
      }
      EXPECT_EQ(p.CenterX, 178);
      EXPECT_EQ(p.CenterY, 116);
    }
    return r.frame < 1;
  });
  ASSERT_EQ(frames.size(), 2u);
  const FrameRecord& f0 = frames[0];
  EXPECT_EQ(f0.wavePhase, 0);
  EXPECT_EQ(f0.angleX, 0);
  EXPECT_EQ(f0.angleZ, 1);
  EXPECT_EQ(f0.angleY, 1);
  EXPECT_EQ(f0.colors[0], 255 + 256 * 242);
  EXPECT_EQ(f0.colors[9], 255 + 256 * 121);
  EXPECT_EQ(f0.colors[18], 255);
  const FrameRecord& f1 = frames[1];
  EXPECT_EQ(f1.wavePhase, 0.5);
  EXPECT_EQ(f1.angleX, 8 * std::sin(0.125));
  EXPECT_EQ(f1.angleZ, 1 + (std::sin(0.5) + 1));
  EXPECT_EQ(f1.angleY, 61);
  EXPECT_EQ(f1.gain, 511.9f);
  EXPECT_EQ(f1.colors[0], 255 + 256 * 53 + 65536 * 255);
  EXPECT_EQ(f1.colors[18], 255 + 256 * 255);
}

TEST_F(SettingsTest, FirstRotatedCornerWorkedByHand) {
  // Point (1, 1): x = floor(80 sin(-9)) = -33, y = z = -135, turned by 1 degree about z then y,
  // each step rounded: x2 = -31, y2 = -136, x3 = -29, z3 = -136.
  Dialog d;
  settings::GridPoint corner;
  Show(d, [&](Velmora_P& p, const FrameRecord&) {
    corner = p.RotGrid(1, 1);
    return false;
  });
  EXPECT_EQ(corner.x, -29);
  EXPECT_EQ(corner.y, -136);
  EXPECT_EQ(corner.z, -136);
}

TEST_F(SettingsTest, AnOddPanelSizeIsHalvedDownwards) {
  Dialog d;
  d.Display.Width = 357;
  int16_t center = 0;
  Show(d, [&](Velmora_P& p, const FrameRecord&) {
    center = p.CenterX;
    return false;
  });
  EXPECT_EQ(center, 178);
}

TEST_F(SettingsTest, GainSwingsInCyclesOf8960Frames) {
  h.logging = false;
  Dialog d;
  d.Display.Move(16, 16, 8, 8);  // the gain does not depend on the picture: keep it small
  std::vector<float> gains;
  Show(d, [&](Velmora_P&, const FrameRecord& r) {
    gains.push_back(r.gain);
    return r.frame < 8961;
  });
  ASSERT_GE(gains.size(), 8962u);
  // Frame k begins with the gain that k updates left: the 4480th drops below 64.
  EXPECT_GT(gains[4479], 64.0f);
  EXPECT_EQ(gains[4480], 64.0f);
  EXPECT_GT(gains[4481], 64.0f);
  EXPECT_LT(gains[8959], 512.0f);
  EXPECT_EQ(gains[8960], 512.0f);
  EXPECT_LT(gains[8961], 512.0f);
  for (float g : gains) ASSERT_TRUE(g >= 64 && g <= 512);
}

// Queues a click in the middle of r, handled in the pump at the top of the next frame.
void QueueClick(headless::Headless& h, plat::Rect r) {
  const int32_t x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
  h.Queue({Kind::kMouseMove, 0, x, y});
  h.Queue({Kind::kMouseDown, 0, x, y, 1});
  h.Queue({Kind::kMouseUp, 0, x, y, 1});
}

TEST_F(SettingsTest, OkEndsTheProgramWithoutAnotherFrame) {
  Dialog d;
  EXPECT_TRUE(Show(d, [&](Velmora_P& p, const FrameRecord& r) {
    if (r.frame == 2) QueueClick(h, p.Cmd_OK.Bounds());
    return r.frame < 100;
  }));
  EXPECT_TRUE(vb::IsTrue(d.CloseFlag));
  EXPECT_FALSE(d.Loaded());
  EXPECT_EQ(frames.size(), 3u);
  EXPECT_EQ(h.log.back(), "EndProgram");
}

TEST_F(SettingsTest, CloseBoxEndsItAsOkDoes) {
  // The close box, and the window destroyed by another client: either ends the program.
  for (Kind how : {Kind::kClose, Kind::kDestroyParent}) {
    h.log.clear();
    frames.clear();
    Dialog d;
    bool sent = false;
    h.onPump = [&](int64_t) {
      if (!sent && frames.size() == 3) h.Queue({how, d.hWnd()}), sent = true;
    };
    EXPECT_TRUE(Show(d, [](Velmora_P&, const FrameRecord& r) { return r.frame < 100; }));
    EXPECT_FALSE(d.Loaded());
    EXPECT_LT(frames.size(), 10u) << "the animation ran on";
    ASSERT_FALSE(h.log.empty());
    EXPECT_EQ(h.log.back(), "EndProgram");
    h.onPump = nullptr;
  }
}

TEST_F(SettingsTest, TheLinkOpensItsAddressAndTheAnimationGoesOn) {
  Dialog d;
  EXPECT_FALSE(Show(d, [&](Velmora_P& p, const FrameRecord& r) {
    if (r.frame == 2) QueueClick(h, p.lbl_URL.Bounds());
    return r.frame < 10;
  }));
  EXPECT_EQ(frames.size(), 11u);
  int opened = 0;
  for (const std::string& l : h.log) {
    opened += l == "ShellExecuteA(" + std::to_string(d.hWnd()) +
                       ", \"open\", \"https://velmora.example.org/\", \"\", \"\", 1)";
  }
  EXPECT_EQ(opened, 1);
}

TEST_F(SettingsTest, ALinkThatCannotBeOpenedIsReportedInABoxAndTheAnimationGoesOn) {
  struct Case {
    intptr_t result;
    const char* why;  // empty: opened, no box
  } cases[] = {{42, ""},
               {33, ""},
               {plat::SE_ERR_NOASSOC, "no program is set up to open web addresses"},
               {plat::SE_ERR_FNF, "the program that opens it was not found"},
               {32, "the shell failed (32)"},
               {0, "not enough memory or resources"}};
  for (const Case& c : cases) {
    h.shellResult = c.result;
    frames.clear();
    std::vector<std::string> shown;  // the box's text, line by line
    Dialog d;
    h.onPump = [&](int64_t) {
      for (headless::HeadlessWindow* w : h.OurWindows()) {
        auto* box = dynamic_cast<vbt::MessageForm*>(w->Events());
        if (!box || w->Design().caption != "Velmora" || !shown.empty()) continue;
        for (const auto& line : box->Lines()) shown.push_back(line->Caption);
        h.Queue({Kind::kKeyDown, w->Handle(), 0, 0, 13});
      }
    };
    EXPECT_FALSE(Show(d, [&](Velmora_P& p, const FrameRecord& r) {
      if (r.frame == 2) QueueClick(h, p.lbl_URL.Bounds());
      return r.frame < 10;
    })) << c.result;
    EXPECT_EQ(frames.size(), 11u) << c.result;
    std::string text;
    for (const std::string& line : shown) text += (text.empty() ? "" : " ") + line;
    EXPECT_EQ(text,
              *c.why ? std::string("Cannot open https://velmora.example.org/: ") + c.why + "." : "")
        << c.result;
    h.onPump = nullptr;
  }
}

TEST_F(SettingsTest, ButtonShowsItsPressedStateAndClicksOnlyOnReleaseInside) {
  Dialog d;
  const plat::Rect b = d.Cmd_OK.Bounds();
  bool pressedSeen = false;
  h.onPump = [&](int64_t p) {
    if (p == 2) h.Queue({Kind::kMouseDown, 0, b.left + 5, b.top + 5, 1});
    if (p == 3) pressedSeen = d.Cmd_OK.Pressed();
    if (p == 3) h.Queue({Kind::kMouseMove, 0, b.right + 30, b.top + 5});
    if (p == 4) h.Queue({Kind::kMouseUp, 0, b.right + 30, b.top + 5, 1});
  };
  EXPECT_FALSE(Show(d, [](Velmora_P&, const FrameRecord& r) { return r.frame < 6; }))
      << "OK was not clicked";
  EXPECT_TRUE(pressedSeen);
  EXPECT_FALSE(d.Cmd_OK.Pressed());
  EXPECT_EQ(frames.size(), 7u);
}

TEST_F(SettingsTest, OkHasTheFocusAndShowsTheDefaultFrameAndFocusRectangle) {
  Dialog d;
  plat::Image first;
  Show(d, [&](Velmora_P& p, const FrameRecord&) {
    first = p.Native()->Client();
    return false;
  });
  EXPECT_TRUE(d.Cmd_OK.Focused());
  const plat::Rect b = d.Cmd_OK.Bounds();
  // The black frame all round, the raised bevel inside it, and the dotted rectangle 4 pixels in:
  // every other pixel inverted from the button face.
  for (int32_t x = b.left; x < b.right; ++x) {
    EXPECT_EQ(first.At(x, b.top), 0x000000u) << x;
    EXPECT_EQ(first.At(x, b.bottom - 1), 0x000000u) << x;
  }
  EXPECT_EQ(first.At(b.left + 1, b.top + 1), 0xFFFFFFu);
  EXPECT_EQ(first.At(b.right - 2, b.bottom - 2), 0x000000u);
  // Along the top and bottom of the dotted rectangle: dots and face in turn. The caption may reach
  // into it where the font is tall (Wine's GDI, say), so its pixels are passed over.
  for (const int32_t y : {b.top + 4, b.bottom - 5}) {
    int dots = 0, face = 0, outOfStep = 0;
    for (int32_t x = b.left + 4; x < b.right - 4; ++x) {
      const uint32_t p = first.At(x, y);
      if (p == 0x000000u) continue;
      const bool dot = (x - b.left) % 2 == 0;
      dots += p == 0x3F3F3Fu;
      face += p == 0xC0C0C0u;
      outOfStep += p != (dot ? 0x3F3F3Fu : 0xC0C0C0u);
    }
    EXPECT_GT(dots, 10) << "row " << y - b.top;
    EXPECT_GT(face, 10) << "row " << y - b.top;
    EXPECT_EQ(outOfStep, 0) << "row " << y - b.top;
  }
}

// Keys on the dialog as the focused OK sees them: (pump, key, down) in order.
struct KeyCase {
  const char* name;
  std::vector<std::tuple<int64_t, int16_t, bool>> keys;
  bool ends;
  bool pressedAfterFirst;  // OK shows pressed after the first key
};

TEST_F(SettingsTest, EnterAndSpacePressTheFocusedOk) {
  const std::vector<KeyCase> cases = {
      {"Enter on its press", {{2, 13, true}}, true, false},
      {"Space on its release", {{2, 32, true}, {5, 32, false}}, true, true},
      {"Space held down: not yet", {{2, 32, true}}, false, true},
      {"a Space release alone", {{2, 32, false}}, false, false},
      {"Escape: OK is no Cancel button", {{2, 27, true}, {3, 27, false}}, false, false},
      {"a letter", {{2, 'A', true}, {3, 'A', false}}, false, false},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    frames.clear();
    Dialog d;
    bool pressed = false;
    const int64_t base = h.pumps, firstPump = std::get<0>(c.keys.front());
    h.onPump = [&](int64_t pump) {
      const int64_t p = pump - base;
      if (p == firstPump + 1) pressed = d.Cmd_OK.Pressed();
      for (const auto& [at, key, down] : c.keys) {
        if (p == at) h.Queue({down ? Kind::kKeyDown : Kind::kKeyUp, 0, 0, 0, key});
      }
    };
    const bool ended = Show(d, [](Velmora_P&, const FrameRecord& r) { return r.frame < 12; });
    EXPECT_EQ(ended, c.ends);
    EXPECT_EQ(pressed, c.pressedAfterFirst);
    if (c.ends) {
      EXPECT_TRUE(vb::IsTrue(d.CloseFlag));
      EXPECT_FALSE(d.Loaded());
      EXPECT_EQ(h.log.back(), "EndProgram");
      EXPECT_LT(frames.size(), 12u);
    }
    h.onPump = nullptr;
  }
}

TEST_F(SettingsTest, PanelShowsTheWaveOnceItAnimates) {
  Dialog d;
  std::vector<uint64_t> coloured;
  Show(d, [&](Velmora_P& p, const FrameRecord& r) {
    const plat::Rect c = p.Display.ClientBounds();
    uint64_t n = 0;
    for (int32_t y = c.top; y < c.bottom; ++y) {
      for (int32_t x = c.left; x < c.right; ++x) n += p.Native()->Client().At(x, y) != 0;
    }
    coloured.push_back(n);
    return r.frame < 3;
  });
  ASSERT_EQ(coloured.size(), 4u);
  // The first frame is turned by one degree only and shows the surface edge-on.
  for (size_t k = 1; k < coloured.size(); ++k) EXPECT_GT(coloured[k], 5000u) << k;
}

// The recorder only looks: the plain dialog and the recorded one, closed at the same pump, show
// the same client area at every pump and make as many calls.
TEST_F(SettingsTest, RecordingChangesNothingTheDialogShows) {
  auto run = [&](Velmora_P& d) {
    h.log.clear();
    std::vector<std::vector<uint32_t>> shots;
    const int64_t base = h.pumps;
    h.onPump = [&](int64_t p) {
      if (d.Native()) shots.push_back(d.Native()->Client().pixels);
      if (p - base == 9) h.Queue({Kind::kClose});
    };
    EXPECT_THROW(vbt::ShowModal(d), plat::ProgramEnded);
    h.onPump = nullptr;
    return std::pair{shots, h.log.size()};
  };
  Velmora_P plain;
  const auto [plainShots, plainCalls] = run(plain);
  Dialog recorded;
  const auto [recordedShots, recordedCalls] = run(recorded);
  ASSERT_EQ(plainShots.size(), 10u);
  EXPECT_TRUE(plainShots == recordedShots);
  EXPECT_EQ(plainCalls, recordedCalls);
  EXPECT_EQ(frames.size(), 0u) << "nobody asked for the records";
}

}  // namespace
