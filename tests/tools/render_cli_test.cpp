// The tool's output formats are read by other programs: check them end to end.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct Result {
  int status;
  std::string out;
};

Result RunTool(const std::string& args) {
  const std::string cmd = std::string(VELMORA_RENDER) + " " + args + " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int st = pclose(p);
  return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, out};
}

std::string Line(const std::string& text, int index) {
  size_t pos = 0;
  for (int i = 0; i < index; ++i) pos = text.find('\n', pos) + 1;
  return text.substr(pos, text.find('\n', pos) - pos);
}

TEST(RenderMesh, PrintsCountThenEveryRecord) {
  const Result r = RunTool("mesh");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(Line(r.out, 0), "count=2646 upper=5400");
  EXPECT_EQ(Line(r.out, 1), "0 -3 -0.0891682282 -3 0 0 0 0 0");
  EXPECT_EQ(Line(r.out, 2646), "2645 3.29999995 -0.09989658 3.29999995 0 0 0 0 0");
  EXPECT_EQ(Line(r.out, 5401), "5400 0 0 0 0 0 0 0 0");
}

TEST(RenderMesh, OptionsReachTheBuild) {
  const Result r = RunTool("mesh --frame 100 --freq 1.5 --height 0.5 --size 1");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(Line(r.out, 1).substr(0, 16), "0 -3 -0.35473257");
}

TEST(RenderMesh, BadArgumentsExitWithStatus2) {
  for (const char* args : {"mesh --frame x", "mesh --frame 2147483648", "mesh --size",
                           "mesh --bogus 1", "mesh stray", "nosuchcommand"}) {
    EXPECT_EQ(RunTool(args).status, 2) << args;
  }
}

}  // namespace
