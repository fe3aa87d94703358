// What a test on a real display observes of the saver: the frames each window shows, a frame
// held still while input is still read, and the errors in asking for them.
#include "platform/api/frame_report.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/mode_windows.h"
#include "headless_fixture.h"
#include "runtime/random.h"
#include "startup/run.h"
#include "startup/startup.h"
#include "support/saver_session.h"

namespace {

long ProcessId() {
#ifdef _WIN32
  return _getpid();
#else
  return static_cast<long>(getpid());
#endif
}

void SetVariable(const char* name, const char* value) {
#ifdef _WIN32
  _putenv_s(name, value ? value : "");  // an empty value removes it
#else
  value ? setenv(name, value, 1) : unsetenv(name);
#endif
}

using Kind = headless::InputEvent::Kind;

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The environment a test on a display sets, undone afterwards.
class FrameControl {
 public:
  FrameControl(const char* report, const char* hold) {
    if (report) SetVariable("VELMORA_FRAME_REPORT", report);
    if (hold) SetVariable("VELMORA_HOLD_FRAME", hold);
    problem = plat::StartFrameReport();
  }
  ~FrameControl() {
    plat::StopFrameReport();
    SetVariable("VELMORA_FRAME_REPORT", nullptr);
    SetVariable("VELMORA_HOLD_FRAME", nullptr);
  }
  std::string problem;
};

class FrameReportTest : public HeadlessTest {
 protected:
  FrameReportTest()
      : path_(testing::TempDir() + "velmora-frames-" + std::to_string(ProcessId()) + "-" +
              testing::UnitTest::GetInstance()->current_test_info()->name()) {
    std::remove(path_.c_str());
    h.screen = {64, 48, 15, 15};
    h.logging = false;
    app::InstallModeWindows();
  }
  ~FrameReportTest() override {
    app::ReleaseModeWindows();
    Velmora_B2::SetModeWindows({});
    std::remove(path_.c_str());
  }
  std::string path_;
};

TEST_F(FrameReportTest, AHeldFrameStaysOnScreenAndEachFrameIsReportedOnce) {
  // What frame 4 is, drawn by a session of its own.
  vb::ScriptRnd({0.25f, 0.5f, 0.75f});
  plat::Image frame4;
  {
    support::SaverSession s(64, 48);
    s.stopAfter = 4;
    s.onCopied = [&](saver::Velmora_S& f) {
      if (f.Scene().FrameNo == 4) frame4 = s.h.Capture();
    };
    s.Run();
  }
  plat::Install(&h);
  ASSERT_GT(frame4.width, 0);

  FrameControl control(path_.c_str(), "4");
  ASSERT_EQ(control.problem, "");
  vb::ScriptRnd({0.25f, 0.5f, 0.75f});
  plat::Hwnd saver = 0;
  plat::Image shown;
  h.argumentText = "/s";
  h.onPump = [&](int64_t pump) {
    if (!h.OurWindows().empty()) saver = h.OurWindows()[0]->Handle();
    if (pump == 30) shown = h.Capture();
    if (pump == 30) h.Queue({Kind::kKeyDown});  // held, and still ended by a key
  };
  EXPECT_EQ(Velmora_B2::RunProgram(), 0);
  EXPECT_EQ(h.pumps, 31) << "the key is read while the frame is held";
  EXPECT_TRUE(shown.pixels == frame4.pixels) << "the held picture is frame 4";

  const std::string id = std::to_string(saver);
  std::vector<std::string> want = {"light 0.25 0.5 0.75", "picture 64 48"};
  for (int n = 1; n <= 4; ++n)
    want.push_back("frame " + std::to_string(n) + " " + id + " 0 0 64 48");
  EXPECT_EQ(Lines(path_), want);
#ifndef _WIN32
  struct stat st {};
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "only the user reads what the report says";
#endif
}

// What frame n of the saver is on a w x h screen, drawn by a session of its own.
plat::Image FrameOf(int32_t w, int32_t h, int32_t n) {
  vb::ScriptRnd({0.25f, 0.5f, 0.75f});
  plat::Image frame;
  support::SaverSession s(w, h);
  s.stopAfter = n;
  s.onCopied = [&](saver::Velmora_S& f) {
    if (f.Scene().FrameNo == n) frame = s.h.Capture();
  };
  s.Run();
  return frame;
}

TEST_F(FrameReportTest, AHeldFrameIsDrawnAnewAtANewSize) {
  // An output added while a test holds the frame: the larger picture shows the same frame, as
  // a run at that size from the start would, and every window reports it again.
  const plat::Image want = FrameOf(120, 90, 4);
  FrameControl control(path_.c_str(), "4");
  ASSERT_EQ(control.problem, "");
  vb::ScriptRnd({0.25f, 0.5f, 0.75f});
  support::SaverSession s(200, 150);
  s.stopAfter = 0;
  int passes = 0;
  plat::Image shown;
  s.onPassEnd = [&](saver::Velmora_S& f) {
    ++passes;
    if (passes == 8) {
      f.Move(0, 0, 120 * 15, 90 * 15);
      f.ResizeScene();
    }
    if (passes == 10) shown = s.h.Capture(), vbt::Unload(f);
  };
  s.Run();
  EXPECT_EQ(s.form->Scene().FrameNo, 4);
  // The window is the screen's top-left 120 x 90 now.
  ASSERT_EQ(want.width, 120);
  int differing = 0;
  for (int32_t y = 0; y < 90; ++y)
    for (int32_t x = 0; x < 120; ++x) differing += shown.Row(y)[x] != want.Row(y)[x];
  EXPECT_EQ(differing, 0) << "frame 4 drawn at the new size";
  const std::vector<std::string> lines = Lines(path_);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "picture 120 90");
  EXPECT_EQ(lines.back().rfind("frame 4 ", 0), 0u) << lines.back();
}

