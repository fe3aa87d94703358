// The tool's output formats are read by other programs: check them end to end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

// posix_spawn takes the environment as an argument; passing this one lets the tool inherit the
// test's own.
extern char** environ;

namespace {

// RunArgs also returns status -3 when the tool could not be started. What the tool writes to a
// terminal is collected in err, so with both streams on the terminal out stays empty and err holds
// the two mixed. With the standard descriptors closed both strings stay empty.
struct Result {
  int status;  // the exit status; -1 killed by a signal, -2 killed after the time limit
  std::string out, err;
};

// closeStandard is looked at first and makes RunArgs ignore the other fields. After that
// stdoutTerminal goes before stdoutFile, and an empty stdoutFile means the pipe.
struct How {
  bool closeStandard = false;   // the tool starts with descriptors 0, 1 and 2 closed
  bool stderrTerminal = false;  // stderr is a pseudo-terminal (stdout stays a pipe)
  bool stdoutTerminal = false;  // with stderrTerminal: stdout is that terminal too
  std::string stdoutFile;       // stdout goes to this file
};
How ClosedStandard() {
  How h;
  h.closeStandard = true;
  return h;
}
How StderrTerminal() {
  How h;
  h.stderrTerminal = true;
  return h;
}
How BothTerminal() {
  How h;
  h.stderrTerminal = h.stdoutTerminal = true;
  return h;
}
How StdoutTo(const std::string& file) {
  How h;
  h.stdoutFile = file;
  return h;
}

// Runs the tool, reading its stdout and stderr as it writes them. A run that outlives the time
// limit is killed: the tool must end, whatever it is given.
Result RunArgs(const std::vector<std::string>& args, const How& how = {}) {
  std::vector<std::string> all = {VELMORA_RENDER};
  all.insert(all.end(), args.begin(), args.end());
  // argv holds pointers into the strings of all, so it is filled only after all has its final
  // size; a later insertion could move the strings and leave the pointers dangling.
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  // posix_spawn finds the end of the arguments by this null pointer.
  argv.push_back(nullptr);

  int out[2] = {-1, -1}, err[2] = {-1, -1};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (how.closeStandard) {
    // These closes happen in the child, so the test's own descriptors 0 to 2 stay open.
    for (int fd = 0; fd <= 2; ++fd) posix_spawn_file_actions_addclose(&fa, fd);
  } else {
    // Close-on-exec keeps the tool from inheriting the pipe's original descriptors; the copies
    // that dup2 makes on 1 and 2 do not carry the flag and survive. The stdout pipe is made even
    // when stdout goes to a terminal or a file: the tool then holds no end of it, and it reads as
    // ended at once.
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    if (how.stderrTerminal) {
      EXPECT_EQ(openpty(&err[0], &err[1], nullptr, nullptr, nullptr), 0);
      // openpty has no flag for close-on-exec, so it is set afterwards on both ends.
      fcntl(err[0], F_SETFD, FD_CLOEXEC);
      fcntl(err[1], F_SETFD, FD_CLOEXEC);
    } else {
      EXPECT_EQ(pipe2(err, O_CLOEXEC), 0);
    }
    if (how.stdoutTerminal) {
      posix_spawn_file_actions_adddup2(&fa, err[1], 1);
    } else if (how.stdoutFile.empty()) {
      posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    } else {
      // Opened in the child, directly as descriptor 1. Without O_CREAT the file must already
      // exist, as /dev/full does, and the mode 0 is unused.
      posix_spawn_file_actions_addopen(&fa, 1, how.stdoutFile.c_str(), O_WRONLY, 0);
    }
    posix_spawn_file_actions_adddup2(&fa, err[1], 2);
  }
  pid_t pid = -1;
  // posix_spawn does not search PATH, so VELMORA_RENDER must be a usable path. It reports failure
  // through its return value, not through errno.
  const int spawned = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  EXPECT_EQ(spawned, 0) << VELMORA_RENDER;
  if (spawned != 0) return {-3, "", ""};

  Result r{-1, "", ""};
  // The tool's stdout and stderr; one that has ended stays in place with a negative descriptor,
  // which poll passes over.
  std::array<pollfd, 2> fds = {{{-1, POLLIN, 0}, {-1, POLLIN, 0}}};
  const std::array<std::string*, 2> sinks = {&r.out, &r.err};
  // Counts the streams that have not ended. With closed standard descriptors it stays 0, the
  // reading loop is skipped, and only the wait for the exit remains.
  int live = 0;
  if (!how.closeStandard) {
    // The test must give up its own writing ends. While it held one, the stream would not end
    // after the tool's exit, and the loop below would run into the time limit.
    close(out[1]);
    close(err[1]);
    fds[0].fd = out[0];
    fds[1].fd = err[0];
    live = 2;
  }
  // A steady clock does not jump when the system time is set. The one deadline covers both the
  // reading and the wait for the exit.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool timedOut = false;
  while (live > 0 && !timedOut) {
    // The 100 ms timeout lets the loop come round to the deadline check even while the tool writes
    // nothing.
    poll(fds.data(), fds.size(), 100);
    for (size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0) continue;
      char buf[4096];
      // Reading is tried only where poll reported something, since a read from a silent pipe would
      // block past the deadline. POLLHUP counts as well: the last bytes and the end itself may
      // arrive with it. The value -2 means "not read", apart from the -1 of a failed read, so
      // errno is not consulted for it.
      const ssize_t n = (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0
                            ? read(fds[i].fd, buf, sizeof buf)
                            : -2;
      if (n > 0) sinks[i]->append(buf, static_cast<size_t>(n));
      if (n == 0 || (n == -1 && errno != EINTR)) {  // a terminal's end reads as EIO
        close(fds[i].fd);
        // The negative number takes the stream out of poll and also tells the cleanup after a
        // timeout that it is closed already.
        fds[i].fd = -1;
        --live;
      }
    }
    timedOut = std::chrono::steady_clock::now() > deadline;
  }
  int st = 0;
  // Ended streams do not yet mean an ended process. WNOHANG makes waitpid return 0 while the tool
  // still runs, so this loop looks every 10 ms and can still give up at the deadline.
  while (!timedOut && waitpid(pid, &st, WNOHANG) == 0) {
    usleep(10000);
    timedOut = std::chrono::steady_clock::now() > deadline;
  }
  if (timedOut) {
    // SIGKILL cannot be caught or ignored, so the blocking waitpid after it gets its child and
    // leaves no zombie.
    kill(pid, SIGKILL);
    waitpid(pid, &st, 0);
    for (const pollfd& f : fds) {
      if (f.fd >= 0) close(f.fd);
    }
    r.status = -2;
    return r;
  }
  // WEXITSTATUS has a meaning only after a normal exit, hence the test with WIFEXITED first.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// Splits at white space, so an empty argument or one with a blank in it cannot be written this
// way; such cases call RunArgs. An empty string runs the tool without arguments.
Result RunTool(const std::string& args) {
  std::istringstream words(args);
  std::vector<std::string> v;
  for (std::string w; words >> w;) v.push_back(w);
  return RunArgs(v);
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// A fresh empty directory for one test, of this process: two test runs at once on one machine
// must not share it.
std::string FreshDir(const std::string& name) {
  const std::string dir = ::testing::TempDir() + name + "-" + std::to_string(getpid());
  // The process id keeps two runs apart, but a second call with the same name in one run gets the
  // same path, so what the first call left there is removed.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// A PNG file begins with its eight-byte signature.
bool IsPng(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  unsigned char sig[8] = {};
  const size_t n = std::fread(sig, 1, sizeof sig, f);
  std::fclose(f);
  const unsigned char want[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // The count is checked first, so a file shorter than the signature is refused.
  return n == 8 && std::equal(sig, sig + 8, want);
}

// Returns the line with the given index, counted from 0, without its newline. The text must hold
// at least index newlines: past the last one, npos + 1 wraps to 0 and the search begins again at
// the first line.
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
  // The first 16 characters are the index, the x value and the height, "0 -3 " and "-0.35473257";
  // the rest of the record is not compared here.
  EXPECT_EQ(Line(r.out, 1).substr(0, 16), "0 -3 -0.35473257");
}

TEST(RenderMesh, BadArgumentsExitWithStatus2) {
  // 2147483648 is one more than a signed 32-bit integer can hold. The last entry is the tool
  // started with no command at all.
  for (const char* args : {"mesh --frame x", "mesh --frame 2147483648", "mesh --size",
                           "mesh --bogus 1", "mesh stray", "nosuchcommand", ""}) {
    EXPECT_EQ(RunTool(args).status, 2) << args;
  }
}

TEST(RenderFormats, SweepSceneAndBenchPrintTheirFixedLines) {
  const Result sweep = RunTool("sweep --passes 2");
  ASSERT_EQ(sweep.status, 0);
  // The digits are compared as text, so a change of precision or print format shows. The step
  // 0.0005 held as a single prints as 0.000500000024; the second column is 0.1 plus one such step
  // after pass 1 and plus two after pass 2, printed with the digits of a double.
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
  // rfind with position 0 looks at the start only, so it tests a prefix. The timings differ from
  // run to run, which is why just their keys are looked for, while idle_ms has a known value and
  // must end the line.
  EXPECT_EQ(bench.out.rfind("size=64x48 passes=3 fps=", 0), 0u) << bench.out;
  for (const char* key :
       {" mesh_us=", " draw_us=", " present_us=", " touch_us=", " ratio=", " idle_ms=0\n"}) {
    EXPECT_NE(bench.out.find(key), std::string::npos) << key;
  }
  const Result idle = RunTool("bench --size 64x48 --passes 2 --idle 5");
  ASSERT_EQ(idle.status, 0);
  EXPECT_NE(idle.out.find(" idle_ms=5\n"), std::string::npos) << idle.out;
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
  // The phase goes from 0 in frame 0 to 0.5 in frame 1, so the state is seen to advance between
  // the two objects.
  EXPECT_EQ(Line(r.out, 1).rfind("{\"frame\":1,\"wave_phase\":0.5,", 0), 0u);
  const std::string first = Line(r.out, 0);
  size_t points = 0;
  // The +6 lands on the bracket that opens the rot array itself, and the search then goes on from
  // the character after it. Each further bracket up to the end of the line counts as one point, so
  // an array added after rot would change the count.
  for (size_t p = first.find("\"rot\":[") + 6; (p = first.find('[', p + 1)) != std::string::npos;)
    ++points;
  EXPECT_EQ(points, 400u);
}

TEST(RenderFormats, PicturesAreWrittenWhereAsked) {
  const std::string dir = FreshDir("velmora-cli");
  // Both ends of A-B are included and a picture is named after its pass in six digits, so 2-3
  // gives frame-000002 and frame-000003. The settings pictures count from 0, so two frames give
  // 000000 and 000001.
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

// A seed is a second of the day: the same seed draws the same picture on every run (the light
// of a start at that second, not the time of day).
TEST(RenderFormats, ASeedDrawsTheSamePictureEveryRun) {
  // A file that cannot be opened comes back as an empty string.
  auto bytes = [](const std::string& path) {
    std::string data;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
      char buf[4096];
      for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) data.append(buf, n);
      std::fclose(f);
    }
    return data;
  };
  std::vector<std::string> pictures;
  // 0 and 86399 are the first and the last second of a day. Each is drawn twice with the other in
  // between.
  for (const char* seed : {"0", "86399", "0", "86399"}) {
    // The repeated seed gets the same directory name, and FreshDir empties it, so the second
    // picture has to be drawn again and cannot be the first one left over.
    const std::string dir = FreshDir(std::string("velmora-seed-") + seed);
    ASSERT_EQ(RunArgs({"frames", "--size", "64x48", "--seed", seed, "--out", dir}).status, 0);
    pictures.push_back(bytes(dir + "/frame-000001.png"));
    // Without this check two missing pictures would compare as equal.
    ASSERT_FALSE(pictures.back().empty()) << seed;
  }
  EXPECT_EQ(pictures[0], pictures[2]);
  EXPECT_EQ(pictures[1], pictures[3]);
  // Guards against a seed that is accepted but has no effect, which the two comparisons above
  // would not notice.
  EXPECT_NE(pictures[0], pictures[1]);
}

// `COMMAND --help` (or -h) shows that command's options on stdout, with status 0, and nothing
// is drawn; --help as an option's value is that value.
TEST(RenderOptions, EachCommandHasItsOwnHelp) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> shown;  // parts of what stdout says
  } cases[] = {
      {{"frames", "--help"},
       {"usage: velmora-render frames ", "--size WxH", "--frames A-B", "--light R,G,B", "--seed N",
        "0 to 86399", "--out DIR"}},
      {{"frames", "--size", "8x8", "-h"}, {"usage: velmora-render frames "}},
      {{"mesh", "--help"},
       {"usage: velmora-render mesh ", "--size S", "--frame N", "--freq F", "--height H"}},
      {{"sweep", "--help"}, {"usage: velmora-render sweep ", "--passes N"}},
      {{"scene", "--help"}, {"usage: velmora-render scene ", "--size WxH"}},
      {{"bench", "--help"}, {"usage: velmora-render bench ", "--passes N", "--idle MS"}},
      {{"preview", "--help"}, {"usage: velmora-render preview ", "--out FILE"}},
      {{"settings", "--help"}, {"usage: velmora-render settings ", "--frames K", "--out DIR"}},
      {{"settings-state", "--help"}, {"usage: velmora-render settings-state ", "--frames K"}},
  };
  // The parts are searched for one by one, so the wording around them may change freely; the
  // status, the empty stderr and the parts listed are what is fixed.
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    const Result r = RunArgs(c.args);
    EXPECT_EQ(r.status, 0) << line << r.err;
    EXPECT_EQ(r.err, "") << line;
    for (const std::string& part : c.shown) {
      EXPECT_NE(r.out.find(part), std::string::npos) << line << "lacks " << part << ":\n" << r.out;
    }
  }
  const Result top = RunArgs({"--help"});
  EXPECT_EQ(top.status, 0);
  // The general help has to point the reader to the help of the single commands.
  EXPECT_NE(top.out.find("COMMAND --help"), std::string::npos) << top.out;
  // A value, not a request: a directory of that name, which does not exist.
  const Result value = RunArgs({"frames", "--out", "--help"});
  // The word after --out is taken as its value before it could count as a request, so the run ends
  // with the directory error and status 2, not with help and status 0.
  EXPECT_EQ(value.status, 2);
  EXPECT_NE(value.err.find("'--help' is not a directory"), std::string::npos) << value.err;
  // The command name is judged first: asking an unknown command for help is still an error.
  EXPECT_EQ(RunArgs({"nosuchcommand", "--help"}).status, 2);
  // Help to a stdout that cannot take it is a failure.
  EXPECT_EQ(RunArgs({"frames", "--help"}, StdoutTo("/dev/full")).status, 1);
}

