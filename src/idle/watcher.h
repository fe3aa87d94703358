#pragma once
// The idle watcher's policy, knowing no display: after the idle time it starts the saver (or,
// with --lock, the locker) and waits for it to end before it watches again; what keeps the
// session awake keeps it from starting; with --lock it locks before the machine sleeps and lets
// the sleep go on only once the lock is confirmed.
#include <string>
#include <vector>

#include "idle/options.h"
#include "platform/api/idle.h"

namespace idle {

// What the watcher starts (the runner's tags).
enum Child : int { kSaver = 1, kLocker = 2, kLockNow = 3 };

// The arguments of that child: `velmora /s`, `velmora --lock [--grace S]`, and before sleep
// `velmora --lock --daemonize`, which returns 0 once the session is locked (a locker that runs
// already ends its grace and confirms the lock).
std::vector<std::string> ChildArguments(Child child, const Options& options);

class Watcher : public plat::IdleEvents, public plat::SleepEvents, public plat::ChildEvents {
 public:
  // sleep: the system's sleep, or null (no --lock, or no logind to ask).
  Watcher(const Options& options, plat::IdleSource& source, plat::ChildRunner& runner,
          plat::SleepWatch* sleep);

  // Arms the first watch and takes the sleep inhibitor.
  void Begin();
  // The session ends (a signal): a running saver goes too; a locker stays, locked.
  void Finish();

  void Idle() override;
  void PrepareForSleep(bool sleeping) override;
  void Ended(int tag, int status) override;

  // What runs now (for tests and messages).
  bool Running(Child child) const;

 private:
  void WatchAgain();

  const Options options_;
  plat::IdleSource& source_;
  plat::ChildRunner& runner_;
  plat::SleepWatch* sleep_;
  bool idleChild_ = false;  // the saver or the locker started on idle runs
  bool lockNow_ = false;    // the lock before sleep runs
  bool sleeping_ = false;   // between PrepareForSleep(true) and (false)
};

}  // namespace idle