TEST_F(FrameReportTest, NothingIsWrittenOrHeldWithoutTheVariables) {
  FrameControl control(nullptr, nullptr);
  ASSERT_EQ(control.problem, "");
  EXPECT_FALSE(plat::FrameReportOn());
  EXPECT_FALSE(plat::HoldFrame().has_value());
  support::SaverSession s(32, 24);
  s.stopAfter = 6;
  s.Run();
  EXPECT_EQ(s.form->Scene().FrameNo, 6) << "no hold: every pass draws the next frame";
}

// A text the program shows (the locker's prompt): a line when it changes, one line always.
TEST_F(FrameReportTest, ATextIsReportedWhenItChanges) {
  FrameControl control(path_.c_str(), nullptr);
  ASSERT_EQ(control.problem, "");
  plat::ReportText("prompt", "Password:");
  plat::ReportText("prompt", "Password:");
  plat::ReportText("other", "Password:");
  plat::ReportText("prompt", "two\nlines");
  plat::ReportText("prompt", "");
  EXPECT_EQ(Lines(path_), (std::vector<std::string>{"prompt Password:", "other Password:",
                                                    "prompt two lines", "prompt"}));
}

TEST(FrameReportStart, BadValuesAreErrorsNamingWhatIsWrong) {
  struct Case {
    const char* report;
    const char* hold;
    const char* problem;  // part of the message
  } cases[] = {
      {nullptr, "0", "VELMORA_HOLD_FRAME wants a frame number"},
      {nullptr, "-3", "not '-3'"},
      {nullptr, "x", "VELMORA_HOLD_FRAME"},
      {nullptr, "4 ", "VELMORA_HOLD_FRAME"},
#ifndef _WIN32  // there, setting a variable empty removes it
      {nullptr, "", "VELMORA_HOLD_FRAME"},
#endif
      {nullptr, "99999999999", "VELMORA_HOLD_FRAME"},
      {"/nonexistent-directory/report", nullptr, "cannot write the frame report"},
  };
  for (const Case& c : cases) {
    FrameControl control(c.report, c.hold);
    EXPECT_NE(control.problem.find(c.problem), std::string::npos)
        << (c.hold ? c.hold : c.report) << " -> " << control.problem;
  }
  {
    // Each process a report of its own.
    const std::string pattern = testing::TempDir() + "velmora-%p.report";
    FrameControl own(pattern.c_str(), nullptr);
    ASSERT_EQ(own.problem, "");
    plat::ReportLight(0.5f, 0.5f, 0.5f);
    const long pid = ProcessId();
    const std::string path = testing::TempDir() + "velmora-" + std::to_string(pid) + ".report";
    EXPECT_EQ(Lines(path), std::vector<std::string>{"light 0.5 0.5 0.5"});
    std::remove(path.c_str());
  }
  FrameControl fine(nullptr, "12");
  EXPECT_EQ(fine.problem, "");
  EXPECT_EQ(plat::HoldFrame(), 12);
}

}  // namespace
