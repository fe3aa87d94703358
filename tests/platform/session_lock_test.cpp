// The session's lock files: held by one process at a time, and where there is no file to hold,
// the reason (the locker says it instead of skipping its second-start rule in silence).
#include "platform/linux/session_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

namespace {

// Gives each test a new, empty runtime directory, so the lock files of a running session are not
// touched, and puts the environment back afterwards.
class RuntimeDir : public ::testing::Test {
 protected:
  void SetUp() override {
    // Stays without a value when the variable was not set, so that TearDown can tell unset from
    // set to an empty string.
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) saved_ = old;
    // mkdtemp writes the final name over the X's, so this has to be a writable array. The
    // directory it makes has mode 0700.
    char t[] = "/tmp/velmora-runtime-XXXXXX";
    ASSERT_NE(mkdtemp(t), nullptr);
    dir_ = t;
    setenv("XDG_RUNTIME_DIR", t, 1);
  }
  void TearDown() override {
    if (saved_)
      setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
    chmod(dir_.c_str(), 0700);
    std::filesystem::remove_all(dir_);
  }
  std::string dir_;
  std::optional<std::string> saved_;
};

TEST_F(RuntimeDir, OneHolderAtATime) {
  using Hold = lnx::SessionLock::Hold;
  auto first = std::make_unique<lnx::SessionLock>("test.lock");
  EXPECT_EQ(first->Acquire(), Hold::kOurs);
  EXPECT_EQ(first->Acquire(), Hold::kOurs);  // held already
  // A second object in the same process is refused just as another process would be, so the test
  // needs no fork.
  lnx::SessionLock second("test.lock");
  EXPECT_TRUE(second.HeldElsewhere());
  EXPECT_EQ(second.Acquire(), Hold::kElsewhere);
  EXPECT_FALSE(second.Take());
  // Destroying the holder is what releases the lock, hence the unique_ptr: it can end in mid-test
  // while the second object lives on.
  first.reset();
  EXPECT_FALSE(second.HeldElsewhere());
  EXPECT_EQ(second.Acquire(), Hold::kOurs);
  struct stat st;
  ASSERT_EQ(stat((dir_ + "/test.lock").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(RuntimeDir, NoFileToHoldIsSaidWhy) {
  struct Case {
    const char* what;
    void (*set)(const std::string& dir);
    const char* says;
  };
  const Case cases[] = {
      {"no runtime directory", [](const std::string&) { unsetenv("XDG_RUNTIME_DIR"); },
       "XDG_RUNTIME_DIR is not set"},
      {"an empty one", [](const std::string&) { setenv("XDG_RUNTIME_DIR", "", 1); },
       "XDG_RUNTIME_DIR is not set"},
      {"a relative one", [](const std::string&) { setenv("XDG_RUNTIME_DIR", "run/user", 1); },
       "is not an absolute path"},
      {"a file",
       [](const std::string& d) {
         std::ofstream(d + "/file") << "x";
         setenv("XDG_RUNTIME_DIR", (d + "/file").c_str(), 1);
       },
       "is not a directory"},
      {"one others may enter", [](const std::string& d) { chmod(d.c_str(), 0755); },
       "is open to other users (mode 0755)"},
      {"a symbolic link at the name",
       [](const std::string& d) { (void)!symlink("elsewhere", (d + "/test.lock").c_str()); },
       "it is a symbolic link"},
      {"a directory at the name",
       [](const std::string& d) { mkdir((d + "/test.lock").c_str(), 0700); }, "test.lock"},
      {"a pipe at the name", [](const std::string& d) { mkfifo((d + "/test.lock").c_str(), 0600); },
       "is not a file of this user's"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case spoils the variable, the mode or the lock's name, so all three are reset before
    // the next one. remove_all copes with whatever the last case left there: a directory, a pipe,
    // nothing, or a link, which it removes without following.
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    chmod(dir_.c_str(), 0700);
    std::filesystem::remove_all(dir_ + "/test.lock");
    c.set(dir_);
    lnx::SessionLock lock("test.lock");
    std::string why;
    EXPECT_EQ(lock.Acquire(&why), lnx::SessionLock::Hold::kUnusable);
    EXPECT_NE(why.find(c.says), std::string::npos) << why;
    // The saver's rule where there is no file: only the display's guard applies.
    EXPECT_TRUE(lock.Take());
    // Unusable is not the same as held: Acquire names the trouble, while this reports no other
    // holder.
    EXPECT_FALSE(lock.HeldElsewhere());
  }
}

}  // namespace
