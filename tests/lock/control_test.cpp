// The control channel a second `velmora --lock` asks the running one on: what the server hears
// and answers, what it turns away, and what the second start makes of each answer. The server
// runs in the test's thread (as in the locker's loop), each client in a thread of its own.
#include "lock/control.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "platform/linux/clock.h"

namespace {

uint64_t Now() {
  return lnx::MonotonicNs() / 1000000u;
}

class Control : public ::testing::Test {
 protected:
  void SetUp() override {
    char t[] = "/tmp/velmora-control-XXXXXX";
    ASSERT_NE(mkdtemp(t), nullptr);
    dir_ = t;
    path_ = dir_ + "/" + lock::kControlName;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  void Listen(uid_t uid = getuid()) {
    std::string why;
    ASSERT_TRUE(server_.Listen(path_, uid, &why)) << why;
  }
  // Serves until done() (a bounded while, for a failure not to hang); true when a request came.
  template <class Done>
  bool ServeUntil(Done done) {
    bool asked = false;
    for (int i = 0; i < 200 && !done(); ++i) {
      pollfd p{server_.Fd(), POLLIN, 0};
      poll(&p, 1, 50);
      asked = server_.Serve(Now()) || asked;
    }
    EXPECT_TRUE(done());
    return asked;
  }
  // Serves until nothing is left to read (a client that came has been dealt with).
  bool ServeAll() {
    return ServeUntil([&] {
      pollfd p{server_.Fd(), POLLIN, 0};
      return poll(&p, 1, 0) == 0;
    });
  }
  std::future<lock::Answer> Ask(uint64_t forMs = 10000, uid_t uid = getuid()) {
    return std::async(std::launch::async, [this, forMs, uid] {
      pid_t pid = 0;
      return lock::AskToLockNow(path_, uid, Now() + forMs, &pid);
    });
  }
  // A raw client of our own making; -1 when it cannot connect.
  int Connect() const {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path_.c_str(), sizeof a.sun_path - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
      close(fd);
      return -1;
    }
    return fd;
  }
  // A socket at the name that nobody listens on: what a killed locker leaves.
  void LeaveStaleSocket() const {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path_.c_str(), sizeof a.sun_path - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
    close(fd);
  }
  static bool Ready(const std::future<lock::Answer>& f) {
    return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }
  // Whether the server has closed this raw client's connection: its end, or a reset where the
  // server left some of what it was sent unread.
  static bool Closed(int fd) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 5000) != 1) return false;
    char c;
    const ssize_t n = recv(fd, &c, 1, MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno == ECONNRESET);
  }

  std::string dir_, path_;
  lock::ControlServer server_;
};

TEST_F(Control, ARequestIsAnsweredOnceTheSessionIsLocked) {
  Listen();
  struct stat st;
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0077, 0u) << "others may connect";
  auto answer = Ask();
  EXPECT_TRUE(ServeUntil([&] { return server_.Waiting() == 1; })) << "no request seen";
  // Not locked yet: the client waits.
  EXPECT_FALSE(Ready(answer));
  server_.Confirm();
  EXPECT_EQ(answer.get(), lock::Answer::kLocked);
  EXPECT_EQ(server_.Clients(), 0u);
  // And the next is answered as well.
  auto again = Ask();
  EXPECT_TRUE(ServeUntil([&] { return server_.Waiting() == 1; }));
  server_.Confirm();
  EXPECT_EQ(again.get(), lock::Answer::kLocked);
}

TEST_F(Control, SeveralAtOnceAreAllAnswered) {
  Listen();
  std::vector<std::future<lock::Answer>> answers;
  for (int i = 0; i < 3; ++i) answers.push_back(Ask());
  EXPECT_TRUE(ServeUntil([&] { return server_.Waiting() == 3; }));
  server_.Confirm();
  for (auto& a : answers) EXPECT_EQ(a.get(), lock::Answer::kLocked);
}