struct BadRow {
  std::vector<std::string> args;
  std::string message;  // a part of what stderr says
};

// Every option error is found before any work, exits with 2 and says what was wrong.
TEST(RenderOptions, BadInvocationsExitWith2AndSayWhy) {
  // The rows share this directory, so a picture written by one of the refused frames runs could
  // still be found by the check at the end.
  const std::string dir = FreshDir("velmora-bad-options");
  const std::string file = dir + "/plain-file";
  // An empty file made here gives a path that exists without being a directory, a different case
  // from dir + "/missing".
  std::fclose(std::fopen(file.c_str(), "w"));
  // One message serves both a side out of range, such as 8193, and a malformed text, such as "10x"
  // or "10X10", so the rows for both kinds share it.
  const std::string big = "wants WxH, each side from 1 to 8192 pixels";
  // A draw runs from 0 up to but not including 1. The row with 0.99999999 is refused like 1
  // itself: the nearest single to it is 1.
  const std::string draws = "--light wants three draws R,G,B";
  const std::vector<BadRow> rows = {
      {{"frames", "--out", ""}, "--out wants a directory, got ''"},
      {{"frames", "--size", "80x60"}, "--out DIR is required"},
      {{"frames", "--out", file}, "is not a directory"},
      {{"frames", "--out", dir + "/missing"}, "is not a directory"},
      {{"settings", "--out", ""}, "--out wants a directory"},
      {{"settings", "--out", file}, "is not a directory"},
      {{"preview", "--out", ""}, "--out wants a file name, got ''"},
      {{"preview", "--out", dir}, "is a directory"},
      {{"preview", "--out", dir + "/missing/p.png"}, "cannot create"},
      {{"preview"}, "--out FILE.png is required"},
      {{"frames", "--size", "8193x10", "--out", dir}, big},
      {{"bench", "--size", "16384x16384"}, big},
      {{"scene", "--size", "10x8193"}, big},
      {{"scene", "--size", " 10x10"}, big},
      {{"scene", "--size", "10x10 "}, big},
      {{"scene", "--size", "+10x+10"}, big},
      {{"scene", "--size", "0x10"}, big},
      {{"scene", "--size", "10x10x10"}, big},
      {{"scene", "--size", "10X10"}, big},
      {{"scene", "--size", "0x10x10"}, big},
      {{"scene", "--size", "10x"}, big},
      {{"frames", "--light", "0.1,0.2,0.3,0.4", "--out", dir}, draws},
      {{"frames", "--light", "0x0.8,0,0", "--out", dir}, draws},
      {{"frames", "--light", "0.5,0.5", "--out", dir}, draws},
      {{"frames", "--light", "0.5,0.5,", "--out", dir}, draws},
      {{"frames", "--light", "1,0,0", "--out", dir}, draws},
      {{"frames", "--light", "0.99999999,0,0", "--out", dir}, draws},
      {{"frames", "--light", " 0.5,0,0", "--out", dir}, draws},
      {{"frames", "--light", "-0.1,0,0", "--out", dir}, draws},
      {{"frames", "--light", "0.5,0,0", "--seed", "1", "--out", dir}, "exclude each other"},
      {{"frames", "--frames", "5-3", "--out", dir}, "A <= B"},
      {{"frames", "--frames", "0-3", "--out", dir}, "from 1 to 2147483647"},
      {{"frames", "--frames", "+2", "--out", dir}, "from 1 to 2147483647"},
      {{"frames", "--seed", "0x10", "--out", dir}, "--seed wants an integer"},
      // A second of the day: -1 is none, and nothing else outside the day has a light.
      {{"frames", "--seed", "-1", "--out", dir}, "--seed wants an integer from 0 to 86399"},
      {{"frames", "--seed", "86400", "--out", dir}, "--seed wants an integer from 0 to 86399"},
      {{"frames", "--seed", "-86400", "--out", dir}, "--seed wants an integer from 0 to 86399"},
      {{"frames", "--seed", "+7", "--out", dir}, "--seed wants an integer from 0 to 86399"},
      {{"frames", "--seed", " 7", "--out", dir}, "--seed wants an integer from 0 to 86399"},
      {{"frames", "--seed", "", "--out", dir}, "--seed wants an integer from 0 to 86399"},
      {{"frames", "--seed", "18446744073709551623", "--out", dir}, "from 0 to 86399"},
      {{"frames", "--frames", "2-", "--out", dir}, "from 1 to 2147483647"},
      {{"frames", "--frames", "-2", "--out", dir}, "from 1 to 2147483647"},
      {{"frames", "--frames", "1-4294967297", "--out", dir}, "from 1 to 2147483647"},
      {{"scene", "--size", "4294967306x10"}, big},  // 2^32 + 10: no wrap to 10
      {{"mesh", "--frame", "+1"}, "--frame wants an integer"},
      {{"mesh", "--frame", "9223372036854775808"}, "--frame wants an integer"},
      {{"bench", "--idle", "-1"}, "--idle wants an integer from 0 to 1000"},
      {{"mesh", "--size", "1", "--size", "1"}, "'--size' is given more than once"},
      {{"frames", "--out", dir, "--out", dir}, "'--out' is given more than once"},
      {{"mesh", "--size", "-1"}, "--size wants a positive number, got '-1'"},
      {{"mesh", "--size", "0"}, "--size wants a positive number"},
      {{"mesh", "--size", "nan"}, "--size wants a decimal number"},
      {{"mesh", "--height", "inf"}, "--height wants a decimal number"},
      {{"mesh", "--height", "1e400"}, "--height wants a decimal number"},
      {{"mesh", "--freq", "0x1p3"}, "--freq wants a decimal number"},
      {{"mesh", "--freq", "1e39"}, "out of the single range"},
      {{"mesh", "--frame", " 1"}, "--frame wants an integer"},
      {{"mesh", "--frame", "1.0"}, "--frame wants an integer"},
      {{"bench", "--passes", "abc"}, "--passes wants an integer from 1 to 2147483647, got 'abc'"},
      {{"sweep", "--passes", "0"}, "--passes wants an integer from 1 to 2147483647"},
      {{"bench", "--idle", "1001"}, "--idle wants an integer from 0 to 1000"},
      {{"settings-state", "--frames", "-1"}, "--frames wants an integer from 1 to 2147483647"},
      {{"settings", "--frames", "0", "--out", dir}, "--frames wants an integer from 1"},
      {{"mesh", "stray"}, "unexpected argument 'stray'"},
      {{"mesh", "--size"}, "'--size' needs a value"},
      {{"mesh", "--out", dir}, "unknown option '--out'"},
      {{"nosuchcommand"}, "unknown command 'nosuchcommand'"},
  };
  for (const BadRow& row : rows) {
    std::string shown;
    // The brackets make empty arguments and leading or trailing blanks visible in a failure
    // message.
    for (const std::string& a : row.args) shown += "[" + a + "] ";
    const Result r = RunArgs(row.args);
    EXPECT_EQ(r.status, 2) << shown << r.err;
    EXPECT_NE(r.err.find(row.message), std::string::npos) << shown << "said: " << r.err;
    // An empty stdout shows that no record was printed before the error was found.
    EXPECT_EQ(r.out, "") << shown;
  }
  // The light is wrong but the frame range is right, so a tool that checked its options while
  // drawing could have left frame 1 behind.
  EXPECT_EQ(RunArgs({"frames", "--frames", "1-2", "--light", "2,0,0", "--out", dir}).status, 2);
  EXPECT_FALSE(Exists(dir + "/frame-000001.png")) << "an option error comes before any frame";
}

