#pragma once
// Every DirectX operation reports success or failure; a failure raises an error at the call.
// Tests make a chosen operation fail through FailOperation.
#include <cstdint>
#include <string>

namespace dx7 {

inline constexpr int32_t DD_OK = 0;
inline constexpr int32_t DDERR_GENERIC = static_cast<int32_t>(0x80004005u);
inline constexpr int32_t DDERR_INVALIDPARAMS = static_cast<int32_t>(0x80070057u);
inline constexpr int32_t D3DERR_SCENE_NOT_IN_SCENE = static_cast<int32_t>(0x88760b48u);
inline constexpr int32_t D3DERR_SCENE_IN_SCENE = static_cast<int32_t>(0x88760b47u);

// The operation named (for example "DrawPrimitive") reports failure after `after` more
// successful calls; every later call fails too until ClearFailures.
void FailOperation(const std::string& op, int64_t after = 0);
void ClearFailures();

// Raises the error for a failed operation: the number is the operation's result code.
[[noreturn]] void RaiseResult(int32_t hr, const char* op);
// Called at the start of every operation; raises when a failure is scripted for it.
void Enter(const char* op);
// Whether the scripted failure applies, for operations that return their result (Blt).
bool ScriptedFailure(const char* op);

}  // namespace dx7
