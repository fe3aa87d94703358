// The host program's side that needs no X server: its command line, and the saver window as a
// guest (input ignored, resizes followed, the loop ended from outside).
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "dx7/fault.h"
#include "headless_fixture.h"
#include "host/host_window.h"
#include "host/options.h"
#include "runtime/random.h"
#include "saver/scene.h"

namespace {

// Runs each row through ParseOptions and compares either the window or a part of the message. The
// rows also pin the range of an id: 0x7fffffff is taken, while 0x80000000 and the same number in
// decimal, 2147483648, are refused, as is 0.
TEST(HostOptions, WindowComesFromTheOptionThenTheEnvironmentThenRoot) {
  struct Case {
    std::vector<std::string> args;
    // Null is an unset variable. Beside --root an empty one counts the same: both rows end with
    // window 0.
    const char* env;
    // 0 here is a result, not an id: --root leaves it when the variable names no window, though
    // "--window-id 0" is refused. Rows with a problem don't have this field compared.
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
      {{"--window-id", "0x7fffffff"}, nullptr, 0x7fffffff, nullptr},
      {{"--window-id", "0x80000000"}, nullptr, 0, "no window id"},
      {{"--window-id", "2147483648"}, nullptr, 0, "no window id"},
      {{"--window-id", "0000000000044"}, nullptr, 44, nullptr},  // leading zeros are digits
      {{"--window-id", "+44"}, nullptr, 0, "no window id"},
      {{"--window-id", " 0x2a"}, nullptr, 0, "no window id"},
      {{"--window-id", "0x2a "}, nullptr, 0, "no window id"},
      {{"--window-id", "0x+2a"}, nullptr, 0, "no window id"},
      {{"--window-id", "0x-2a"}, nullptr, 0, "no window id"},
      {{"--window-id", "0x0x2a"}, nullptr, 0, "no window id"},
      {{"--root"}, "0xzz", 0, "XSCREENSAVER_WINDOW"},
      {{"/s"}, nullptr, 0, "unknown option '/s'"},
      {{"--root", "--fullscreen"}, nullptr, 0, "unknown option '--fullscreen'"},
      // As xscreensaver's settings write them: one dash, and the frame rate.
      {{"-root", "-fps"}, nullptr, 0, nullptr},
      {{"--fps", "-window-id", "0x2a"}, nullptr, 0x2a, nullptr},
      // Each option once, in either spelling.
      {{"--window-id", "0x2a", "--window-id", "0x2b"}, nullptr, 0, "--window-id given more"},
      {{"-window-id", "0x2a", "--window-id", "0x2a"}, nullptr, 0, "--window-id given more"},
      {{"--root", "-root"}, nullptr, 0, "--root given more than once"},
      {{"-fps", "--root", "-fps"}, nullptr, 0, "--fps given more than once"},
      {{"--fps"}, nullptr, 0, "no window to draw into"},
      {{"-window-id", "0x2a", "-fps", "12"}, nullptr, 0, "unknown option '12'"},
      // The light's seed, a second of the day.
      {{"--seed", "7", "-root"}, nullptr, 0, nullptr},
      {{"-root", "-seed", "86399"}, nullptr, 0, nullptr},
      {{"-root", "--seed"}, nullptr, 0, "--seed needs a second of the day"},
      {{"-root", "--seed", "86400"}, nullptr, 0, "'86400' is no second of the day"},
      {{"-root", "--seed", "x"}, nullptr, 0, "no second of the day"},
      {{"-root", "--seed", "-1"}, nullptr, 0, "'-1' is no second of the day"},
      {{"-root", "--seed", "+7"}, nullptr, 0, "no second of the day"},
      {{"-root", "--seed", " 7"}, nullptr, 0, "no second of the day"},
      {{"-root", "--seed", ""}, nullptr, 0, "no second of the day"},
      {{"-root", "--seed", "99999999999999999999"}, nullptr, 0, "no second of the day"},
      {{"-root", "--seed", "1", "-seed", "2"}, nullptr, 0, "--seed given more than once"},
  };
  for (const Case& c : cases) {
    // A new Options for each row, so that a window accepted in one row cannot pass for the result
    // of the next.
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
  // The same Options goes through all the calls below. That showFps is false and the seed empty
  // after a plain "-root" therefore also checks that ParseOptions clears what an earlier call had
  // set.
  host::Options o;
  // Help is accepted with neither an option nor a variable naming a window, where an empty command
  // line is refused.
  EXPECT_EQ(host::ParseOptions({"--help"}, nullptr, o), "");
  EXPECT_TRUE(o.help);
  EXPECT_EQ(host::ParseOptions({"-root", "-fps"}, nullptr, o), "");
  EXPECT_TRUE(o.showFps);
  EXPECT_EQ(host::ParseOptions({"-root"}, nullptr, o), "");
  EXPECT_FALSE(o.showFps);
  EXPECT_FALSE(o.seed.has_value());
  EXPECT_EQ(host::ParseOptions({"-root", "--seed", "42"}, nullptr, o), "");
  // Comparing the optional with a number also fails when it is empty, so no separate has_value
  // check is needed.
  EXPECT_EQ(o.seed, 42);
  EXPECT_EQ(host::ParseOptions({"-root", "--seed", "0"}, nullptr, o), "");
  EXPECT_EQ(o.seed, 0) << "0 is a second of the day, not none";
}

// Feeds in values far too long or holding control characters, through the variable, the option's
// value and an unknown option, and checks the whole message that comes back.
TEST(HostOptions, ABadValueIsQuotedByAShortPrefixWithoutControls) {
  const std::string digits(100000, '7');
  // Each control character should come out as one '?': ESC at the start and BEL after "owned" give
  // "?]0;owned?0x12".
  const std::string escape = "\x1b]0;owned\a0x12";
  struct Case {
    std::vector<std::string> args;
    // Points into digits or escape above, which must outlive the table.
    const char* env;
    // For the long values only the opening quote and four digits are given, which leaves the exact
    // cut open. The short ones include the closing quote, so they must be quoted whole.
    std::string shown;  // the start of what the message quotes
  } cases[] = {
      {{"--root"}, digits.c_str(), "XSCREENSAVER_WINDOW '7777"},
      {{"--window-id", digits}, nullptr, "'7777"},
      {{digits}, nullptr, "unknown option '7777"},
      {{"--root"}, escape.c_str(), "XSCREENSAVER_WINDOW '?]0;owned?0x12'"},
      {{"--window-id", "\n12"}, nullptr, "'?12'"},
  };
  for (const Case& c : cases) {
    host::Options o;
    const std::string problem = host::ParseOptions(c.args, c.env, o);
    // The limit is on the whole message, wording included, against a value of 100000 characters.
    // The failure text is cut too, so that a miss doesn't flood the log.
    EXPECT_LT(problem.size(), 120u) << problem.substr(0, 200);
    EXPECT_EQ(problem.find_first_of("\x1b\a\n"), std::string::npos) << problem;
    EXPECT_EQ(problem.rfind(c.shown, 0) == 0 || problem.find(c.shown) != std::string::npos, true)
        << problem;
  }
}

// Stops after a number of passes; asks for a resize before one of them.
struct ScriptedHost : host::HostEvents {
  // Passes are counted from 1 by the time the other two questions are asked, since ShouldStop has
  // already added the current one: resizeBefore = 4 means the fourth pass. The default -1 matches
  // no pass.
  int passes = 0, stopAfter = 0, resizeBefore = -1, restartBefore = -1;
  std::function<void()> onResize;
  // Compares first and counts afterwards: with stopAfter = 30 the calls that see 0 to 29 let a
  // pass run, and the 31st call stops the loop.
  bool ShouldStop() override { return passes++ >= stopAfter; }
  // Answers from the pass number and doesn't use the request up, so asking twice in one pass would
  // run onResize twice.
  bool TakeResize() override {
    if (passes != resizeBefore) return false;
    // The callback may be left empty, which reports a resize without changing the size. Whatever
    // it throws goes out through TakeResize to the caller.
    if (onResize) onResize();
    return true;
  }
  bool TakeRestart() override { return passes == restartBefore; }
};

// Builds on the installed headless platform: the base constructor runs before this one and the
// base destructor after it, so the platform is there for both.
class HostWindowTest : public HeadlessTest {
 protected:
  HostWindowTest() {
    // 320 by 200 pixels with 15 window units to a pixel each way; sizes handed to Move must be
    // multiplied by 15.
    h.screen = {320, 200, 15, 15};
    h.logging = true;
    // Three numbers make one light. A test that lights the scene twice needs six, as the restart
    // test does.
    vb::ScriptRnd({0.5f, 0.5f, 0.5f});
  }
  // The script is held outside the fixture, so it is emptied here or it would reach into later
  // tests.
  ~HostWindowTest() override { vb::ScriptRnd({}); }
};

TEST_F(HostWindowTest, DrawsIgnoringInputAndNeverPlacesOrShowsItsWindow) {
  host::HostWindow w;
  ScriptedHost host;
  host.stopAfter = 30;
  using Kind = headless::InputEvent::Kind;
  // Queues input while the loop is running: a key, a click, then five mouse moves from (70, 21) at
  // pump 7 to (110, 33) at pump 11.
  h.onPump = [&](int64_t pump) {
    if (pump == 3) h.Queue({Kind::kKeyDown, w.hWnd()});
    if (pump == 5) h.Queue({Kind::kMouseDown, w.hWnd(), 5, 5});
    const auto p = static_cast<int32_t>(pump);
    if (p >= 7 && p < 12) h.Queue({Kind::kMouseMove, w.hWnd(), 10 * p, 3 * p});
  };
  EXPECT_TRUE(host::RunHost(w, host));
  // One frame a pass, all 30 of them: none of the input ended the run early.
  EXPECT_EQ(w.Scene().FrameNo, 30);
  EXPECT_TRUE(w.Loaded());
  for (const std::string& call : h.log) {
    // rfind with position 0 matches only at the start of the string, so this finds the call by
    // name whatever arguments are logged after it.
    EXPECT_EQ(call.rfind("SetWindowPos", 0), std::string::npos) << call;
    EXPECT_EQ(call.rfind("ShowCursor", 0), std::string::npos) << call;
    EXPECT_EQ(call.rfind("VerifyScreenSavePwd", 0), std::string::npos) << call;
    EXPECT_EQ(call.rfind("SystemParametersInfoA", 0), std::string::npos) << call;
    EXPECT_NE(call, "EndProgram");
  }
  // An ASSERT, because the next line indexes the list.
  ASSERT_EQ(h.OurWindows().size(), 1u);
  EXPECT_FALSE(h.OurWindows()[0]->Visible()) << "the host maps its window, not the guest";
}

TEST_F(HostWindowTest, FollowsAResizeWithTheSameLight) {
  host::HostWindow w;
  ScriptedHost host;
  host.stopAfter = 8;
  host.resizeBefore = 4;
  // 1500 by 900 units, which at 15 to a pixel is the 100 by 60 surface checked below.
  host.onResize = [&] { w.Move(0, 0, 100 * 15, 60 * 15); };
  EXPECT_TRUE(host::RunHost(w, host));
  // The count runs on across the resize; a restart would have set it back.
  EXPECT_EQ(w.Scene().FrameNo, 8);
  EXPECT_EQ(w.Scene().SurfDesc.dwWidth, 100u);
  EXPECT_EQ(w.Scene().SurfDesc.dwHeight, 60u);
  EXPECT_EQ(w.Scene().LightList.UBound(), 0);
}

TEST_F(HostWindowTest, ARestartShowsWhatAFreshStartShows) {
  // The picture after the first pass of a fresh start, with the light the fixture scripts.
  plat::Image fresh;
  {
    host::HostWindow w;
    ScriptedHost host;
    host.stopAfter = 1;
    EXPECT_TRUE(host::RunHost(w, host));
    // Captured inside the block, while the first window still exists.
    fresh = h.Capture();
  }
  vb::ScriptRnd({0.1f, 0.9f, 0.3f, 0.5f, 0.5f, 0.5f});  // another light first, then the same
  host::HostWindow w;
  ScriptedHost host;
  // Forty passes under the other light, then the restart and a single pass, to set against the
  // single pass of the fresh start.
  host.stopAfter = 41;
  host.restartBefore = 41;  // before the last pass, with a resize
  host.resizeBefore = 41;
  EXPECT_TRUE(host::RunHost(w, host));
  EXPECT_EQ(w.Scene().FrameNo, 1);
  EXPECT_FLOAT_EQ(w.Scene().WaveStep, 0.0005f);
  EXPECT_EQ(w.Scene().LightList.UBound(), 0) << "one light, the new one";
  const plat::Image now = h.Capture();
  // The sizes must agree before the loop, which uses this picture's bounds to read both.
  ASSERT_EQ(now.width, fresh.width);
  ASSERT_EQ(now.height, fresh.height);
  // Counts the differing pixels, so a mismatch gives one failure with a number and not one for
  // each pixel.
  long differ = 0;
  for (int32_t y = 0; y < now.height; ++y) {
    for (int32_t x = 0; x < now.width; ++x) differ += now.At(x, y) != fresh.At(x, y);
  }
  EXPECT_EQ(differ, 0);
}

// --seed: the light of a start at that second, for the first scene and for each fresh start
// the host asks for (xsecurelock's SIGUSR1), whatever was drawn in between.
TEST_F(HostWindowTest, ASeedLightsEveryFreshStartAlike) {
  // Takes away the fixture's script, so that the light comes from the seed.
  vb::ScriptRnd({});
  auto lightAfter = [&](std::optional<int32_t> seed, int restartBefore) {
    host::HostWindow w(seed);
    ScriptedHost host;
    host.stopAfter = 6;
    host.restartBefore = restartBefore;
    EXPECT_TRUE(host::RunHost(w, host));
    const dx7::D3DCOLORVALUE& c = w.Scene().LightList(0).light.dcvDiffuse;
    // Copied out by value: c refers into the scene of a window that goes away on return.
    return std::array<float, 3>{c.r, c.g, c.b};
  };
  const std::array<float, 3> first = lightAfter(7, -1);
  // Moves the generator on between the runs, so that an equal light can't come from where the
  // first run left it.
  for (int i = 0; i < 50; ++i) vb::Rnd();
  // Here the light is read after a restart before pass 4, so the seed must be applied again at the
  // restart. The next check, with seed 8, rules out a light that ignores the seed.
  EXPECT_EQ(lightAfter(7, 4), first);
  EXPECT_NE(lightAfter(8, -1), first);
}

TEST_F(HostWindowTest, OutOfMemoryIsAFailureNotAnAbort) {
  host::HostWindow w;
  ScriptedHost host;
  host.stopAfter = 10;
  host.resizeBefore = 3;
  // Thrown from within the loop's own question to its host, in the third pass. RunHost has to
  // catch it and return false; if it escaped, the test would fail.
  host.onResize = [] { throw std::bad_alloc(); };
  EXPECT_FALSE(host::RunHost(w, host));
}

TEST_F(HostWindowTest, AFailingPassIsReportedNotHidden) {
  host::HostWindow w;
  ScriptedHost host;
  // Far more passes than should be needed, so that false comes from the planned failure and not
  // from the end of the script.
  host.stopAfter = 100;
  w.DXOptions().failures.Fail("DrawPrimitive");
  EXPECT_FALSE(host::RunHost(w, host));
}

}  // namespace
