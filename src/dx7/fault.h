#pragma once
// Every DirectX operation reports success or failure; a failure raises an error at the call.
// Tests plan a failure of a chosen operation on the objects' options (DirectDrawOptions).
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace dx7 {

inline constexpr int32_t DD_OK = 0;
inline constexpr int32_t DDERR_GENERIC = static_cast<int32_t>(0x80004005u);
inline constexpr int32_t DDERR_INVALIDPARAMS = static_cast<int32_t>(0x80070057u);
inline constexpr int32_t D3DERR_SCENE_NOT_IN_SCENE = static_cast<int32_t>(0x88760b48u);
inline constexpr int32_t D3DERR_SCENE_IN_SCENE = static_cast<int32_t>(0x88760b47u);

// Raises the error for a failed operation: the number is the operation's result code.
[[noreturn]] void RaiseResult(int32_t hr, const char* op);

// Which operations are to fail. Empty in a real run, and then checking costs one test.
class FailurePlan {
 public:
  // The operation named (for example "DrawPrimitive") reports failure after `after` more
  // successful calls; every later call fails too until Clear.
  void Fail(const std::string& op, int64_t after = 0) { plan_[op] = after; }
  void Clear() { plan_.clear(); }
  // Whether the planned failure applies now, for operations that return their result (Blt).
  bool Applies(const char* op) { return !plan_.empty() && Due(op); }
  // Called at the start of every operation; raises when a failure is planned for it.
  void Enter(const char* op) {
    if (Applies(op)) RaiseResult(DDERR_GENERIC, op);
  }

 private:
  bool Due(const char* op);
  std::map<std::string, int64_t, std::less<>> plan_;
};

// What a DirectDraw object and everything made from it share: the planned failures and the
// two switches that turn the fast paths off, so a test can compare them with the plain ones.
struct DirectDrawOptions {
  FailurePlan failures;
  // Off: clears and copies cover their whole rectangles, the back buffer is never the
  // window's own image.
  bool changeTracking = true;
  // Off: the device draws every wire segment, also those a later one draws again.
  bool segmentSharing = true;
};

}  // namespace dx7
