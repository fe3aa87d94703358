#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "headless_fixture.h"
#include "runtime/error.h"
#include "startup/run.h"
#include "startup/startup.h"

namespace {

using Log = std::vector<std::string>;

// The log lines of the two look-ups when neither window exists. The dispatch table expects both,
// in this order, ahead of whatever a mode does.
const std::string kFindMain = "FindWindowA(null, \"Velmora_Main\") = 0";
const std::string kFindSetting = "FindWindowA(null, \"Velmora Setting\") = 0";

class MainTest : public HeadlessTest {
 protected:
  MainTest() {
    Velmora_B2::SetModeWindows({
        [this](int32_t parent) { h.log.push_back("stand-in preview " + std::to_string(parent)); },
        [this](saver::StartUp start) {
          h.log.push_back("stand-in saver");
          CursorCount = start.cursorCount;
          Seed = start.seed;
          if (saverFails) vb::Raise(5, "Invalid procedure call or argument");
        },
        [this] { h.log.push_back("stand-in settings"); },
    });
  }
  ~MainTest() override {
    Velmora_B2::SetModeWindows({});
    Velmora_B2::SetSeed(std::nullopt);
  }
  int Run(const std::string& args) {
    h.argumentText = args;
    return Velmora_B2::RunProgram();
  }
  // The cursor count the start-up handed to the saver window it made; empty when none.
  std::optional<int32_t> CursorCount;
  std::optional<int32_t> Seed;  // the light's seed it handed that window
  bool saverFails = false;      // the stand-in saver raises an error as it loads
};

struct Row {
  const char* args;
  uint32_t platform;
  // What RunProgram returns: 0, or 1 in the rows that end in an UnhandledError.
  int status;
  Log after;  // the calls after the two look-ups
};

// The second character picks the mode: "xs" acts as "/s", while "s" alone just ends. The two
// number readers differ: "/p   2 0 0" gives 200 and a bare "/p" gives 0, but on 9x "/a 2 0" and a
// bare "/a" are error 13. On NT "/a" ends before its number matters.
TEST_F(MainTest, DispatchTable) {
  const uint32_t NT = plat::VER_PLATFORM_WIN32_NT, W9X = plat::VER_PLATFORM_WIN32_WINDOWS;
  const std::vector<Row> rows = {
      {"", NT, 0, {"stand-in saver"}},
      {"/s", NT, 0, {"ShowCursor(0) = -1", "stand-in saver"}},
      {"/S", NT, 0, {"ShowCursor(0) = -1", "stand-in saver"}},
      {"-s", NT, 0, {"ShowCursor(0) = -1", "stand-in saver"}},
      {"xs", NT, 0, {"ShowCursor(0) = -1", "stand-in saver"}},
      {"/s extra", NT, 0, {"ShowCursor(0) = -1", "stand-in saver"}},
      {"/p 200", NT, 0, {"stand-in preview 200"}},
      {"/P &H10", NT, 0, {"stand-in preview 16"}},
      {"/p 1e3", NT, 0, {"stand-in preview 1000"}},
      {"/p", NT, 0, {"stand-in preview 0"}},
      {"/p   2 0 0", NT, 0, {"stand-in preview 200"}},
      {"/p:2.5", NT, 0, {"stand-in preview 2"}},
      {"/p 4294967296", NT, 1, {"UnhandledError 6"}},
      {"/c", NT, 0, {"stand-in settings", "EndProgram"}},
      {"/c:200", NT, 0, {"stand-in settings", "EndProgram"}},
      {"/a 200", NT, 0, {"GetVersionExA(148) = 1", "EndProgram"}},
      {"/a", NT, 0, {"GetVersionExA(148) = 1", "EndProgram"}},
      {"/a 200",
       W9X,
       0,
       {"GetVersionExA(148) = 1", "PwdChangePasswordA(\"SCRSAVE\", 200, 0, 0)", "EndProgram"}},
      {"/a:  3.5 ",
       W9X,
       0,
       {"GetVersionExA(148) = 1", "PwdChangePasswordA(\"SCRSAVE\", 4, 0, 0)", "EndProgram"}},
      {"/a", W9X, 1, {"GetVersionExA(148) = 1", "UnhandledError 13"}},
      {"/a 2 0", W9X, 1, {"GetVersionExA(148) = 1", "UnhandledError 13"}},
      {"s", NT, 0, {"EndProgram"}},
      {"/", NT, 0, {"EndProgram"}},
      {"/x", NT, 0, {"EndProgram"}},
      {" ", NT, 0, {"EndProgram"}},
  };
  for (const Row& r : rows) {
    h.log.clear();
    // Starting from 0 makes the hiding call return -1 in each "/s" row, whatever ran before.
    h.cursorCount = 0;
    h.platformId = r.platform;
    CursorCount.reset();
    EXPECT_EQ(Run(r.args), r.status) << "args '" << r.args << "'";
    Log expected = {kFindMain, kFindSetting};
    expected.insert(expected.end(), r.after.begin(), r.after.end());
    EXPECT_EQ(h.log, expected) << "args '" << r.args << "'";
    // An empty command line starts the saver too, so its mode letter must also be "S".
    EXPECT_EQ(CursorCount.has_value(), Velmora_B2::ModeLetter() == "S")
        << "args '" << r.args << "'";
  }
}

TEST_F(MainTest, AnotherInstanceEndsEveryModeAfterBothLookUps) {
  for (const char* title : {"Velmora_Main", "Velmora Setting"}) {
    // A new platform for each title, so that the window added for one title is not found under the
    // other.
    headless::Headless other;
    plat::Install(&other);
    const plat::Hwnd w = other.AddForeignWindow(title, {0, 0, 10, 10});
    for (const char* args : {"", "/s", "/p 200", "/c", "/a 200"}) {
      other.log.clear();
      other.argumentText = args;
      EXPECT_EQ(Velmora_B2::RunProgram(), 0);
      const std::string found = std::to_string(w);
      const bool isMain = std::string(title) == "Velmora_Main";
      Log expected = {
          std::string("FindWindowA(null, \"Velmora_Main\") = ") + (isMain ? found : "0"),
          std::string("FindWindowA(null, \"Velmora Setting\") = ") + (isMain ? "0" : found)};
      // A second settings start brings the open dialog to the front; nothing else does.
      if (!isMain && std::string(args) == "/c")
        expected.push_back("SetForegroundWindow(" + found + ")");
      expected.push_back("EndProgram");
      EXPECT_EQ(other.log, expected) << title << " / " << args;
    }
    // The fixture's platform goes back in before `other` is destroyed at the end of this pass.
    plat::Install(&h);
  }
}

// Every end takes the one way through the backend, exactly once, with the program's status: an
// End on the way, the end after the loop, and a failure that reached the top.
TEST_F(MainTest, RunToEndEndsThroughTheBackendOnceWithTheStatus) {
  const struct {
    const char* args;
    bool fails;
    int status;
    Log tail;  // the last calls
  } rows[] = {
      {"/c", false, 0, {"stand-in settings", "EndProgram"}},  // End
      {"/s", false, 0, {"stand-in saver", "EndProgram"}},     // no window left
      {"/s", true, 1, {"UnhandledError 5", "EndProgram"}},    // a failure
      {"/p 200", false, 0, {"stand-in preview 200", "EndProgram"}},
  };
  for (const auto& r : rows) {
    h.log.clear();
    h.argumentText = r.args;
    saverFails = r.fails;
    std::optional<int> status;
    try {
      Velmora_B2::RunToEnd();
    } catch (const plat::ProgramEnded& e) {
      status = e.status;
    }
    EXPECT_EQ(status, r.status) << r.args;
    ASSERT_GE(h.log.size(), r.tail.size()) << r.args;
    EXPECT_EQ(Log(h.log.end() - static_cast<std::ptrdiff_t>(r.tail.size()), h.log.end()), r.tail)
        << r.args;
    EXPECT_EQ(std::count(h.log.begin(), h.log.end(), "EndProgram"), 1) << r.args;
  }
}

// Hiding the cursor lowers the count from 3 to 2, and the saver must receive that result, not the
// count before the call.
TEST_F(MainTest, CursorCountHoldsWhatShowCursorReturned) {
  h.cursorCount = 3;
  Run("/s");
  ASSERT_TRUE(CursorCount.has_value());
  EXPECT_EQ(*CursorCount, 2);
}

TEST_F(MainTest, TheSeedReachesEverySaverWindowOnItsStartUp) {
  Run("/s");
  EXPECT_EQ(Seed, std::nullopt) << "none chosen: the time of day";
  EXPECT_EQ(Velmora_B2::LockStartUp().seed, std::nullopt);
  Velmora_B2::SetSeed(7);
  for (const char* args : {"/s", ""}) {
    Seed.reset();
    Run(args);
    EXPECT_EQ(Seed, 7) << "'" << args << "'";
  }
  // The locker's window: the seed alone, nothing of the start-up's saver.
  h.argumentText = "--lock";
  const saver::StartUp lock = Velmora_B2::LockStartUp();
  EXPECT_EQ(lock.seed, 7);
  EXPECT_EQ(lock.mode, "");
  EXPECT_EQ(lock.command, "");
  EXPECT_FALSE(lock.isWindowsNT);
  EXPECT_FALSE(lock.enableSystemKeys);
  EXPECT_FALSE(lock.cursorCount.has_value());
}

TEST_F(MainTest, IsWindowsNtAsksAnewAndTreatsAFailedCallAs9x) {
  EXPECT_EQ(Velmora_B2::IsWindowsNT(), vb::kTrue);
  h.platformId = plat::VER_PLATFORM_WIN32_WINDOWS;
  EXPECT_EQ(Velmora_B2::IsWindowsNT(), vb::kFalse);
  h.platformId = plat::VER_PLATFORM_WIN32_NT;
  // The platform still says NT here, so the false answer can come only from the failed call.
  h.versionCallFails = true;
  EXPECT_EQ(Velmora_B2::IsWindowsNT(), vb::kFalse);
  // One log entry for each of the three questions: the answer is not kept between calls.
  EXPECT_EQ(h.log.size(), 3u);
}

// True is -1 and its complement is 0; false is 0 and its complement is -1.
TEST_F(MainTest, EnableSystemKeysPassesTheComplement) {
  Velmora_B2::EnableSystemKeys(vb::kTrue);
  Velmora_B2::EnableSystemKeys(vb::kFalse);
  EXPECT_EQ(h.log, (Log{"SystemParametersInfoA(97, 0, null, 0)",
                        "SystemParametersInfoA(97, -1, null, 0)"}));
}

TEST_F(MainTest, PasswordServiceThatCannotLoadIsAnUnhandledError) {
  // The password call is reached only on 9x; on NT the run would end before the library is needed.
  h.platformId = plat::VER_PLATFORM_WIN32_WINDOWS;
  h.passwordServicesLoad = false;
  EXPECT_EQ(Run("/a 5"), 1);
  EXPECT_EQ(h.log.back(), "UnhandledError 53");
}

}  // namespace
