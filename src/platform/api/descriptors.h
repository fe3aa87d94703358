#pragma once

namespace plat {

// Opens /dev/null on each of the standard descriptors 0, 1 and 2 that a host left closed.
// Every program calls it first thing in main: otherwise the next file or connection opened
// takes that number, and text meant for stdout or stderr goes into it (an X connection whose
// protocol stream then stalls, a picture being written). A no-op on Windows, where a windowed
// program has no standard descriptors to begin with.
void OpenMissingStandardDescriptors();

}  // namespace plat