// A picture or a record that does not reach its file completely is a failure, and the run
// stops at the first one.
TEST(RenderOptions, WriteFailuresExitWith1) {
  // /dev/full exists and is no directory, so it passes the option checks that end with status 2
  // and fails in the writing, which is status 1.
  const Result full = RunArgs({"preview", "--size", "8x8", "--out", "/dev/full"});
  EXPECT_EQ(full.status, 1);
  EXPECT_NE(full.err.find("cannot write /dev/full"), std::string::npos) << full.err;

  // With stdout on the full device the message still arrives, because stderr keeps its own pipe.
  const Result records = RunArgs({"mesh"}, StdoutTo("/dev/full"));
  EXPECT_EQ(records.status, 1);
  EXPECT_NE(records.err.find("cannot write the output"), std::string::npos) << records.err;

  const std::string dir = FreshDir("velmora-write-failures");
  // A directory where a picture should go: that picture cannot be written.
  mkdir((dir + "/frame-000002.png").c_str(), 0755);
  mkdir((dir + "/settings-000001.png").c_str(), 0755);
  // Of the passes 1 to 4 the second is blocked: picture 1 must be complete, the message must name
  // picture 2, and picture 3 must not exist.
  const Result frames = RunArgs({"frames", "--size", "40x30", "--frames", "1-4", "--out", dir});
  EXPECT_EQ(frames.status, 1);
  EXPECT_NE(frames.err.find("cannot write " + dir + "/frame-000002.png"), std::string::npos)
      << frames.err;
  EXPECT_TRUE(IsPng(dir + "/frame-000001.png"));
  EXPECT_FALSE(Exists(dir + "/frame-000003.png")) << "the run goes on after a failed picture";
  // These pictures count from 0, so of 0, 1 and 2 the middle one is blocked by the directory made
  // above.
  const Result settings = RunArgs({"settings", "--frames", "3", "--out", dir});
  EXPECT_EQ(settings.status, 1);
  EXPECT_NE(settings.err.find("settings-000001.png"), std::string::npos) << settings.err;
  EXPECT_TRUE(IsPng(dir + "/settings-000000.png"));
  EXPECT_FALSE(Exists(dir + "/settings-000002.png"));
}

