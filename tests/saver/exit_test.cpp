// The saver window's input handling and exit, through the real start-up, call by call.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/mode_windows.h"
#include "dx7/fault.h"
#include "headless_fixture.h"
#include "runtime/random.h"
#include "saver/saver_window.h"
#include "startup/run.h"
#include "startup/startup.h"

namespace {

using Kind = headless::InputEvent::Kind;
using Log = std::vector<std::string>;

// Runs the saver through the real start-up on the headless platform, feeding it input at chosen
// pumps and judging it by the logged system calls and the number of pumps. A test fills script_
// first and then calls Run, whose pump hook queues the events that are due and notes the saver's
// handle. ExitCalls then reduces the log to the calls that matter for the exit. Pumps count from
// 0, so an event at pump 3 that ends the saver leaves h.pumps at 4.
class SaverExitTest : public HeadlessTest {
 protected:
  SaverExitTest() {
    h.screen = {64, 48, 15, 15};
    app::InstallModeWindows();
    vb::ScriptRnd({0.5f, 0.5f, 0.5f});
  }
  ~SaverExitTest() override {
    app::ReleaseModeWindows();
    // Some tests install hooks that refer to their own local variables, so these must not stay
    // behind for the next test.
    Velmora_B2::SetModeWindows({});
  }
  // Queues each event at the start of the given pump.
  void At(int64_t pump, headless::InputEvent e) { script_.push_back({pump, e}); }
  int Run(const std::string& args) {
    h.argumentText = args;
    h.onPump = [this](int64_t pump) {
      // Noted while the window exists, because the expected log lines need the handle after the
      // run, when the window may be gone.
      if (!h.OurWindows().empty()) saver_ = h.OurWindows()[0]->Handle();
      for (const auto& [when, e] : script_) {
        if (when == pump) h.Queue(e);
      }
      // Turns an endless run into a failed pump count or call list.
      if (pump > 200) h.Queue({Kind::kKeyDown});  // a test that forgot to end the saver
    };
    return Velmora_B2::RunProgram();
  }
  // The calls that the exit path is about, in order.
  Log ExitCalls() const {
    Log out;
    for (const std::string& l : h.log) {
      // rfind with position 0 matches only at the start of the line, so this is a prefix test.
      if (l.rfind("ShowCursor", 0) == 0 || l.rfind("VerifyScreenSavePwd", 0) == 0 ||
          l.rfind("SystemParametersInfoA", 0) == 0 || l == "EndProgram") {
        out.push_back(l);
      }
    }
    return out;
  }
  // The saver window's handle, as the platform gave it.
  std::string Saver() const { return std::to_string(saver_); }
  std::vector<std::pair<int64_t, headless::InputEvent>> script_;
  plat::Hwnd saver_ = 0;
};

// The first call is the start-up hiding the cursor, the rest is the exit. Action 97 with 0 says
// that no screen saver is running any more, and action 17 with 1 leaves the screen saver enabled.
// The cursor count goes from 0 to -1 and back to 0.
const Log kNtExit = {"ShowCursor(0) = -1", "SystemParametersInfoA(97, 0, null, 0)",
                     "ShowCursor(-1) = 0", "SystemParametersInfoA(17, 1, null, 0)", "EndProgram"};

TEST_F(SaverExitTest, KeyOrButtonEndsTheSaverOnNt) {
  for (Kind k : {Kind::kKeyDown, Kind::kMouseDown}) {
    h.log.clear();
    h.cursorCount = 0;
    script_ = {{3, {k}}};
    EXPECT_EQ(Run("/s"), 0);
    EXPECT_EQ(ExitCalls(), kNtExit);
    EXPECT_EQ(h.cursorCount, 0);
    EXPECT_EQ(h.pumps, 4) << "no pass after the one that handled the input";
    // Both rounds share h, so the count must start at 0 again for the second one.
    h.pumps = 0;
  }
}

TEST_F(SaverExitTest, WindowIsFullScreenTopmostAndTitled) {
  script_ = {{1, {Kind::kKeyDown}}};
  bool checked = false;
  // The window has to be looked at while the saver runs. A failed ASSERT inside the lambda leaves
  // only the lambda, and checked then stays false, which the check after the run reports.
  h.onSleep = [&] {
    if (checked) return;
    const auto wins = h.OurWindows();
    ASSERT_EQ(wins.size(), 1u);
    EXPECT_EQ(wins[0]->Design().caption, "Velmora_Main");
    EXPECT_EQ(wins[0]->Design().borderStyle, 0);
    EXPECT_TRUE(wins[0]->Topmost());
    EXPECT_TRUE(wins[0]->Design().takesOverInput) << "the saver asks for all input";
    EXPECT_TRUE(wins[0]->Design().onePerSession) << "the saver is one a session";
    EXPECT_TRUE(wins[0]->Visible());
    EXPECT_EQ(wins[0]->ScreenRect(), (plat::Rect{0, 0, 64, 48}));
    checked = true;
  };
  Run("/s");
  EXPECT_TRUE(checked);
  // Handle -1 is HWND_TOPMOST, and 19 is no-size, no-move and no-activate together, so the four
  // zeros are not a position or size.
  EXPECT_NE(
      std::find(h.log.begin(), h.log.end(), "SetWindowPos(" + Saver() + ", -1, 0, 0, 0, 0, 19)"),
      h.log.end());
}

// (10, 10) is recorded, (10, 30) keeps x and (40, 10) keeps y, so only (20, 20) at pump 4 ends the
// saver. (40, 10) differs from the move just before it in both coordinates, which shows that the
// comparison is with the first position.
TEST_F(SaverExitTest, MouseMovementMustChangeBothCoordinatesOfTheFirstPosition) {
  script_ = {{1, {Kind::kMouseMove, 0, 10, 10}},
             {2, {Kind::kMouseMove, 0, 10, 30}},
             {3, {Kind::kMouseMove, 0, 40, 10}},
             {4, {Kind::kMouseMove, 0, 20, 20}}};
  EXPECT_EQ(Run("/s"), 0);
  EXPECT_EQ(ExitCalls(), kNtExit);
  EXPECT_EQ(h.pumps, 5);
}

// With "/s" the move to (30, 30) would end the run at pump 2. Here only the key at pump 6 does,
// and the cursor calls and action 97 are absent, while action 17 is still sent.
TEST_F(SaverExitTest, EmptyArgumentsIgnoreTheMouseAndLeaveTheCursorAlone) {
  script_ = {{1, {Kind::kMouseMove, 0, 10, 10}},
             {2, {Kind::kMouseMove, 0, 30, 30}},
             {3, {Kind::kMouseMove, 0, 50, 40}},
             {6, {Kind::kKeyDown}}};
  EXPECT_EQ(Run(""), 0);
  EXPECT_EQ(ExitCalls(), (Log{"SystemParametersInfoA(17, 1, null, 0)", "EndProgram"}));
  EXPECT_EQ(h.pumps, 7);
}

// Whether the mouse counts is the window's reading of the command line start-up handed it, not
// of whatever the system says now.
TEST_F(SaverExitTest, TheMouseRuleReadsTheCommandLineStartUpHandedOver) {
  // The two texts disagree in both rows. Handed "", the window ignores the mouse and runs until
  // the key at pump 6, 7 pumps in all; handed "/s", it ends on the move at pump 2, after 3.
  const struct {
    const char* args;     // the program's
    const char* command;  // handed to the window
    int64_t pumps;        // how many ran to its end
  } rows[] = {{"/s", "", 7}, {"", "/s", 3}};
  for (const auto& r : rows) {
    std::unique_ptr<saver::Velmora_S> window;
    Velmora_B2::SetModeWindows({{},
                                [&](saver::StartUp start) {
                                  // Replaced before start is moved into the window, which reads
                                  // its mouse rule from it.
                                  start.command = r.command;
                                  window = std::make_unique<saver::Velmora_S>(std::move(start));
                                  vbt::Load(*window);
                                },
                                {}});
    h.pumps = 0;
    // Recorded, then both coordinates changed; a key at last.
    script_ = {{1, {Kind::kMouseMove, 0, 10, 10}},
               {2, {Kind::kMouseMove, 0, 30, 30}},
               {6, {Kind::kKeyDown}}};
    EXPECT_EQ(Run(r.args), 0) << r.args;
    EXPECT_EQ(h.pumps, r.pumps) << "args '" << r.args << "', handed '" << r.command << "'";
  }
}

// The key at pump 2 uses up the result 0 and the saver goes on; the button at pump 4 uses up the 1
// and ends it. The cursor is hidden again after the passed check as well, so the count ends at -1,
// unlike on NT.
TEST_F(SaverExitTest, Windows9xAsksForThePasswordUntilItPasses) {
  h.platformId = plat::VER_PLATFORM_WIN32_WINDOWS;
  h.verifyResults = {0, 1};
  script_ = {{2, {Kind::kKeyDown}}, {4, {Kind::kMouseDown}}};
  EXPECT_EQ(Run("/s"), 0);
  EXPECT_EQ(ExitCalls(), (Log{"ShowCursor(0) = -1",
                              // first attempt: shown for the dialog, hidden again on failure
                              "ShowCursor(-1) = 0", "VerifyScreenSavePwd(" + Saver() + ") = 0",
                              "ShowCursor(0) = -1",
                              // second attempt passes
                              "ShowCursor(-1) = 0", "VerifyScreenSavePwd(" + Saver() + ") = 1",
                              "SystemParametersInfoA(97, 0, null, 0)", "ShowCursor(0) = -1",
                              "SystemParametersInfoA(17, 1, null, 0)", "EndProgram"}));
  EXPECT_EQ(h.cursorCount, -1);
}

TEST_F(SaverExitTest, APasswordServiceThatCannotLoadIsAFailedCheck) {
  h.platformId = plat::VER_PLATFORM_WIN32_WINDOWS;
  h.passwordServicesLoad = false;
  // The failed check does not end the saver, so the close at pump 5 has to.
  script_ = {{2, {Kind::kKeyDown}}, {5, {Kind::kClose}}};
  EXPECT_EQ(Run("/s"), 0);
  const Log calls = ExitCalls();
  // Guards the indexing below; the exact count is checked last.
  ASSERT_GE(calls.size(), 4u);
  EXPECT_EQ(calls[1], "ShowCursor(-1) = 0");
  EXPECT_EQ(calls[2], "VerifyScreenSavePwd(" + Saver() + ") failed to load");
  EXPECT_EQ(calls[3], "ShowCursor(0) = -1");
  EXPECT_EQ(calls.size(), 4u) << "the saver went on, then was closed from outside";
}

// (5, 5) differs from (1, 1) in both coordinates and starts the attempt that fails. (9, 9) is then
// only recorded; measured against (1, 1) it would have started the second attempt at pump 3. (20,
// 9) keeps the new y, and (30, 30) at pump 5 passes, which makes 6 pumps.
TEST_F(SaverExitTest, FailedCheckMakesTheNextMovementRecordAgain) {
  h.platformId = plat::VER_PLATFORM_WIN32_WINDOWS;
  h.verifyResults = {0, 1};
  // record, end attempt (fails), record anew, a move that keeps y, a move that changes both.
  script_ = {{1, {Kind::kMouseMove, 0, 1, 1}},
             {2, {Kind::kMouseMove, 0, 5, 5}},
             {3, {Kind::kMouseMove, 0, 9, 9}},
             {4, {Kind::kMouseMove, 0, 20, 9}},
             {5, {Kind::kMouseMove, 0, 30, 30}}};
  EXPECT_EQ(Run("/s"), 0);
  EXPECT_EQ(h.pumps, 6);
  // Both results were used, so the password was asked for at least twice.
  EXPECT_EQ(h.verifyResults.size(), 0u);
}

TEST_F(SaverExitTest, WithoutDirectDrawTheWindowStillEndsOnAKey) {
  // The start-up's saver window as the program makes it, with DirectDraw failing.
  std::unique_ptr<saver::Velmora_S> window;
  Velmora_B2::SetModeWindows({{},
                              [&](saver::StartUp start) {
                                window = std::make_unique<saver::Velmora_S>(std::move(start));
                                // Set between construction and Load, so that the failure is
                                // already in place when loading begins.
                                window->DXOptions().failures.Fail("DirectDrawCreate");
                                vbt::Load(*window);
                              },
                              {}});
  script_ = {{0, {Kind::kKeyDown}}};
  EXPECT_EQ(Run("/s"), 0);
  EXPECT_EQ(ExitCalls(), kNtExit);
}

// Only the start-up's hiding of the cursor is logged: a close from outside does not show it again,
// sends neither action 97 nor 17 and does not reach EndProgram, yet the program returns 0 and the
// window is gone.
TEST_F(SaverExitTest, ClosedFromOutsideTheLoopEndsWithoutTheSystemCalls) {
  script_ = {{3, {Kind::kClose}}};
  EXPECT_EQ(Run("/s"), 0);
  EXPECT_EQ(ExitCalls(), (Log{"ShowCursor(0) = -1"}));
  EXPECT_EQ(h.pumps, 4);
  EXPECT_TRUE(h.OurWindows().empty());
}

}  // namespace
