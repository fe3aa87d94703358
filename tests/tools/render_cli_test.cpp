// The tool's output formats are read by other programs: check them end to end.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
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

TEST(RenderFormats, SweepSceneAndBenchPrintTheirFixedLines) {
  const Result sweep = RunTool("sweep --passes 2");
  ASSERT_EQ(sweep.status, 0);
  EXPECT_EQ(sweep.out,
            "pass 1 0.000500000024 0.10050000002374873 1.00049996\n"
            "pass 2 0.000500000024 0.10100000004749746 1.00099993\n");
  const Result scene = RunTool("scene --size 1024x768");
  ASSERT_EQ(scene.status, 0);
  for (const char* line :
       {"SurfDesc.flags 7\n", "SurfDesc.caps 8256\n", "SurfDesc.width 1024\n",
        "SrcRect 0 0 1024 768\n", "Viewport 0 0 1024 768 0 1\n", "ClearRect(0) 0 0 1024 768\n",
        "CULLMODE 1\n", "FILLMODE 2\n", "SHADEMODE 1\n", "LightList(0).name Sun\n",
        "LightList(0).range 1000\n", "LightList(0).enabled 1\n"}) {
    EXPECT_NE(scene.out.find(line), std::string::npos) << line;
  }
  const Result bench = RunTool("bench --size 64x48 --passes 3");
  ASSERT_EQ(bench.status, 0);
  EXPECT_EQ(bench.out.rfind("size=64x48 passes=3 fps=", 0), 0u) << bench.out;
  for (const char* key : {" mesh_us=", " draw_us=", " present_us=", " touch_us=", " ratio="}) {
    EXPECT_NE(bench.out.find(key), std::string::npos) << key;
  }
}

TEST(RenderFormats, SettingsStateIsOneObjectPerFrame) {
  const Result r = RunTool("settings-state --frames 2");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(
      Line(r.out, 0).rfind(
          "{\"frame\":0,\"wave_phase\":0,\"angle_x\":0,\"angle_z\":1,\"angle_y\":1,\"gain\":512,"
          "\"colors\":[62207,",
          0),
      0u);
  EXPECT_EQ(Line(r.out, 1).rfind("{\"frame\":1,\"wave_phase\":0.5,", 0), 0u);
  const std::string first = Line(r.out, 0);
  size_t points = 0;
  for (size_t p = first.find("\"rot\":[") + 6; (p = first.find('[', p + 1)) != std::string::npos;)
    ++points;
  EXPECT_EQ(points, 400u);
}

TEST(RenderFormats, PicturesAreWrittenWhereAsked) {
  const std::string dir = ::testing::TempDir() + "velmora-cli";
  std::system(("rm -rf " + dir + " && mkdir -p " + dir).c_str());
  EXPECT_EQ(RunTool("frames --size 80x60 --frames 2-3 --seed 7 --out " + dir).status, 0);
  EXPECT_EQ(RunTool("preview --size 160x120 --out " + dir + "/preview.png").status, 0);
  EXPECT_EQ(RunTool("settings --frames 2 --out " + dir).status, 0);
  for (const char* f : {"/frame-000002.png", "/frame-000003.png", "/preview.png",
                        "/settings-000000.png", "/settings-000001.png"}) {
    FILE* file = std::fopen((dir + f).c_str(), "rb");
    EXPECT_NE(file, nullptr) << f;
    if (file) std::fclose(file);
  }
  FILE* none = std::fopen((dir + "/frame-000001.png").c_str(), "rb");
  EXPECT_EQ(none, nullptr) << "only the passes asked for are written";
  if (none) std::fclose(none);
  EXPECT_EQ(RunTool("frames --size 80x60 --light 0.5,0.5 --out " + dir).status, 2);
  EXPECT_EQ(RunTool("frames --size 80x60 --light 1,0,0 --out " + dir).status, 2);
  EXPECT_EQ(RunTool("frames --size 80x60 --frames 5-3 --out " + dir).status, 2);
}

}  // namespace
