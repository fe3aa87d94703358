#pragma once
// How a second `velmora --lock` reaches the one that runs in the session: a Unix stream socket
// beside the locker's lock file ($XDG_RUNTIME_DIR/velmora-locker.sock), served by the locker
// that holds that lock. There is one request, to lock at once: the running locker ends its grace
// period and answers once the session is locked (at once if it is). So the idle daemon's lock
// before the machine sleeps leaves no grace behind. Nothing said on it can unlock the session or
// weaken the lock; the worst a client can do is end a grace period.
//
// The server never blocks and trusts no client: only the user's own processes (SO_PEERCRED) are
// heard; a request is one short line, read in bounded pieces; a client that says nothing is let
// go after a while, one that hangs up is forgotten, one that says anything else is dropped; a
// few are heard at once, more are turned away.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace lock {

inline constexpr const char* kControlName = "velmora-locker.sock";
// How long a second start waits for the running locker's answer, the lock included.
inline constexpr uint64_t kAnswerMs = 2000;
// How long a client may take to say its request.
inline constexpr uint64_t kRequestMs = 2000;
inline constexpr size_t kMaxClients = 8;

class ControlServer {
 public:
  ControlServer() = default;
  ~ControlServer() { Close(); }
  ControlServer(const ControlServer&) = delete;
  ControlServer& operator=(const ControlServer&) = delete;

  // Serves at path, hearing clients of uid only. A socket left at the name (by a locker that
  // died) is replaced; anything else there is left alone and makes this fail. False, with the
  // reason in *why, when it cannot serve.
  bool Listen(const std::string& path, uid_t uid, std::string* why);
  // What to poll: readable when a client comes, says something or goes (-1 while not serving).
  int Fd() const { return epoll_; }
  // Takes the clients in and reads what they said; nowMs (any clock that goes on) lets silent
  // ones go. True when a request to lock at once came since the last call.
  bool Serve(uint64_t nowMs);
  // The session is locked without a grace period: each client that asked is told so, and let go.
  void Confirm();
  // Stops serving: the socket's name goes with it, and clients still waiting see their
  // connection close unanswered.
  void Close();
  // Clients connected now (waiting for their answer or still to ask), and those waiting.
  size_t Clients() const;
  size_t Waiting() const;

 private:
  struct Client {
    int fd = -1;
    uint64_t since = 0;
    char line[16] = {};
    size_t size = 0;
    bool asked = false;
  };
  void Accept(uint64_t nowMs);
  // Reads what the client sent; true when that completed its request.
  bool Read(Client& c);
  void Drop(Client& c);

  std::string path_;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  uid_t uid_ = 0;
  int listen_ = -1;
  int epoll_ = -1;
  Client clients_[kMaxClients];
};

// What the second start heard from the locker serving at the path.
enum class Answer {
  kLocked,    // the session is locked, and its grace over
  kNoAnswer,  // connected, but no answer until the deadline (a stopped locker, say)
  kGone,      // nobody takes the request (no socket, no listener, a full backlog), or the
              // server went without an answer
  kForeign,   // the server is not the user's
};
// Asks the locker at path to lock at once and waits until deadlineMs (lnx::MonotonicNs in ms)
// for its answer. uid: whose the server must be. *server: its process, where one was reached.
Answer AskToLockNow(const std::string& path, uid_t uid, uint64_t deadlineMs, pid_t* server);

enum class SecondStart {
  kConfirmed,  // the running locker has the session locked, without grace
  kNoAnswer,   // none answered in time
  kForeign,    // the socket at the name is not the user's
  kFree,       // the lock file became ours: the other locker has ended, this start locks
};
// A second start's whole errand: asks the running locker until deadlineMs. While nobody
// serves (a locker about to listen, or one that just ended), takeLock is tried again; when it
// succeeds, kFree.
SecondStart AskRunningLocker(const std::string& path, uid_t uid, uint64_t deadlineMs,
                             const std::function<bool()>& takeLock, pid_t* server);

}  // namespace lock
