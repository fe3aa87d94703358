// --help and --version: answered only as the whole command line, and a stdout that cannot take
// the answer is an error.
#include "startup/usage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "velmora_version.h"

namespace {

using Args = std::vector<std::string>;

// Runs the request with a temporary file as stdout; returns the status and what was written.
std::pair<std::optional<int>, std::string> Answer(const Args& args) {
  // tmpfile opens for reading and writing and removes the file on close, so each call starts with
  // an empty stdout and leaves nothing behind.
  std::FILE* out = std::tmpfile();
  EXPECT_NE(out, nullptr);
  const std::optional<int> status = Velmora_B2::AnswerInformationRequest(args, out);
  // C requires a repositioning call between writing and reading on one stream. It also brings the
  // reader back to the first byte of the answer; without it the text would come out empty.
  std::rewind(out);
  std::string text;
  char buf[512];
  // The loop ends on a read of zero bytes. Appending by count rather than as a C string keeps an
  // answer longer than 512 bytes whole.
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, out)) > 0;) text.append(buf, n);
  std::fclose(out);
  return {status, text};
}

TEST(UsageTest, HelpNamesEveryModeAndVersionTheVersion) {
  const auto [helpStatus, help] = Answer({"--help"});
  EXPECT_EQ(helpStatus, 0);
  EXPECT_EQ(help, Velmora_B2::UsageText());
  // The test puts a newline and two spaces before each entry, so a mode must open its own line and
  // not just be mentioned in some sentence. The entries with two spaces of their own, such as "
  // --grace SECONDS", must therefore stand four spaces deep, below the option they belong to.
  for (const char* mode :
       {"/s ", "(nothing)", "/c ", "/p WINDOW", "/a WINDOW", "--seed N", "--lock ",
        "  --grace SECONDS", "  --daemonize", "--idle SECONDS", "--help", "--version"})
    EXPECT_NE(help.find(std::string("\n  ") + mode), std::string::npos) << mode;
  const auto [versionStatus, version] = Answer({"--version"});
  EXPECT_EQ(versionStatus, 0);
  // The literals are joined at compile time, so VELMORA_VERSION has to be a string literal macro.
  EXPECT_EQ(version, "velmora " VELMORA_VERSION "\n");
}

// A request matches exactly: another case, a trailing blank, a longer word or a second argument
// makes it an ordinary command line. Such a line yields no status, which differs from status 0,
// and writes nothing.
TEST(UsageTest, EveryOtherCommandLineKeepsItsScreenSaverMeaning) {
  for (const Args& args : std::vector<Args>{{},
                                            {"/s"},
                                            {"/c"},
                                            {"/p", "123"},
                                            {"/a", "5"},
                                            {"-h"},
                                            {"--HELP"},
                                            {"--help "},
                                            {"--help", "/s"},
                                            {"/s", "--version"},
                                            {"--version", "--help"},
                                            {"--versions"}}) {
    const auto [status, text] = Answer(args);
    EXPECT_FALSE(status.has_value()) << testing::PrintToString(args);
    EXPECT_EQ(text, "");
  }
}

TEST(UsageTest, SeedComesAfterTheModeAndLeavesTheRestAsItWas) {
  constexpr std::nullopt_t none = std::nullopt;
  struct Case {
    Args args;
    Args rest;                    // what the start-up then reads
    std::optional<int32_t> seed;  // none: the time of day
    // A row with a message leaves rest and seed at placeholders, because the loop does not compare
    // them for a refused command line.
    const char* problem;          // part of the message, or null when taken
  } cases[] = {
      {{"/s", "--seed", "7"}, {"/s"}, 7, nullptr},
      {{"--seed", "86399"}, {}, 86399, nullptr},  // the mode without arguments
      {{"/p", "123", "--seed", "0"}, {"/p", "123"}, 0, nullptr},
      {{"/s", "--seed", "000000007"}, {"/s"}, 7, nullptr},  // leading zeros are digits
      {{"--lock", "--grace", "5", "--seed", "9"}, {"--lock", "--grace", "5"}, 9, nullptr},
      {{"/s"}, {"/s"}, none, nullptr},
      {{}, {}, none, nullptr},
      {{"/s", "--seed"}, {}, none, "wants a second of the day"},
      {{"/s", "--seed", "86400"}, {}, none, "wants a second of the day"},
      {{"/s", "--seed", "-1"}, {}, none, "wants a second of the day"},
      {{"/s", "--seed", "-0"}, {}, none, "wants a second of the day"},
      {{"/s", "--seed", "+7"}, {}, none, "wants a second of the day"},
      {{"/s", "--seed", " 7"}, {}, none, "wants a second of the day"},
      {{"/s", "--seed", "7x"}, {}, none, "wants a second of the day"},
      {{"/s", "--seed", "0x10"}, {}, none, "wants a second of the day"},
      {{"/s", "--seed", ""}, {}, none, "wants a second of the day"},
      {{"/s", "--seed", "99999999999999999999"}, {}, none, "wants a second of the day"},
      {{"/s", "--seed", "1", "--seed", "2"}, {}, none, "more than once"},
      {{"--seed", "7", "/s"}, {}, none, "after the mode"},
  };
  for (const Case& c : cases) {
    // TakeSeedOption cuts the option out of the vector it is given, so it works on a copy and
    // c.args stays whole for the failure message.
    Args args = c.args;
    std::optional<int32_t> seed;
    const std::string problem = Velmora_B2::TakeSeedOption(args, seed);
    const std::string shown = testing::PrintToString(c.args);
    if (c.problem) {
      EXPECT_NE(problem.find(c.problem), std::string::npos) << shown << " -> " << problem;
      continue;
    }
    EXPECT_EQ(problem, "") << shown;
    EXPECT_EQ(args, c.rest) << shown;
    EXPECT_EQ(seed, c.seed) << shown;
  }
}

// Writes to /dev/full fail with "no space left". The version line is too short to fill stdio's
// buffer, so its failure shows up at the flush, and status 1 needs an answer that flushes before
// it judges.
TEST(UsageTest, AnOutputThatCannotTakeItIsStatusOne) {
  std::FILE* full = std::fopen("/dev/full", "w");
  if (!full) GTEST_SKIP() << "no /dev/full";
  for (const char* request : {"--help", "--version"})
    EXPECT_EQ(Velmora_B2::AnswerInformationRequest({request}, full), 1) << request;
  std::fclose(full);
}

}  // namespace