// A host may start the tool with 0-2 closed; it must end as it does with them open, and
// write its pictures intact (a picture file must not take over the number of stdout).
TEST(RenderOptions, ClosedStandardDescriptors) {
  const std::string dir = FreshDir("velmora-closed-descriptors");
  // No pipes are connected in these runs, so the exit status and the files written are the
  // evidence there is.
  const How closed = ClosedStandard();
  EXPECT_EQ(RunArgs({"mesh", "--frame", "x"}, closed).status, 2);
  EXPECT_EQ(RunArgs({"mesh"}, closed).status, 0)
      << "the records go nowhere, not to a closed stdout";
  EXPECT_EQ(RunArgs({"sweep", "--passes", "3"}, closed).status, 0);
  // Even with nowhere to print the message, a failed write must still show in the status.
  EXPECT_EQ(RunArgs({"preview", "--size", "8x8", "--out", "/dev/full"}, closed).status, 1);
  EXPECT_EQ(RunArgs({"frames", "--size", "40x30", "--frames", "1-2", "--out", dir}, closed).status,
            0);
  // A newly opened file gets the lowest free number. With 0 to 2 closed a picture could become
  // descriptor 1, and text meant for stdout would end up inside it; the signature check covers the
  // start of the file.
  EXPECT_TRUE(IsPng(dir + "/frame-000001.png"));
  EXPECT_TRUE(IsPng(dir + "/frame-000002.png"));
}

