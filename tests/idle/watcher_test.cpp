// The idle watcher's policy with a fake idle source, a fake child runner and a fake sleep: what
// it starts, when it watches again, what keeps it from starting, and the order of the lock and
// the sleep inhibitor's release before the machine sleeps.
#include "idle/watcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Everything the fakes were asked, in order, as one log.
struct Log {
  std::vector<std::string> lines;
  void Add(const std::string& line) { lines.push_back(line); }
  std::string Take() {
    std::string all;
    for (const auto& l : lines) all += (all.empty() ? "" : ", ") + l;
    lines.clear();
    return all;
  }
};

class FakeSource : public plat::IdleSource {
 public:
  explicit FakeSource(Log& log) : log_(log) {}
  std::string Name() const override { return "fake"; }
  void Watch(uint32_t seconds) override {
    armed = true;
    log_.Add("watch " + std::to_string(seconds));
  }
  void Stop() override {
    armed = false;
    log_.Add("stop");
  }
  bool Inhibited() override { return inhibited; }
  int Fd() const override { return -1; }
  bool Dispatch(plat::IdleEvents&, std::string*) override { return true; }
  // The session goes idle: an armed watch fires once.
  void GoIdle(plat::IdleEvents& events) {
    if (!armed) return;
    armed = false;
    events.Idle();
  }
  bool armed = false;
  bool inhibited = false;

 private:
  Log& log_;
};

class FakeRunner : public plat::ChildRunner {
 public:
  explicit FakeRunner(Log& log) : log_(log) {}
  bool Start(int tag, const std::vector<std::string>& args) override {
    std::string line = "start";
    for (const auto& a : args) line += " " + a;
    log_.Add(line);
    if (fail) return false;
    running.push_back(tag);
    return true;
  }
  void Terminate(int tag) override { log_.Add("terminate " + std::to_string(tag)); }
  std::vector<int> Fds() const override { return {}; }
  void Dispatch(plat::ChildEvents&) override {}
  void End(plat::ChildEvents& events, int tag, int status) {
    std::erase(running, tag);
    events.Ended(tag, status);
  }
  bool fail = false;
  std::vector<int> running;

 private:
  Log& log_;
};

class FakeSleep : public plat::SleepWatch {
 public:
  explicit FakeSleep(Log& log) : log_(log) {}
  bool Hold() override {
    log_.Add("hold");
    holding = true;
    return true;
  }
  void Release() override {
    log_.Add("release");
    holding = false;
  }
  bool Holding() const override { return holding; }
  int Fd() const override { return -1; }
  bool Dispatch(plat::SleepEvents&, std::string*) override { return true; }
  bool holding = false;

 private:
  Log& log_;
};

struct IdleWatcher : ::testing::Test {
  Log log;
  FakeSource source{log};
  FakeRunner runner{log};
  FakeSleep sleep{log};
  idle::Options Parse(std::vector<std::string> args) {
    idle::Options o;
    EXPECT_EQ(idle::ParseOptions(args, o), "");
    return o;
  }
};

TEST_F(IdleWatcher, IdleStartsTheSaverWaitsForItAndWatchesAgain) {
  idle::Watcher w(Parse({"--idle", "2"}), source, runner, &sleep);
  w.Begin();
  // Without --lock there is nothing to do before sleep: no inhibitor.
  EXPECT_EQ(log.Take(), "watch 2");
  for (int round = 0; round < 3; ++round) {
    source.GoIdle(w);
    EXPECT_EQ(log.Take(), "stop, start /s");
    EXPECT_TRUE(w.Running(idle::kSaver));
    source.GoIdle(w);  // no watch while it runs: nothing more starts
    EXPECT_EQ(log.Take(), "");
    runner.End(w, idle::kSaver, 0);
    EXPECT_EQ(log.Take(), "watch 2");
    EXPECT_FALSE(w.Running(idle::kSaver));
  }
  // A saver that failed is started again only after another idle period.
  source.GoIdle(w);
  runner.End(w, idle::kSaver, 1);
  EXPECT_EQ(log.Take(), "stop, start /s, watch 2");
  // One that cannot be started: watched again.
  runner.fail = true;
  source.GoIdle(w);
  EXPECT_EQ(log.Take(), "stop, start /s, watch 2");
  EXPECT_FALSE(w.Running(idle::kSaver));
}

