/* Preloaded into the X11 programs by the desktop tests: memfd_create refused, as an old kernel
   or a sandbox refuses it, so that they take the System V segment's form of MIT-SHM on a server
   that offers the descriptor's form too. */
#define _GNU_SOURCE
#include <errno.h>

int memfd_create(const char* name, unsigned int flags) {
  (void)name;
  (void)flags;
  errno = ENOSYS;
  return -1;
}
