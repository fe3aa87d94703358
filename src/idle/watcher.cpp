#include "idle/watcher.h"

#include <cstdio>

namespace idle {

std::vector<std::string> ChildArguments(Child child, const Options& options) {
  switch (child) {
    case kSaver:
      return {"/s"};
    case kLocker:
      if (options.graceSeconds) return {"--lock", "--grace", std::to_string(*options.graceSeconds)};
      return {"--lock"};
    case kLockNow:
      return {"--lock", "--daemonize"};
  }
  return {};
}

Watcher::Watcher(const Options& options, plat::IdleSource& source, plat::ChildRunner& runner,
                 plat::SleepWatch* sleep)
    : options_(options), source_(source), runner_(runner), sleep_(options.lock ? sleep : nullptr) {}

void Watcher::Begin() {
  source_.Watch(options_.seconds);
  if (sleep_) sleep_->Hold();
}

void Watcher::Finish() {
  source_.Stop();
  if (idleChild_ && !options_.lock) runner_.Terminate(kSaver);
}

bool Watcher::Running(Child child) const {
  switch (child) {
    case kSaver:
      return idleChild_ && !options_.lock;
    case kLocker:
      return idleChild_ && options_.lock;
    case kLockNow:
      return lockNow_;
  }
  return false;
}

void Watcher::WatchAgain() {
  if (!idleChild_ && !lockNow_) source_.Watch(options_.seconds);
}

void Watcher::Idle() {
  // The lock before sleep runs: the session is being locked anyway; the watch is armed again
  // once it is.
  if (idleChild_ || lockNow_) return;
  if (source_.Inhibited()) {
    source_.Watch(options_.seconds);  // the next idle period is asked again
    return;
  }
  const Child child = options_.lock ? kLocker : kSaver;
  source_.Stop();
  idleChild_ = runner_.Start(child, ChildArguments(child, options_));
  if (!idleChild_) WatchAgain();
}

void Watcher::PrepareForSleep(bool sleeping) {
  sleeping_ = sleeping;
  if (!sleep_) return;
  if (!sleeping) {
    // Awake again: the next sleep is held back too. (Still locking: taken once that ends.)
    if (!lockNow_ && !sleep_->Holding()) sleep_->Hold();
    return;
  }
  if (lockNow_) return;
  lockNow_ = runner_.Start(kLockNow, ChildArguments(kLockNow, options_));
  // Not locked, and nothing that will lock: the sleep is not held back for nothing.
  if (!lockNow_) sleep_->Release();
}

void Watcher::Ended(int tag, int status) {
  if (tag == kLockNow) {
    lockNow_ = false;
    if (status != 0)
      std::fprintf(stderr, "velmora: the session could not be locked before sleep (status %d)\n",
                   status);
    if (sleep_) {
      // The lock is confirmed (or cannot be had): the machine may sleep now.
      sleep_->Release();
      if (!sleeping_) sleep_->Hold();
    }
  } else {
    idleChild_ = false;
  }
  WatchAgain();
}

}  // namespace idle
