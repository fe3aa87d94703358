// The backend's services: the window class, the system's calls by their names, the password
// services, the shell, the screen, the clock and the program's end. Our windows are in
// window.cpp, their procedure and the message pump in input.cpp.
// clang-format off
// Our headers first: windows.h defines macros with the names of the constants they declare.
#include "platform/win32/win32_backend.h"
#include "platform/win32/window.h"
#include "runtime/error.h"

#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <algorithm>
#include <cstdio>
#include <string>

namespace win32 {

// Set while a backend exists. WindowProc is a plain function and reaches the table of windows
// through it; when it is null, messages get the system's default handling.
Win32Backend* g_backend = nullptr;

// Has to run before the first Win32Window is made, since it registers their class. The GDI
// installed here is a member, so it lives no longer than the backend.
Win32Backend::Win32Backend() {
  g_backend = this;
  plat::InstallNativeGdi(&gdi_);
  // How DPI is handled is the manifest's business (per-monitor v2), declared once there.
  WNDCLASSA wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = kClassName;
  RegisterClassA(&wc);
  HDC dc = GetDC(nullptr);
  const int rate = GetDeviceCaps(dc, VREFRESH);
  ReleaseDC(nullptr, dc);
  presenter_.SetRefreshRate(rate);
}

Win32Backend::~Win32Backend() {
  g_backend = nullptr;
}

// Here and below, the leading :: picks the system's function; without it a method would call
// itself.
plat::Hwnd Win32Backend::FindWindowA(const char* cls, const char* title) {
  return FromHwnd(::FindWindowA(cls, title));
}
int32_t Win32Backend::ShowCursor(int32_t show) {
  return ::ShowCursor(show ? TRUE : FALSE);
}
int32_t Win32Backend::SystemParametersInfoA(uint32_t action, int32_t param, void* pv,
                                            uint32_t ini) {
  return ::SystemParametersInfoA(action, static_cast<UINT>(param), pv, ini);
}
int32_t Win32Backend::SetWindowPos(plat::Hwnd w, plat::Hwnd after, int32_t x, int32_t y, int32_t cx,
                                   int32_t cy, uint32_t flags) {
  return ::SetWindowPos(ToHwnd(w), ToHwnd(after), x, y, cx, cy, flags);
}
int32_t Win32Backend::GetWindowRect(plat::Hwnd w, plat::Rect* r) {
  RECT rc;
  // On failure the caller's rectangle is left untouched.
  if (!::GetWindowRect(ToHwnd(w), &rc)) return 0;
  *r = {rc.left, rc.top, rc.right, rc.bottom};
  return 1;
}
int32_t Win32Backend::GetWindowLongA(plat::Hwnd w, int32_t index) {
  return ::GetWindowLongA(ToHwnd(w), index);
}
// Only windows in the table are adjusted, others get the value as given. With both bits set,
// 0xC0000000 becomes 0x40000000.
int32_t Win32Backend::SetWindowLongA(plat::Hwnd w, int32_t index, int32_t value) {
  // Our borderless windows are pop-ups: one that becomes a child is a child only.
  if (index == GWL_STYLE && (value & WS_CHILD) && windows.count(static_cast<intptr_t>(w)))
    value &= ~WS_POPUP;
  return ::SetWindowLongA(ToHwnd(w), index, value);
}
plat::Hwnd Win32Backend::SetParent(plat::Hwnd child, plat::Hwnd parent) {
  const HWND old = ::SetParent(ToHwnd(child), ToHwnd(parent));
  // Its place on the screen changed: it paints again there.
  RedrawWindow(ToHwnd(child), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE);
  return FromHwnd(old);
}
// Negative parameters are sign-extended to the system's width, so -1 arrives with all bits set.
int32_t Win32Backend::PostMessageA(plat::Hwnd w, uint32_t msg, int32_t wp, int32_t lp) {
  return ::PostMessageA(ToHwnd(w), msg, static_cast<WPARAM>(wp), static_cast<LPARAM>(lp));
}
int32_t Win32Backend::GetVersionExA(plat::OsVersionInfoA* info) {
  // The structure is passed on by a cast, which needs both types to have the same layout; the size
  // at least is checked here.
  static_assert(sizeof(OSVERSIONINFOA) == sizeof(plat::OsVersionInfoA));
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  return ::GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(info));
#pragma GCC diagnostic pop
}
void Win32Backend::Sleep(uint32_t ms) {
  // A frame's wait still pending is slept here with the pause, as one sleep.
  presenter_.Sleep(ms);
}

