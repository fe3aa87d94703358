#include "platform/api/backend.h"

#include <cstdio>
#include <cstdlib>

namespace plat {
namespace {
Backend* g_backend = nullptr;
}

void Install(Backend* backend) {
  g_backend = backend;
}

Backend& Current() {
  if (!g_backend) {
    std::fputs("velmora: no platform backend installed\n", stderr);
    std::abort();
  }
  return *g_backend;
}

}  // namespace plat
