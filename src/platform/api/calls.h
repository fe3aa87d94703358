/*
 * Passes each system-named call straight to the backend that plat::Current() returns, with its
 * arguments and its result unchanged. The backend is looked up anew on every call and nothing is
 * kept here, so one has to be installed before the first call is made. The namespaces group the
 * calls by the system library they belong to.
 */
#pragma once
// The operating-system calls by the names the windows use them.
#include "platform/api/backend.h"

namespace user32 {
using plat::Hwnd;
inline Hwnd FindWindowA(const char* cls, const char* title) {
  return plat::Current().FindWindowA(cls, title);
}
// The result is the pointer's display count after the change, not a success flag.
inline int32_t ShowCursor(int32_t show) {
  return plat::Current().ShowCursor(show);
}
inline int32_t SystemParametersInfoA(uint32_t action, int32_t param, void* pv, uint32_t ini) {
  return plat::Current().SystemParametersInfoA(action, param, pv, ini);
}
inline int32_t SetWindowPos(Hwnd w, Hwnd after, int32_t x, int32_t y, int32_t cx, int32_t cy,
                            uint32_t flags) {
  return plat::Current().SetWindowPos(w, after, x, y, cx, cy, flags);
}
inline int32_t GetWindowRect(Hwnd w, plat::Rect* r) {
  return plat::Current().GetWindowRect(w, r);
}
inline int32_t GetWindowLongA(Hwnd w, int32_t i) {
  return plat::Current().GetWindowLongA(w, i);
}
inline int32_t SetWindowLongA(Hwnd w, int32_t i, int32_t v) {
  return plat::Current().SetWindowLongA(w, i, v);
}
inline Hwnd SetParent(Hwnd c, Hwnd p) {
  return plat::Current().SetParent(c, p);
}
inline int32_t PostMessageA(Hwnd w, uint32_t m, int32_t wp, int32_t lp) {
  return plat::Current().PostMessageA(w, m, wp, lp);
}
inline int32_t SetForegroundWindow(Hwnd w) {
  return plat::Current().SetForegroundWindow(w);
}
}  // namespace user32

namespace kernel32 {
inline int32_t GetVersionExA(plat::OsVersionInfoA* i) {
  return plat::Current().GetVersionExA(i);
}
inline void Sleep(uint32_t ms) {
  plat::Current().Sleep(ms);
}
}  // namespace kernel32

namespace mpr {
// Nothing is caught here: the error a backend raises when the service cannot be loaded reaches the
// caller through this wrapper.
inline int32_t PwdChangePasswordA(const char* provider, plat::Hwnd parent, int32_t a, int32_t b) {
  return plat::Current().PwdChangePasswordA(provider, parent, a, b);
}
}  // namespace mpr

namespace password_cpl {
inline int32_t VerifyScreenSavePwd(plat::Hwnd parent) {
  return plat::Current().VerifyScreenSavePwd(parent);
}
}  // namespace password_cpl

namespace shell32 {
// Test the result against 32, not against 0: the default backend's failure is 2, which a plain
// nonzero test would take for success.
inline intptr_t ShellExecuteA(plat::Hwnd w, const char* op, const char* file, const char* params,
                              const char* dir, int32_t show) {
  return plat::Current().ShellExecuteA(w, op, file, params, dir, show);
}
}  // namespace shell32