int32_t Win32Backend::PwdChangePasswordA(const char* provider, plat::Hwnd parent, int32_t a,
                                         int32_t b) {
  // The Windows 9x service, loaded when it is asked for; a system without it fails the call.
  HMODULE mpr = LoadLibraryA("mpr.dll");
  using Fn = DWORD(WINAPI*)(LPCSTR, HWND, DWORD, LPVOID);
  auto fn =
      mpr ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(mpr, "PwdChangePasswordA")))
          : nullptr;
  if (!fn)
    vb::Raise(vb::kDllEntryPointNotFound, "Can't find DLL entry point PwdChangePasswordA in mpr");
  return static_cast<int32_t>(fn(provider, ToHwnd(parent), static_cast<DWORD>(a),
                                 reinterpret_cast<LPVOID>(static_cast<intptr_t>(b))));
}

int32_t Win32Backend::VerifyScreenSavePwd(plat::Hwnd parent) {
  HMODULE cpl = LoadLibraryA("password.cpl");
  using Fn = BOOL(WINAPI*)(HWND);
  auto fn = cpl ? reinterpret_cast<Fn>(
                      reinterpret_cast<void*>(GetProcAddress(cpl, "VerifyScreenSavePwd")))
                : nullptr;
  if (!fn) vb::Raise(vb::kFileNotFound, "File not found: password.cpl");
  return fn(ToHwnd(parent));
}

int32_t Win32Backend::SetForegroundWindow(plat::Hwnd w) {
  return ::SetForegroundWindow(ToHwnd(w)) ? 1 : 0;
}

intptr_t Win32Backend::ShellExecuteA(plat::Hwnd w, const char* op, const char* file,
                                     const char* params, const char* dir, int32_t show) {
  return reinterpret_cast<intptr_t>(::ShellExecuteA(ToHwnd(w), op, file, params, dir, show));
}

// For "C:\a b\p.exe" /s 1 the result is /s 1. A quoted name ends at its closing quote, an unquoted
// one at the first blank or tab. Blanks before the arguments are skipped, those after them kept.
std::string Win32Backend::ArgumentText() {
  // The command line after the program's own name, as the toolkit hands it over.
  const char* p = GetCommandLineA();
  if (*p == '"') {
    ++p;
    while (*p && *p != '"') ++p;
    if (*p == '"') ++p;
  } else {
    while (*p && *p != ' ' && *p != '\t') ++p;
  }
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

// The scale is in twips, 1440 to the inch, divided in whole numbers: 96 dpi gives 15, 120 gives
// 12. The lower bound of 1 prevents a division by zero.
plat::ScreenMetrics Win32Backend::Screen() {
  HDC dc = GetDC(nullptr);
  const int dpiX = GetDeviceCaps(dc, LOGPIXELSX), dpiY = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  // The virtual screen: every monitor. Positions of top-level windows count from its corner.
  return {GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN),
          static_cast<float>(1440 / std::max(dpiX, 1)),
          static_cast<float>(1440 / std::max(dpiY, 1))};
}

std::unique_ptr<plat::NativeWindow> Win32Backend::CreateNativeWindow(const plat::WindowSpec& design,
                                                                     plat::WindowEvents* events) {
  return std::make_unique<Win32Window>(*this, design, events);
}

// Null for a window that this backend did not create or that has been destroyed.
plat::NativeWindow* Win32Backend::OurWindow(plat::Hwnd w) {
  auto it = windows.find(static_cast<intptr_t>(w));
  return it == windows.end() ? nullptr : it->second;
}

uint64_t Win32Backend::NowMs() {
  return GetTickCount64();
}

uint64_t Win32Backend::Now() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<uint64_t>(now.QuadPart);
}

uint64_t Win32Backend::PerSecond() {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return static_cast<uint64_t>(f.QuadPart);
}

void Win32Backend::SleepUntil(uint64_t until) {
  // Counter ticks are turned into whole milliseconds, rounded down: at 10,000,000 a second,
  // 166,667 ticks left make 16. A moment already past gives Sleep(0), which only yields.
  const uint64_t now = Now();
  ::Sleep(now < until ? static_cast<DWORD>((until - now) * 1000 / PerSecond()) : 0);
}

void Win32Backend::EndProgram(int status) {
  std::fflush(nullptr);
  ExitProcess(static_cast<UINT>(status));
}

void Win32Backend::ReportUnhandledError(const vb::Error& e) {
  const std::string text = e.Report();
  std::fprintf(stderr, "velmora: %s\n", text.c_str());
  // Written out before the message box, which holds the program until someone closes it.
  std::fflush(stderr);
  MessageBoxA(nullptr, text.c_str(), "Velmora", MB_OK | MB_ICONERROR);
}

}  // namespace win32
