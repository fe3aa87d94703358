// The system's push buttons in our windows: drawn by the system, Enter answered by the button
// itself, the click reported to the window the button sits in.
// clang-format off
// Our headers first: windows.h defines macros with the names of the constants they declare.
#include "platform/win32/window.h"
#include "platform/win32/fonts.h"

#include <windows.h>
// clang-format on

#include <utility>

namespace win32 {

std::map<HWND, Win32Button*>& Buttons() {
  static std::map<HWND, Win32Button*> all;
  return all;
}

Win32Button::Win32Button(HWND parent, const std::string& caption, const plat::FontSpec& font,
                         HCURSOR pointer, std::function<void()> click)
    : click_(std::move(click)), pointer_(pointer) {
  hwnd_ = CreateWindowExA(0, "BUTTON", caption.c_str(),
                          WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 1, 1, parent,
                          nullptr, GetModuleHandleA(nullptr), nullptr);
  HDC dc = GetDC(nullptr);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  font_ = win32::CreateDialogFont(font, static_cast<float>(dpi));
  if (hwnd_ && font_) SendMessageA(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  if (hwnd_) {
    Buttons()[hwnd_] = this;
    // The system's button pushes itself with Space; Enter is the dialog manager's, which a
    // plain window has not: the button answers it itself.
    base_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ButtonProc)));
  }
}

Win32Button::~Win32Button() {
  if (hwnd_ && base_ && IsWindow(hwnd_))
    SetWindowLongPtrA(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(base_));
  Buttons().erase(hwnd_);
  if (hwnd_ && IsWindow(hwnd_)) DestroyWindow(hwnd_);
  if (font_) DeleteObject(font_);
}

void Win32Button::Place(const plat::Rect& r) {
  if (hwnd_) MoveWindow(hwnd_, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

void Win32Button::Focus() {
  if (!hwnd_) return;
  SendMessageA(hwnd_, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  focused_ = true;
  SetFocus(hwnd_);
}

LRESULT CALLBACK Win32Button::ButtonProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto it = Buttons().find(hwnd);
  if (it == Buttons().end()) return DefWindowProcA(hwnd, msg, wp, lp);
  Win32Button* b = it->second;
  if (msg == WM_KEYDOWN && wp == VK_RETURN) {
    // As a click: the window hears of it the way it hears of a click.
    SendMessageA(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(0, BN_CLICKED),
                 reinterpret_cast<LPARAM>(hwnd));
    return 0;
  }
  if (msg == WM_GETDLGCODE) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON | DLGC_WANTALLKEYS;
  return CallWindowProcA(b->base_, hwnd, msg, wp, lp);
}

}  // namespace win32
