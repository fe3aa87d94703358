/*
 * Raises errors for failed operations and counts down planned failures.
 */
#include "dx7/fault.h"

#include "runtime/error.h"

namespace dx7 {

void RaiseResult(int32_t hr, const char* op) {
  vb::Raise(hr, std::string("Automation error: ") + op + " failed");
}

bool FailurePlan::Due(const char* op) {
  auto it = plan_.find(std::string_view(op));
  if (it == plan_.end()) return false;
  // With 2 planned, two calls pass; the third finds zero and fails.
  if (it->second > 0) {
    --it->second;
    return false;
  }
  return true;
}

}  // namespace dx7