// An empty last still asks for a successful run; it just must not mention the tool's name on
// stderr.
struct ProgressRow {
  std::vector<std::string> args;
  std::string last;  // the final progress line; empty: none for so short a run
};

// Long runs show how far they are on stderr when it is a terminal, and nothing in a pipe.
TEST(RenderOptions, ProgressOnlyOnATerminalForLongRuns) {
  const std::string dir = FreshDir("velmora-progress");
  const std::vector<ProgressRow> rows = {
      {{"frames", "--size", "16x16", "--frames", "1-150", "--out", dir},
       "velmora-render frames: 150/150 (100%)"},
      {{"settings", "--frames", "100", "--out", dir}, "velmora-render settings: 100/100 (100%)"},
      {{"settings-state", "--frames", "120"}, "velmora-render settings-state: 120/120 (100%)"},
      {{"sweep", "--passes", "300"}, "velmora-render sweep: 300/300 (100%)"},
      {{"bench", "--size", "16x16", "--passes", "200"}, "velmora-render bench: 200/200 (100%)"},
      {{"frames", "--size", "16x16", "--frames", "1-5", "--out", dir}, ""},
      {{"sweep", "--passes", "20"}, ""},
  };
  for (const ProgressRow& row : rows) {
    // The command and its last argument are enough to tell the rows apart in a message; for the
    // frames and settings rows that argument is the directory.
    const std::string shown = row.args[0] + " " + row.args[row.args.size() - 1];
    const Result tty = RunArgs(row.args, StderrTerminal());
    EXPECT_EQ(tty.status, 0) << shown;
    if (row.last.empty()) {
      EXPECT_EQ(tty.err.find("velmora-render"), std::string::npos) << shown << tty.err;
    } else {
      // Progress is redrawn in place, so the final line begins with a carriage return. The tool
      // ends it with a newline, which the terminal turns into "\r\n"; that is why the expected
      // text has both characters.
      EXPECT_NE(tty.err.find("\r" + row.last + "\r\n"), std::string::npos) << shown << tty.err;
      // Position 1 means that a single character, the carriage return, comes before it: progress
      // starts with step 1, and nothing else was written to stderr earlier.
      EXPECT_EQ(tty.err.find("velmora-render " + row.args[0] + ": 1/"), 1u) << "starts at once";
    }
    const Result pipe = RunArgs(row.args);
    EXPECT_EQ(pipe.status, 0) << shown;
    // (A sanitizer build may add its own summary.)
    EXPECT_EQ(pipe.err.find("velmora-render"), std::string::npos) << shown << pipe.err;
    if (row.args[0] != "bench") {  // its timings differ from run to run
      // The terminal is on stderr alone here, so stdout is a pipe in both runs and its bytes can
      // be compared directly.
      EXPECT_EQ(pipe.out, tty.out) << shown << ": the records are the same either way";
    }
  }
  // Records streaming to the same terminal show how far the run is by themselves.
  for (const char* records : {"sweep", "settings-state"}) {
    // The second letter tells the two commands apart, the w of "sweep" against the e of
    // "settings-state", because they name their count differently.
    const std::vector<std::string> args = {records, records[1] == 'w' ? "--passes" : "--frames",
                                           "300"};
    // Both streams arrive in err now, so one string can show that the records are there and the
    // progress lines are not.
    const Result both = RunArgs(args, BothTerminal());
    EXPECT_EQ(both.status, 0) << records;
    EXPECT_EQ(both.err.find("velmora-render"), std::string::npos) << records;
    EXPECT_NE(both.err.find("\r\n"), std::string::npos) << records << ": the records are there";
  }
  const Result frames =
      RunArgs({"frames", "--size", "16x16", "--frames", "1-100", "--out", dir}, BothTerminal());
  // This command puts its result into files, so progress is still shown although stdout is the
  // same terminal.
  EXPECT_NE(frames.err.find("velmora-render frames: 100/100 (100%)"), std::string::npos);
}

}  // namespace