// Whatever a client does other than asking properly, it is dropped unanswered, no request is
// counted, and the next client is served as if it had not been.
TEST_F(Control, ClientsThatMisbehaveAreDroppedAndHurtNothing) {
  struct Case {
    const char* what;
    std::string says;
    bool hangsUp;
  };
  const Case cases[] = {
      {"connects and hangs up", "", true},
      {"hangs up in the middle of the request", "lock-n", true},
      {"asks for something else", "unlock\n", false},
      {"says too much without an end", std::string(64, 'l'), false},
      {"says something longer", "lock-nowlock-now\n", false},
      {"an empty line", "\n", false},
      {"bytes that are no text", std::string("\0\xff\n", 3), false},
  };
  Listen();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int fd = Connect();
    ASSERT_GE(fd, 0);
    if (!c.says.empty()) send(fd, c.says.data(), c.says.size(), MSG_NOSIGNAL);
    if (c.hangsUp) close(fd);
    EXPECT_FALSE(ServeAll());
    if (!c.hangsUp) {
      EXPECT_TRUE(Closed(fd));
      close(fd);
    }
    EXPECT_EQ(server_.Clients(), 0u);
  }
  auto answer = Ask();
  EXPECT_TRUE(ServeUntil([&] { return server_.Waiting() == 1; }));
  server_.Confirm();
  EXPECT_EQ(answer.get(), lock::Answer::kLocked);
}

TEST_F(Control, ASilentClientHoldsNobodyUpAndIsLetGo) {
  Listen();
  const int silent = Connect();
  ASSERT_GE(silent, 0);
  ServeUntil([&] { return server_.Clients() == 1; });
  auto answer = Ask();
  EXPECT_TRUE(ServeUntil([&] { return server_.Waiting() == 1; }));
  server_.Confirm();
  EXPECT_EQ(answer.get(), lock::Answer::kLocked);
  EXPECT_EQ(server_.Clients(), 1u);
  server_.Serve(Now() + lock::kRequestMs);
  EXPECT_EQ(server_.Clients(), 0u);
  EXPECT_TRUE(Closed(silent));
  close(silent);
}

// A client that asked and gave up before the lock is forgotten, and its request still counts.
TEST_F(Control, AClientThatGivesUpWaitingIsForgotten) {
  Listen();
  const int fd = Connect();
  ASSERT_GE(fd, 0);
  send(fd, "lock-now\n", 9, MSG_NOSIGNAL);
  EXPECT_TRUE(ServeUntil([&] { return server_.Waiting() == 1; }));
  close(fd);
  ServeUntil([&] { return server_.Clients() == 0; });
  server_.Confirm();  // nobody to tell, nothing to fail
}

TEST_F(Control, BeyondItsPlacesClientsAreTurnedAway) {
  Listen();
  std::vector<int> silent;
  for (size_t i = 0; i < lock::kMaxClients; ++i) silent.push_back(Connect());
  ServeUntil([&] { return server_.Clients() == lock::kMaxClients; });
  // One more is closed at once, not kept waiting.
  auto extra = Ask(60000);
  ServeUntil([&] { return Ready(extra); });
  EXPECT_EQ(extra.get(), lock::Answer::kGone);
  // Once the silent ones' time is over, the places are free again.
  server_.Serve(Now() + lock::kRequestMs);
  auto answer = Ask();
  EXPECT_TRUE(ServeUntil([&] { return server_.Waiting() == 1; }));
  server_.Confirm();
  EXPECT_EQ(answer.get(), lock::Answer::kLocked);
  for (int fd : silent) close(fd);
}

TEST_F(Control, OnlyTheUsersOwnAreHeard) {
  // A server that hears only another uid turns us away unanswered.
  Listen(getuid() + 1);
  auto answer = Ask();
  EXPECT_FALSE(ServeUntil([&] { return Ready(answer); }));
  EXPECT_EQ(answer.get(), lock::Answer::kGone);
  server_.Close();
  // A server that is not the one the client expects is not asked.
  Listen();
  auto foreign = Ask(10000, getuid() + 1);
  EXPECT_EQ(foreign.get(), lock::Answer::kForeign);
  EXPECT_FALSE(ServeAll());
}

