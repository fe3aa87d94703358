#pragma once
// Ending at once on SIGTERM, SIGINT and SIGHUP, whatever the program is waiting for.
//
// A flag set by the handler is seen only when the program next looks at it, and a program
// blocked in a request to the X server (while another client holds the server grabbed) does not
// look. So the handler ends the process itself, using only async-signal-safe calls: it removes
// the shared-memory segments noted below (what the kernel would otherwise keep after us), then
// calls _exit. The X server frees everything else of ours when it sees the connection close.
#include <cstddef>

namespace sys {

// End with the signal itself (as without a handler), not with an exit status.
inline constexpr int kDieOfSignal = -1;

// From now on SIGTERM, SIGINT and SIGHUP end the process at once with `status` (or
// kDieOfSignal).
void EndAtOnceOnSignals(int status);

// A new private (0600) System V shared-memory segment of `bytes`, noted for the handler until
// MarkForRemoval; -1 (errno set) when refused. No end signal comes between its creation and the
// noting.
int NewPrivateSegment(size_t bytes);

// Marks the segment for removal (it goes with its last detach: ours at the latest when the process
// ends, the X server's when it lets go) and forgets it.
void MarkForRemoval(int id);

}  // namespace sys
