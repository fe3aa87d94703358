// The preview set-up on the headless platform: the calls, the sizes and the ways it ends.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/mode_windows.h"
#include "headless_fixture.h"
#include "resources/resources.h"
#include "startup/run.h"

namespace {

// Runs the program's start-up with "/p" and a host window's handle on the headless platform, then
// checks the exit code, the log of system calls and the resulting window. The fixture installs the
// mode windows before a run and releases them afterwards. Tests that run the program repeatedly
// clear the log between rounds, so that one round's calls are not compared with another's.
class PreviewTest : public HeadlessTest {
 protected:
  PreviewTest() {
    h.screen = {2400, 1200, 15, 15};
    app::InstallModeWindows();
  }
  ~PreviewTest() override { app::ReleaseModeWindows(); }
  int Run(const std::string& args) {
    h.argumentText = args;
    return Velmora_B2::RunProgram();
  }
  headless::HeadlessWindow* Preview() {
    // Searches by caption and returns the first match, so a preview left from an earlier round
    // would be found instead of the new one.
    for (auto* w : h.OurWindows()) {
      if (w->Design().caption == "Preview Window") return w;
    }
    return nullptr;
  }
};

TEST_F(PreviewTest, BecomesAChildFillingTheParentAndShowsThePicture) {
  const plat::Image& pic = resources::PreviewPicture();
  ASSERT_EQ(pic.width, 152);
  ASSERT_EQ(pic.height, 112);
  struct Case {
    int32_t w, h;
  } cases[] = {{152, 112}, {300, 200}, {100, 80}};
  for (const Case& c : cases) {
    h.log.clear();
    const plat::Hwnd parent = h.AddForeignWindow("host", {40, 30, 40 + c.w, 30 + c.h});
    EXPECT_EQ(Run("/p " + std::to_string(parent)), 0);
    headless::HeadlessWindow* w = Preview();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Parent(), parent);
    EXPECT_FALSE(w->Design().onePerSession) << "each host has a preview of its own";
    EXPECT_TRUE(w->Style() & plat::WS_CHILD);
    EXPECT_TRUE(w->Visible());
    EXPECT_EQ(w->ScreenRect(), (plat::Rect{40, 30, 40 + c.w, 30 + c.h}));
    const plat::Image screen = h.Capture();
    for (int32_t y = 0; y < c.h; ++y) {
      for (int32_t x = 0; x < c.w; ++x) {
        // The picture is neither scaled nor centred: a 300 x 200 host is black from column 152 and
        // row 112 on, and a 100 x 80 host shows only the picture's top-left part.
        const uint32_t expected = x < 152 && y < 112 ? pic.At(x, y) : 0;
        ASSERT_EQ(screen.At(40 + x, 30 + y), expected) << x << "," << y;
      }
    }
    const std::string id = std::to_string(w->Handle());
    // The whole log is compared, so an added or reordered call fails too. Index -16 is the window
    // style: 100663296 is 0x06000000, and 1174405120 is 0x46000000, the same bits plus WS_CHILD.
    // The style changes before SetParent is called.
    const std::vector<std::string> expected = {
        "FindWindowA(null, \"Velmora_Main\") = 0",
        "FindWindowA(null, \"Velmora Setting\") = 0",
        "GetWindowRect(" + std::to_string(parent) + ") = 1",
        "GetWindowLongA(" + id + ", -16) = 100663296",
        "SetWindowLongA(" + id + ", -16, 1174405120)",
        "SetParent(" + id + ", " + std::to_string(parent) + ")"};
    EXPECT_EQ(h.log, expected);
    app::ReleaseModeWindows();
  }
}

TEST_F(PreviewTest, NoParentWindowIsAnErrorAndLoadsNoWindow) {
  // Created and destroyed at once, which gives a handle that was valid earlier, unlike 424242.
  const plat::Hwnd gone = h.AddForeignWindow("host", {0, 0, 200, 150});
  h.DestroyForeignWindow(gone);
  for (const std::string& args :
       std::vector<std::string>{"/p 0", "/p", "/p 424242", "/p " + std::to_string(gone)}) {
    h.log.clear();
    EXPECT_EQ(Run(args), 1) << args;
    ASSERT_FALSE(h.log.empty());
    EXPECT_EQ(h.log.back(), "UnhandledError 5") << args;
    EXPECT_EQ(Preview(), nullptr) << args;
    app::ReleaseModeWindows();
  }
}

// At the screen's 15 units a pixel, 2184 * 15 = 32760 still fits a signed 16-bit integer, while
// 2185 * 15 = 32775 exceeds 32767. Width and height are tried separately.
TEST_F(PreviewTest, AParentBeyond2184PixelsIsAnOverflow) {
  const plat::Hwnd ok = h.AddForeignWindow("host", {0, 0, 2184, 100});
  EXPECT_EQ(Run("/p " + std::to_string(ok)), 0);
  app::ReleaseModeWindows();
  for (plat::Rect r : {plat::Rect{0, 0, 2185, 100}, plat::Rect{0, 0, 100, 2185}}) {
    h.log.clear();
    const plat::Hwnd wide = h.AddForeignWindow("host", r);
    EXPECT_EQ(Run("/p " + std::to_string(wide)), 1);
    EXPECT_EQ(h.log.back(), "UnhandledError 6");
    EXPECT_EQ(Preview(), nullptr) << "no window is loaded";
  }
}

TEST_F(PreviewTest, EndsWhenTheParentIsDestroyed) {
  const plat::Hwnd parent = h.AddForeignWindow("host", {0, 0, 200, 150});
  h.onPump = [&](int64_t pump) {
    // Pumps count from 0, so the host goes in the fourth one and at least 4 must have run.
    if (pump == 3) h.DestroyForeignWindow(parent);
  };
  EXPECT_EQ(Run("/p " + std::to_string(parent)), 0);
  EXPECT_EQ(Preview(), nullptr);
  EXPECT_GE(h.pumps, 4);
}

}  // namespace