TEST_F(Control, AStaleSocketIsReplacedAndAnythingElseLeftAlone) {
  LeaveStaleSocket();
  EXPECT_EQ(Ask().get(), lock::Answer::kGone);  // nobody listens on it
  Listen();
  auto answer = Ask();
  EXPECT_TRUE(ServeUntil([&] { return server_.Waiting() == 1; }));
  server_.Confirm();
  EXPECT_EQ(answer.get(), lock::Answer::kLocked);
  server_.Close();
  EXPECT_FALSE(std::filesystem::exists(path_)) << "the name stays after the server closed";

  struct Planted {
    const char* what;
    void (*make)(const std::string&);
  };
  const Planted planted[] = {
      {"a file", [](const std::string& p) { close(creat(p.c_str(), 0600)); }},
      {"a directory", [](const std::string& p) { mkdir(p.c_str(), 0700); }},
      {"a symbolic link", [](const std::string& p) { (void)!symlink("/nonexistent", p.c_str()); }},
  };
  for (const Planted& p : planted) {
    SCOPED_TRACE(p.what);
    p.make(path_);
    std::string why;
    EXPECT_FALSE(server_.Listen(path_, getuid(), &why));
    EXPECT_NE(why.find(path_), std::string::npos) << why;
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(path_)));
    EXPECT_EQ(server_.Fd(), -1);
    std::filesystem::remove(path_);
  }
}

// The locker ends (or is killed) with a client waiting: the client hears the end, not "locked".
TEST_F(Control, AServerThatEndsLeavesItsClientsUnanswered) {
  Listen();
  auto answer = Ask();
  EXPECT_TRUE(ServeUntil([&] { return server_.Waiting() == 1; }));
  server_.Close();
  EXPECT_EQ(answer.get(), lock::Answer::kGone);
  // A socket another put at the name after ours is not removed with ours.
  Listen();
  std::filesystem::remove(path_);
  LeaveStaleSocket();
  server_.Close();
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(path_)));
}

// A locker that is stopped: its socket takes the connection, nothing answers.
TEST_F(Control, AServerThatDoesNotAnswer) {
  Listen();
  EXPECT_EQ(Ask(200).get(), lock::Answer::kNoAnswer);
  EXPECT_EQ(lock::AskToLockNow(dir_ + "/none", getuid(), Now() + 10000, nullptr),
            lock::Answer::kGone);
}

TEST_F(Control, WhatTheSecondStartMakesOfIt) {
  pid_t pid = 0;
  // Nobody serves, and the lock file stays another's: no answer, at the deadline.
  int tries = 0;
  auto never = [&] { return ++tries, false; };
  EXPECT_EQ(lock::AskRunningLocker(path_, getuid(), Now() + 100, never, &pid),
            lock::SecondStart::kNoAnswer);
  EXPECT_GE(tries, 1);
  // Nobody serves, and the lock file comes free (the other locker ended): this start locks.
  tries = 0;
  auto third = [&] { return ++tries == 3; };
  EXPECT_EQ(lock::AskRunningLocker(path_, getuid(), Now() + 60000, third, &pid),
            lock::SecondStart::kFree);
  // A stale socket is nobody too.
  LeaveStaleSocket();
  tries = 0;
  EXPECT_EQ(lock::AskRunningLocker(path_, getuid(), Now() + 60000, third, &pid),
            lock::SecondStart::kFree);
  std::filesystem::remove(path_);
  // Served: confirmed, and the server's process named.
  Listen();
  auto confirmed = std::async(std::launch::async, [&] {
    return lock::AskRunningLocker(path_, getuid(), Now() + 10000, never, &pid);
  });
  EXPECT_TRUE(ServeUntil([&] { return server_.Waiting() == 1; }));
  server_.Confirm();
  EXPECT_EQ(confirmed.get(), lock::SecondStart::kConfirmed);
  EXPECT_EQ(pid, getpid());
  // Served by a process that is not the user's.
  EXPECT_EQ(lock::AskRunningLocker(path_, getuid() + 1, Now() + 10000, never, &pid),
            lock::SecondStart::kForeign);
  // Served, but no answer: the stopped locker.
  EXPECT_EQ(lock::AskRunningLocker(path_, getuid(), Now() + 200, never, &pid),
            lock::SecondStart::kNoAnswer);
}

}  // namespace
