// The end on SIGTERM, SIGINT and SIGHUP from the handler itself: segments not yet marked for
// removal are removed, and the process ends with the status asked for, or by the signal.
#include "platform/linux/end_signals.h"

#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace {

// Whether a segment with that id still exists.
bool Exists(int id) {
  shmid_ds ds{};
  return shmctl(id, IPC_STAT, &ds) == 0;
}

struct Outcome {
  int id = -1;     // the segment the child made
  int status = 0;  // as waitpid gives it
};

// A child that asks for `status`, makes a segment (marked for removal or not), then gets `signal`
// while it blocks for ever.
Outcome RunChild(int status, bool marked, int signal) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    sys::EndAtOnceOnSignals(status);
    const int id = sys::NewPrivateSegment(4096);
    if (marked) sys::MarkForRemoval(id);
    if (write(fds[1], &id, sizeof id) != sizeof id) _exit(99);
    for (;;) pause();
  }
  close(fds[1]);
  Outcome o;
  EXPECT_EQ(read(fds[0], &o.id, sizeof o.id), static_cast<ssize_t>(sizeof o.id));
  close(fds[0]);
  kill(pid, signal);
  EXPECT_EQ(waitpid(pid, &o.status, 0), pid);
  return o;
}

TEST(EndSignals, EndAtOnceLeavingNoSegment) {
  struct Case {
    int status, signal;
    bool marked;
  } cases[] = {
      {0, SIGTERM, false},
      {0, SIGINT, true},
      {3, SIGHUP, false},
      {sys::kDieOfSignal, SIGTERM, false},
      {sys::kDieOfSignal, SIGHUP, true},
  };
  for (const Case& c : cases) {
    const Outcome o = RunChild(c.status, c.marked, c.signal);
    ASSERT_GE(o.id, 0);
    const bool leftover = Exists(o.id);
    if (leftover) shmctl(o.id, IPC_RMID, nullptr);
    EXPECT_FALSE(leftover) << "signal " << c.signal << (c.marked ? ", marked" : ", not marked");
    if (c.status == sys::kDieOfSignal) {
      EXPECT_TRUE(WIFSIGNALED(o.status) && WTERMSIG(o.status) == c.signal) << o.status;
    } else {
      EXPECT_TRUE(WIFEXITED(o.status) && WEXITSTATUS(o.status) == c.status) << o.status;
    }
  }
}

TEST(EndSignals, SegmentsArePrivateAndGoWithTheirLastDetach) {
  const int id = sys::NewPrivateSegment(4096);
  ASSERT_GE(id, 0);
  shmid_ds ds{};
  ASSERT_EQ(shmctl(id, IPC_STAT, &ds), 0);
  EXPECT_EQ(ds.shm_perm.mode & 0777, 0600u);
  void* at = shmat(id, nullptr, 0);
  ASSERT_NE(at, reinterpret_cast<void*>(-1));
  sys::MarkForRemoval(id);
  EXPECT_TRUE(Exists(id)) << "still attached";
  shmdt(at);
  EXPECT_FALSE(Exists(id));
}

}  // namespace