TEST_F(IdleWatcher, InhibitedNeverStarts) {
  idle::Watcher w(Parse({"--idle", "5"}), source, runner, nullptr);
  w.Begin();
  source.inhibited = true;
  for (int i = 0; i < 4; ++i) source.GoIdle(w);
  EXPECT_EQ(log.Take(), "watch 5, watch 5, watch 5, watch 5, watch 5");
  EXPECT_TRUE(runner.running.empty());
  source.inhibited = false;
  source.GoIdle(w);
  EXPECT_EQ(log.Take(), "stop, start /s");
}

TEST_F(IdleWatcher, LockOnIdleWithGrace) {
  idle::Watcher w(Parse({"--idle", "60", "--lock", "--grace", "5"}), source, runner, &sleep);
  w.Begin();
  EXPECT_EQ(log.Take(), "watch 60, hold");
  source.GoIdle(w);
  EXPECT_EQ(log.Take(), "stop, start --lock --grace 5");
  EXPECT_TRUE(w.Running(idle::kLocker));
  runner.End(w, idle::kLocker, 0);  // unlocked
  EXPECT_EQ(log.Take(), "watch 60");
}

TEST_F(IdleWatcher, SleepLocksAndReleasesOnlyOnceLocked) {
  idle::Watcher w(Parse({"--idle", "60", "--lock"}), source, runner, &sleep);
  w.Begin();
  log.Take();
  w.PrepareForSleep(true);
  EXPECT_EQ(log.Take(), "start --lock --daemonize");
  EXPECT_TRUE(sleep.holding);  // not yet: the lock is not confirmed
  w.PrepareForSleep(true);     // said again: no second locker
  source.GoIdle(w);            // idle meanwhile: the lock is on its way, nothing else starts
  EXPECT_EQ(log.Take(), "");
  runner.End(w, idle::kLockNow, 0);  // --daemonize returned: locked
  EXPECT_EQ(log.Take(), "release, watch 60");
  w.PrepareForSleep(false);  // awake: held again for the next sleep
  EXPECT_EQ(log.Take(), "hold");
  EXPECT_TRUE(sleep.holding);
}

TEST_F(IdleWatcher, SleepWhileTheIdleLockerRuns) {
  idle::Watcher w(Parse({"--idle", "60", "--lock", "--grace", "30"}), source, runner, &sleep);
  w.Begin();
  source.GoIdle(w);
  log.Take();
  // The second start ends the running locker's grace and returns once that is confirmed.
  w.PrepareForSleep(true);
  EXPECT_EQ(log.Take(), "start --lock --daemonize");
  runner.End(w, idle::kLockNow, 0);
  EXPECT_EQ(log.Take(), "release");  // the idle locker still runs: no watch yet
  runner.End(w, idle::kLocker, 0);
  EXPECT_EQ(log.Take(), "watch 60");
}

TEST_F(IdleWatcher, ResumeBeforeTheLockIsConfirmed) {
  // The system slept on without us (its delay is bounded): the inhibitor taken on waking would
  // be released by the lock's end, so it is taken after that instead.
  idle::Watcher w(Parse({"--idle", "60", "--lock"}), source, runner, &sleep);
  w.Begin();
  log.Take();
  w.PrepareForSleep(true);
  w.PrepareForSleep(false);
  EXPECT_EQ(log.Take(), "start --lock --daemonize");
  runner.End(w, idle::kLockNow, 0);
  EXPECT_EQ(log.Take(), "release, hold, watch 60");
}

TEST_F(IdleWatcher, ALockThatFailsStillLetsTheMachineSleep) {
  idle::Watcher w(Parse({"--idle", "60", "--lock"}), source, runner, &sleep);
  w.Begin();
  log.Take();
  w.PrepareForSleep(true);
  runner.End(w, idle::kLockNow, 1);
  EXPECT_EQ(log.Take(), "start --lock --daemonize, release, watch 60");
  // One that cannot even be started: released at once.
  runner.fail = true;
  w.PrepareForSleep(false);
  w.PrepareForSleep(true);
  EXPECT_EQ(log.Take(), "hold, start --lock --daemonize, release");
  EXPECT_FALSE(w.Running(idle::kLockNow));
}

TEST_F(IdleWatcher, EndingTakesTheSaverNotTheLocker) {
  {
    idle::Watcher w(Parse({"--idle", "2"}), source, runner, nullptr);
    w.Begin();
    source.GoIdle(w);
    log.Take();
    w.Finish();
    EXPECT_EQ(log.Take(), "stop, terminate 1");
  }
  idle::Watcher w(Parse({"--idle", "2", "--lock"}), source, runner, &sleep);
  w.Begin();
  source.GoIdle(w);
  log.Take();
  w.Finish();  // a locker killed would leave the session locked with no way in
  EXPECT_EQ(log.Take(), "stop");
}

}  // namespace
