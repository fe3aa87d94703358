#include "platform/api/backend.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "runtime/error.h"

namespace plat {
namespace {
Backend* g_backend = nullptr;
}

void Install(Backend* backend) {
  // Only the pointer is kept: the caller owns the backend and must keep it alive until another, or
  // null, is installed.
  g_backend = backend;
}

Backend& Current() {
  if (!g_backend) {
    std::fputs("velmora: no platform backend installed\n", stderr);
    std::abort();
  }
  return *g_backend;
}

NativeWindow::~NativeWindow() {
  // Listeners may unwatch as they hear of it.
  const std::vector<ClientListener*> listeners = std::move(listeners_);
  // The loop walks the list moved out above, so an Unwatch from WindowGone changes listeners_ and
  // not the list being walked.
  for (ClientListener* l : listeners) l->WindowGone();
}

void NativeWindow::Watch(ClientListener* l) {
  // A listener is held once however often it asks, so it hears each event once and one Unwatch
  // removes it.
  if (std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end())
    listeners_.push_back(l);
}

void NativeWindow::Unwatch(ClientListener* l) {
  std::erase(listeners_, l);
}

void NativeWindow::ClientReplaced() {
  for (ClientListener* l : listeners_) l->ClientReplaced();
}

Hwnd Backend::FindWindowA(const char*, const char*) {
  return 0;
}

int32_t Backend::ShowCursor(int32_t show) {
  // As on Windows, this is a counter and not a switch: the new count is returned, and hiding from
  // 0 gives -1.
  return cursorCount_ += show ? 1 : -1;
}

int32_t Backend::SystemParametersInfoA(uint32_t, int32_t, void*, uint32_t) {
  // Reports success without touching the caller's buffer.
  return 1;
}

int32_t Backend::SetWindowPos(Hwnd w, Hwnd after, int32_t, int32_t, int32_t, int32_t, uint32_t) {
  NativeWindow* win = OurWindow(w);
  if (!win) return 0;
  // Only the request to be topmost has an effect; position, size and flags are ignored, yet the
  // call succeeds for a known window.
  if (after == HWND_TOPMOST) win->SetTopmost();
  return 1;
}

int32_t Backend::GetWindowRect(Hwnd w, Rect* r) {
  NativeWindow* win = OurWindow(w);
  if (!win || !r) return 0;
  *r = win->ScreenRect();
  return 1;
}

int32_t Backend::GetWindowLongA(Hwnd w, int32_t index) {
  NativeWindow* win = OurWindow(w);
  return win && index == GWL_STYLE ? win->Style() : 0;
}

int32_t Backend::SetWindowLongA(Hwnd w, int32_t index, int32_t value) {
  NativeWindow* win = OurWindow(w);
  if (!win || index != GWL_STYLE) return 0;
  // Read before the change, because the call returns the previous style.
  const int32_t old = win->Style();
  win->SetStyle(value);
  return old;
}

Hwnd Backend::SetParent(Hwnd, Hwnd) {
  return 0;
}

int32_t Backend::PostMessageA(Hwnd, uint32_t, int32_t, int32_t) {
  return 0;
}

int32_t Backend::SetForegroundWindow(Hwnd) {
  return 0;
}

int32_t Backend::GetVersionExA(OsVersionInfoA* info) {
  // The caller must fill in the structure's size first, as Windows requires; on a mismatch nothing
  // is written.
  if (!info || info->dwOSVersionInfoSize != sizeof(OsVersionInfoA)) return 0;
  // Answers as version 5.1 of the NT line, with an empty service-pack text.
  info->dwMajorVersion = 5;
  info->dwMinorVersion = 1;
  info->dwBuildNumber = 2600;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  info->szCSDVersion[0] = '\0';
  return 1;
}

int32_t Backend::PwdChangePasswordA(const char*, Hwnd, int32_t, int32_t) {
  vb::Raise(vb::kFileNotFound,
            "File not found: mpr.dll (no screen-saver password service on this desktop)");
}

int32_t Backend::VerifyScreenSavePwd(Hwnd) {
  vb::Raise(vb::kFileNotFound,
            "File not found: password.cpl (no screen-saver password service on this desktop)");
}

intptr_t Backend::ShellExecuteA(Hwnd, const char*, const char*, const char*, const char*, int32_t) {
  // Nothing is started: for this call, Windows defines results up to 32 as failures.
  return 2;
}

void Backend::ReportUnhandledError(const vb::Error& e) {
  std::fprintf(stderr, "velmora: %s\n", e.Report().c_str());
}

}  // namespace plat
