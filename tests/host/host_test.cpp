// The host program's side that needs no X server: its command line, and the saver window as a
// guest (input ignored, resizes followed, the loop ended from outside).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dx7/fault.h"
#include "headless_fixture.h"
#include "host/host_window.h"
#include "host/options.h"
#include "runtime/random.h"
#include "saver/scene.h"

namespace {

TEST(HostOptions, WindowComesFromTheOptionThenTheEnvironmentThenRoot) {
  struct Case {
    std::vector<std::string> args;
    const char* env;
    unsigned long window;  // when accepted
    const char* problem;   // a part of the message, or null when accepted
  } cases[] = {
      {{"--window-id", "0x2a00007"}, nullptr, 0x2a00007, nullptr},
      {{"-window-id", "44040199"}, nullptr, 44040199, nullptr},
      {{"--window-id", "0X1F"}, "0x99", 0x1f, nullptr},             // the option wins
      {{"--root", "--window-id", "0x2a"}, nullptr, 0x2a, nullptr},  // a settings preview
      {{"--root"}, "0x400001", 0x400001, nullptr},                  // xscreensaver: hex variable
      {{"-root"}, "4194305", 4194305, nullptr},                     // xsecurelock: decimal variable
      {{"--root"}, nullptr, 0, nullptr},
      {{"-root"}, "", 0, nullptr},
      {{}, "0x400001", 0x400001, nullptr},
      {{}, nullptr, 0, "no window to draw into"},
      {{"--window-id"}, nullptr, 0, "needs a window id"},
      {{"--window-id", "window"}, nullptr, 0, "no window id"},
      {{"--window-id", "0x"}, nullptr, 0, "no window id"},
      {{"--window-id", "0"}, nullptr, 0, "no window id"},
      {{"--window-id", "-5"}, nullptr, 0, "no window id"},
      {{"--window-id", "12abc"}, nullptr, 0, "no window id"},
      {{"--window-id", "0x100000000"}, nullptr, 0, "no window id"},
      {{"--window-id", "99999999999999999999"}, nullptr, 0, "no window id"},
      {{"--root"}, "0xzz", 0, "XSCREENSAVER_WINDOW"},
      {{"/s"}, nullptr, 0, "unknown option '/s'"},
      {{"--root", "--fullscreen"}, nullptr, 0, "unknown option '--fullscreen'"},
  };
  for (const Case& c : cases) {
    host::Options o;
    const std::string problem = host::ParseOptions(c.args, c.env, o);
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    if (c.problem) {
      EXPECT_NE(problem.find(c.problem), std::string::npos) << shown << "-> " << problem;
    } else {
      EXPECT_EQ(problem, "") << shown;
      EXPECT_EQ(o.window, c.window) << shown;
    }
  }
  host::Options o;
  EXPECT_EQ(host::ParseOptions({"--help"}, nullptr, o), "");
  EXPECT_TRUE(o.help);
}

// Stops after a number of passes; asks for a resize before one of them.
struct ScriptedHost : host::HostEvents {
  int passes = 0, stopAfter = 0, resizeBefore = -1;
  std::function<void()> onResize;
  bool ShouldStop() override { return passes++ >= stopAfter; }
  bool TakeResize() override {
    if (passes != resizeBefore) return false;
    if (onResize) onResize();
    return true;
  }
};

class HostWindowTest : public HeadlessTest {
 protected:
  HostWindowTest() {
    h.screen = {320, 200, 15, 15};
    h.logging = true;
    vb::ScriptRnd({0.5f, 0.5f, 0.5f});
  }
  ~HostWindowTest() override { vb::ScriptRnd({}); }
};

TEST_F(HostWindowTest, DrawsIgnoringInputAndNeverPlacesOrShowsItsWindow) {
  host::HostWindow w;
  ScriptedHost host;
  host.stopAfter = 30;
  using Kind = headless::InputEvent::Kind;
  h.onPump = [&](int64_t pump) {
    if (pump == 3) h.Queue({Kind::kKeyDown, w.hWnd()});
    if (pump == 5) h.Queue({Kind::kMouseDown, w.hWnd(), 5, 5});
    const auto p = static_cast<int32_t>(pump);
    if (p >= 7 && p < 12) h.Queue({Kind::kMouseMove, w.hWnd(), 10 * p, 3 * p});
  };
  EXPECT_TRUE(host::RunHost(w, host));
  EXPECT_EQ(w.scene.FrameNo, 30);
  EXPECT_TRUE(w.Loaded());
  for (const std::string& call : h.log) {
    EXPECT_EQ(call.rfind("SetWindowPos", 0), std::string::npos) << call;
    EXPECT_EQ(call.rfind("ShowCursor", 0), std::string::npos) << call;
    EXPECT_EQ(call.rfind("VerifyScreenSavePwd", 0), std::string::npos) << call;
    EXPECT_EQ(call.rfind("SystemParametersInfoA", 0), std::string::npos) << call;
    EXPECT_NE(call, "EndProgram");
  }
  ASSERT_EQ(h.OurWindows().size(), 1u);
  EXPECT_FALSE(h.OurWindows()[0]->Visible()) << "the host maps its window, not the guest";
}

TEST_F(HostWindowTest, FollowsAResizeWithTheSameLight) {
  host::HostWindow w;
  ScriptedHost host;
  host.stopAfter = 8;
  host.resizeBefore = 4;
  host.onResize = [&] { w.Move(0, 0, 100 * 15, 60 * 15); };
  EXPECT_TRUE(host::RunHost(w, host));
  EXPECT_EQ(w.scene.FrameNo, 8);
  EXPECT_EQ(w.scene.SurfDesc.dwWidth, 100u);
  EXPECT_EQ(w.scene.SurfDesc.dwHeight, 60u);
  EXPECT_EQ(w.scene.LightList.UBound(), 0);
}

TEST_F(HostWindowTest, AFailingPassIsReportedNotHidden) {
  host::HostWindow w;
  ScriptedHost host;
  host.stopAfter = 100;
  w.scene.DX().Options().failures.Fail("DrawPrimitive");
  EXPECT_FALSE(host::RunHost(w, host));
}

}  // namespace
