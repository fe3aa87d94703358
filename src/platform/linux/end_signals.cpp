#include "platform/linux/end_signals.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <atomic>
#include <csignal>

namespace sys {
namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Segments between their creation and their marking for removal: at most one per window being
// made at a time. -1: a free slot. Lock-free atomics are safe to read in a handler.
constexpr int kSlots = 8;
std::atomic<int> g_segments[kSlots] = {-1, -1, -1, -1, -1, -1, -1, -1};
static_assert(std::atomic<int>::is_always_lock_free);
volatile std::sig_atomic_t g_status = 0;

void OnEndSignal(int signal) {
  for (std::atomic<int>& slot : g_segments) {
    const int id = slot.load(std::memory_order_relaxed);
    // A plain system call; it takes no lock of ours or of the C library.
    if (id >= 0) shmctl(id, IPC_RMID, nullptr);
  }
  if (g_status == kDieOfSignal) {
    // Raised again with the default action and let through: the process ends by that signal.
    std::signal(signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal);
  }
  _exit(g_status == kDieOfSignal ? 128 + signal : g_status);
}

// The end signals blocked in this thread while it lives, so that no handler sees a slot
// half-made.
class EndSignalsBlocked {
 public:
  EndSignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kEndSignals) sigaddset(&set, s);
    pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  ~EndSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  EndSignalsBlocked(const EndSignalsBlocked&) = delete;
  EndSignalsBlocked& operator=(const EndSignalsBlocked&) = delete;

 private:
  sigset_t old_;
};

}  // namespace

void EndAtOnceOnSignals(int status) {
  g_status = status;
  struct sigaction sa {};
  sa.sa_handler = OnEndSignal;
  sigemptyset(&sa.sa_mask);
  // While one end signal is handled, the others wait: the segments are removed once.
  for (int s : kEndSignals) sigaddset(&sa.sa_mask, s);
  // No SA_RESTART either way: nothing is resumed after the handler.
  for (int s : kEndSignals) sigaction(s, &sa, nullptr);
}

int NewPrivateSegment(size_t bytes) {
  EndSignalsBlocked blocked;
  const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (id < 0) return id;
  for (std::atomic<int>& slot : g_segments) {
    int expected = -1;
    if (slot.compare_exchange_strong(expected, id)) return id;
  }
  return id;  // every slot taken: this one is only removed by MarkForRemoval
}

void MarkForRemoval(int id) {
  if (id < 0) return;
  // Forgotten in the same blocked stretch: once it is gone its number may name another
  // program's segment, which the handler must never remove.
  EndSignalsBlocked blocked;
  shmctl(id, IPC_RMID, nullptr);
  for (std::atomic<int>& slot : g_segments) {
    int expected = id;
    slot.compare_exchange_strong(expected, -1);
  }
}

}  // namespace sys
