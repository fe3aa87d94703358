// The message pump and our windows' procedure: the system's messages turned into the toolkit's
// paints, key and mouse calls, button clicks, pointer shapes and the window's end, one family
// of messages at a time.
// clang-format off
// Our headers first: windows.h defines macros with the names of the constants they declare.
#include "platform/win32/window.h"

#include <windows.h>
// clang-format on

namespace win32 {
namespace {

int16_t ShiftState() {
  return plat::ShiftBits(GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0,
                         GetKeyState(VK_MENU) < 0);
}

// A mouse message's position in the client area, each coordinate a signed 16-bit number.
int32_t MouseX(LPARAM lp) {
  return static_cast<int32_t>(static_cast<int16_t>(LOWORD(lp)));
}
int32_t MouseY(LPARAM lp) {
  return static_cast<int32_t>(static_cast<int16_t>(HIWORD(lp)));
}

// The button a button message is of.
int16_t ButtonOf(UINT msg) {
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
      return plat::kLeftButton;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      return plat::kRightButton;
    default:
      return plat::kMiddleButton;
  }
}

}  // namespace

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
    auto* w = static_cast<Win32Window*>(cs->lpCreateParams);
    w->hwnd_ = hwnd;
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(w));
  }
  auto* w = reinterpret_cast<Win32Window*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (w && g_backend && g_backend->windows.count(reinterpret_cast<intptr_t>(hwnd)))
    return w->Handle(msg, wp, lp);
  return DefWindowProcA(hwnd, msg, wp, lp);
}

LRESULT Win32Window::Handle(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT:
      return Paint();
    case WM_ERASEBKGND:
      return 1;  // every pixel is ours: Paint draws them all
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      return Key(wp);
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      return MouseButton(msg, lp);
    case WM_MOUSEMOVE:
      return MouseMove(wp, lp);
    case WM_COMMAND:
      return Command(msg, wp, lp);
    case WM_SETCURSOR:
      return PointerShape(msg, wp, lp);
    case WM_SETFOCUS:
      return FocusGained(msg, wp, lp);
    case WM_CLOSE:
      return Close();
    case WM_DESTROY:
      return Destroyed();
    default:
      return DefWindowProcA(hwnd_, msg, wp, lp);
  }
}

LRESULT Win32Window::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd_, &ps);
  Blit(dc, {ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right, ps.rcPaint.bottom});
  EndPaint(hwnd_, &ps);
  return 0;
}

LRESULT Win32Window::Key(WPARAM wp) {
  if (events_) events_->OnKeyDown(static_cast<int16_t>(wp), ShiftState());
  return 0;
}

LRESULT Win32Window::MouseButton(UINT msg, LPARAM lp) {
  if (!events_) return 0;
  const bool down = msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN;
  if (down) {
    events_->OnMouseDown(ButtonOf(msg), ShiftState(), MouseX(lp), MouseY(lp));
  } else {
    events_->OnMouseUp(ButtonOf(msg), ShiftState(), MouseX(lp), MouseY(lp));
  }
  return 0;
}

LRESULT Win32Window::MouseMove(WPARAM wp, LPARAM lp) {
  if (events_) {
    const int16_t buttons = plat::ButtonBits(wp & MK_LBUTTON, wp & MK_RBUTTON, wp & MK_MBUTTON);
    events_->OnMouseMove(buttons, ShiftState(), MouseX(lp), MouseY(lp));
  }
  return 0;
}

// A push button of this window was clicked (or took Enter, as a click).
LRESULT Win32Window::Command(UINT msg, WPARAM wp, LPARAM lp) {
  if (HIWORD(wp) != BN_CLICKED) return DefWindowProcA(hwnd_, msg, wp, lp);
  auto it = Buttons().find(reinterpret_cast<HWND>(lp));
  if (it != Buttons().end() && it->second->click_) it->second->click_();
  return 0;
}

// The pointer over a button of ours is the button's; over the client area, the window's.
LRESULT Win32Window::PointerShape(UINT msg, WPARAM wp, LPARAM lp) {
  if (auto it = Buttons().find(reinterpret_cast<HWND>(wp));
      it != Buttons().end() && it->second->pointer_) {
    SetCursor(it->second->pointer_);
    return TRUE;
  }
  if (LOWORD(lp) == HTCLIENT && cursor_) {
    SetCursor(cursor_);
    return TRUE;
  }
  return DefWindowProcA(hwnd_, msg, wp, lp);
}

// Activated again: the focus goes back to the focused button of this window.
LRESULT Win32Window::FocusGained(UINT msg, WPARAM wp, LPARAM lp) {
  for (const auto& [button, b] : Buttons()) {
    if (b->focused_ && GetParent(button) == hwnd_) {
      SetFocus(button);
      return 0;
    }
  }
  return DefWindowProcA(hwnd_, msg, wp, lp);
}

LRESULT Win32Window::Close() {
  if (events_) events_->OnCloseRequest();
  return 0;
}

LRESULT Win32Window::Destroyed() {
  if (!destroying_) {
    // Destroyed from outside, with its parent: the form unloads without its window.
    gone_ = true;
    owner_.windows.erase(reinterpret_cast<intptr_t>(hwnd_));
    if (events_) events_->OnDestroyed();
  }
  return 0;
}

void Win32Backend::DoEvents() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

bool Win32Backend::WaitForMessage(int32_t timeoutMs) {
  MsgWaitForMultipleObjects(0, nullptr, FALSE,
                            timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs), QS_ALLINPUT);
  return true;
}

}  // namespace win32
