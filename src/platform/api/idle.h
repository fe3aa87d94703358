#pragma once
// The idle watcher's seams (`velmora --idle`): where the session's idle time comes from, the
// machine's sleep, and the programs the watcher starts. Each backend writes its own source
// (Wayland's ext-idle-notify-v1, GNOME's idle monitor over D-Bus, the X server's idle counter);
// the watcher's policy (src/idle/) knows only these interfaces.
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

class IdleEvents {
 public:
  // The session has had no input, and nothing kept it awake, for the watch's seconds.
  virtual void Idle() = 0;

 protected:
  ~IdleEvents() = default;
};

class IdleSource {
 public:
  virtual ~IdleSource() = default;
  // What it is, for messages ("ext-idle-notify-v1", ...).
  virtual std::string Name() const = 0;
  // Arms a watch anew: Idle once the session has been idle for that long, counted from now or
  // from the last input, whichever is later; once a watch, until the next Watch.
  virtual void Watch(uint32_t seconds) = 0;
  // No watch until the next Watch (while a child runs).
  virtual void Stop() = 0;
  // Whether something keeps the session awake that the source can only tell when asked (the
  // compositors keep their inhibitors themselves: no Idle comes while one is held).
  virtual bool Inhibited() { return false; }
  // What to wait on: readable when Dispatch has work; and for how long at most (-1: no limit).
  virtual int Fd() const = 0;
  virtual int TimeoutMs() const { return -1; }
  // Handles what arrived, calling events; false when the session is gone (the compositor, the X
  // server or the bus closed the connection), with the reason in *why.
  virtual bool Dispatch(IdleEvents& events, std::string* why) = 0;
};

class SleepEvents {
 public:
  // The machine is about to sleep (true), or woke up (false).
  virtual void PrepareForSleep(bool sleeping) = 0;

 protected:
  ~SleepEvents() = default;
};

// The system's sleep: its signal, and an inhibitor that holds it back until released.
class SleepWatch {
 public:
  virtual ~SleepWatch() = default;
  // Takes the inhibitor; false, with the reason on stderr, when refused.
  virtual bool Hold() = 0;
  virtual void Release() = 0;
  virtual bool Holding() const = 0;
  virtual int Fd() const = 0;
  virtual int TimeoutMs() const { return -1; }
  // As IdleSource::Dispatch; false when the system's bus went away.
  virtual bool Dispatch(SleepEvents& events, std::string* why) = 0;
};

class ChildEvents {
 public:
  // The child started under that tag ended with that status (128 + N for signal N).
  virtual void Ended(int tag, int status) = 0;

 protected:
  ~ChildEvents() = default;
};

// Starts this very program again with other arguments, and tells when each child ends.
class ChildRunner {
 public:
  virtual ~ChildRunner() = default;
  // Starts it; false, with the reason on stderr, when it could not be started.
  virtual bool Start(int tag, const std::vector<std::string>& args) = 0;
  // Asks the child of that tag, if one runs, to end (SIGTERM).
  virtual void Terminate(int tag) = 0;
  // What to wait on: one descriptor a running child, readable once it ended.
  virtual std::vector<int> Fds() const = 0;
  virtual void Dispatch(ChildEvents& events) = 0;
};

}  // namespace plat
