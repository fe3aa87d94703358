#include "dx7/fault.h"

#include <map>

#include "runtime/error.h"

namespace dx7 {
namespace {
std::map<std::string, int64_t>& Plan() {
  static std::map<std::string, int64_t> plan;
  return plan;
}
}  // namespace

void FailOperation(const std::string& op, int64_t after) {
  Plan()[op] = after;
}
void ClearFailures() {
  Plan().clear();
}

void RaiseResult(int32_t hr, const char* op) {
  vb::Raise(hr, std::string("Automation error: ") + op + " failed");
}

bool ScriptedFailure(const char* op) {
  auto& plan = Plan();
  if (plan.empty()) return false;
  auto it = plan.find(op);
  if (it == plan.end()) return false;
  if (it->second > 0) {
    --it->second;
    return false;
  }
  return true;
}

void Enter(const char* op) {
  if (ScriptedFailure(op)) RaiseResult(DDERR_GENERIC, op);
}

}  // namespace dx7
