// clang-format off
// Our headers first: windows.h defines macros with the names of the constants they declare.
#include "platform/win32/win32_backend.h"
#include "platform/win32/fonts.h"
#include "runtime/error.h"
#include "platform/win32/dib.h"
#include "platform/toolkit/pictures.h"

#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace win32 {
namespace {

constexpr const char* kClassName = "VelmoraWindow";

HWND ToHwnd(plat::Hwnd h) {
  return reinterpret_cast<HWND>(static_cast<intptr_t>(h));
}
plat::Hwnd FromHwnd(HWND h) {
  return static_cast<plat::Hwnd>(reinterpret_cast<intptr_t>(h));
}

Win32Backend* g_backend = nullptr;

int16_t ShiftState() {
  return plat::ShiftBits(GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0,
                         GetKeyState(VK_MENU) < 0);
}

}  // namespace

class Win32Button;
// Every push button of ours, by its window: a button may outlive the window it sat in.
std::map<HWND, Win32Button*>& Buttons() {
  static std::map<HWND, Win32Button*> all;
  return all;
}

// A real push button: the system draws it and reports its click to its window.
class Win32Button : public plat::NativeButton {
 public:
  Win32Button(HWND parent, const std::string& caption, const plat::FontSpec& font, HCURSOR pointer,
              std::function<void()> click)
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
  ~Win32Button() override {
    if (hwnd_ && base_ && IsWindow(hwnd_))
      SetWindowLongPtrA(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(base_));
    Buttons().erase(hwnd_);
    if (hwnd_ && IsWindow(hwnd_)) DestroyWindow(hwnd_);
    if (font_) DeleteObject(font_);
  }
  void Place(const plat::Rect& r) override {
    if (hwnd_) MoveWindow(hwnd_, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  }
  // The focused button is the default one too: it shows the focus rectangle and the frame.
  void Focus() override {
    if (!hwnd_) return;
    SendMessageA(hwnd_, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    focused_ = true;
    SetFocus(hwnd_);
  }
  HWND hwnd_ = nullptr;
  std::function<void()> click_;
  HCURSOR pointer_;
  bool focused_ = false;  // its window gives it the focus back whenever it gets the focus

 private:
  static LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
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
  HFONT font_ = nullptr;
  WNDPROC base_ = nullptr;
};

class Win32Window : public plat::NativeWindow {
 public:
  Win32Window(Win32Backend& owner, const plat::WindowSpec& design, plat::WindowEvents* events)
      : owner_(owner), design_(design), events_(events) {
    DWORD style = design.borderStyle == 0
                      ? WS_POPUP
                      : (WS_CAPTION | WS_SYSMENU | (design.minButton ? WS_MINIMIZEBOX : 0));
    DWORD ex = design.showInTaskbar ? 0 : WS_EX_TOOLWINDOW;
    if (design.borderStyle != 0 && !design.showInTaskbar) ex = WS_EX_DLGMODALFRAME;
    style_ = style;
    hwnd_ = CreateWindowExA(ex, kClassName, design.caption.c_str(), style | WS_CLIPCHILDREN, 0, 0,
                            1, 1, nullptr, nullptr, GetModuleHandleA(nullptr), this);
    if (!hwnd_) vb::Raise(vb::kInvalidCall, "cannot create a window");
    owner_.windows[reinterpret_cast<intptr_t>(hwnd_)] = this;
    if (!design.icons.empty() && design.icons[0]) {
      if (HICON icon = MakeIcon(*design.icons[0], nullptr, {0, 0}, true)) {
        SendMessageA(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        SendMessageA(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
      }
    }
  }
  ~Win32Window() override {
    owner_.windows.erase(reinterpret_cast<intptr_t>(hwnd_));
    if (!gone_) {
      destroying_ = true;
      DestroyWindow(hwnd_);
    }
  }
  plat::Hwnd Handle() const override { return FromHwnd(hwnd_); }
  void SetBounds(int32_t x, int32_t y, int32_t w, int32_t h) override {
    w = std::max(w, 0), h = std::max(h, 0);
    if (w != client_.width || h != client_.height) {
      client_ = plat::Image(w, h, design_.backColor);
      ClientReplaced();
    }
    RECT r{0, 0, w, h};
    const LONG style = GetWindowLongA(hwnd_, GWL_STYLE);
    if (!(style & WS_CHILD)) {
      AdjustWindowRectEx(&r, static_cast<DWORD>(style), FALSE,
                         static_cast<DWORD>(GetWindowLongA(hwnd_, GWL_EXSTYLE)));
      x += GetSystemMetrics(SM_XVIRTUALSCREEN);
      y += GetSystemMetrics(SM_YVIRTUALSCREEN);
    }
    ::SetWindowPos(hwnd_, nullptr, x, y, r.right - r.left, r.bottom - r.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
  }
  plat::Rect ScreenRect() const override {
    RECT r{};
    ::GetWindowRect(hwnd_, &r);
    return {r.left, r.top, r.right, r.bottom};
  }
  plat::Point ClientOrigin() const override {
    POINT p{0, 0};
    ClientToScreen(hwnd_, &p);
    return {p.x, p.y};
  }
  void SetVisible(bool v) override {
    visible_ = v;
    ShowWindow(hwnd_, v ? SW_SHOW : SW_HIDE);
    if (v) UpdateWindow(hwnd_);
  }
  bool Visible() const override { return visible_; }
  void SetTopmost() override {
    ::SetWindowPos(hwnd_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  void Focus() override { SetFocus(hwnd_); }
  plat::Image& Client() override { return client_; }
  void Present(const std::vector<plat::Rect>& changed, bool pace) override {
    owner_.Frames().Present(pace, [&] {
      // One GDI copy a frame: the bounding rectangle of what changed.
      const plat::Rect u = plat::Union(changed);
      if (!plat::Empty(u) && !gone_) {
        HDC dc = GetDC(hwnd_);
        Blit(dc, u);
        ReleaseDC(hwnd_, dc);
      }
    });
    if (!gone_ && plat::FrameReportOn()) {
      GdiFlush();  // the copy on the screen before it is reported there
      ReportShown(std::to_string(reinterpret_cast<intptr_t>(hwnd_)),
                  {0, 0, client_.width, client_.height});
    }
  }
  // A picture that is also one of the program's resources is loaded from there (the .cur of
  // the hand cursor); others are made from their pixels.
  HCURSOR CursorFor(const plat::IconPicture* pointer) {
    if (!pointer) return nullptr;
    HICON& c = cursors_[&pointer->image];
    if (!c && pointer->resourceId) {
      c = LoadCursorA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(pointer->resourceId));
    }
    if (!c) c = MakeIcon(pointer->image, &pointer->opaque, pointer->hotspot, false);
    return c;
  }
  void SetPointer(const plat::IconPicture* pointer) override {
    cursor_ = CursorFor(pointer);
    SetCursor(cursor_ ? cursor_ : LoadCursor(nullptr, IDC_ARROW));
  }

  std::unique_ptr<plat::NativeButton> CreateButton(const std::string& caption,
                                                   const plat::FontSpec& font,
                                                   const plat::IconPicture* pointer,
                                                   std::function<void()> click) override {
    return std::make_unique<Win32Button>(hwnd_, caption, font, CursorFor(pointer),
                                         std::move(click));
  }

  void Blit(HDC dc, plat::Rect r) {
    r = plat::Intersect(r, {0, 0, client_.width, client_.height});
    if (plat::Empty(r)) return;
    BITMAPINFO bi = win32::TopDownDib(client_.width, client_.height);
    SetDIBitsToDevice(dc, r.left, r.top, static_cast<DWORD>(r.right - r.left),
                      static_cast<DWORD>(r.bottom - r.top), r.left, client_.height - r.bottom, 0,
                      static_cast<UINT>(client_.height), client_.Row(0), &bi, DIB_RGB_COLORS);
  }

  static HICON MakeIcon(const plat::Image& img, const std::vector<uint8_t>* opaque, plat::Point hot,
                        bool icon) {
    std::vector<uint32_t> argb = toolkit::IconArgb(img, opaque);
    HBITMAP color = CreateBitmap(img.width, img.height, 1, 32, argb.data());
    std::vector<uint8_t> maskBits(static_cast<size_t>((img.width + 15) / 16 * 2 * img.height), 0);
    for (int32_t y = 0; y < img.height; ++y) {
      for (int32_t x = 0; x < img.width; ++x) {
        const size_t i = static_cast<size_t>(y * img.width + x);
        if (opaque && i < opaque->size() && !(*opaque)[i]) {
          maskBits[static_cast<size_t>(y * ((img.width + 15) / 16 * 2) + x / 8)] |=
              static_cast<uint8_t>(0x80 >> (x % 8));
        }
      }
    }
    HBITMAP mask = CreateBitmap(img.width, img.height, 1, 1, maskBits.data());
    ICONINFO ii{icon ? TRUE : FALSE, static_cast<DWORD>(hot.x), static_cast<DWORD>(hot.y), mask,
                color};
    HICON h = CreateIconIndirect(&ii);
    DeleteObject(color);
    DeleteObject(mask);
    return h;
  }

  LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp) {
    auto x = [&] { return static_cast<int32_t>(static_cast<int16_t>(LOWORD(lp))); };
    auto y = [&] { return static_cast<int32_t>(static_cast<int16_t>(HIWORD(lp))); };
    switch (msg) {
      case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd_, &ps);
        Blit(dc, {ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right, ps.rcPaint.bottom});
        EndPaint(hwnd_, &ps);
        return 0;
      }
      case WM_ERASEBKGND:
        return 1;
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
        if (events_) events_->OnKeyDown(static_cast<int16_t>(wp), ShiftState());
        return 0;
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN:
        if (events_) {
          const int16_t b = msg == WM_LBUTTONDOWN   ? plat::kLeftButton
                            : msg == WM_RBUTTONDOWN ? plat::kRightButton
                                                    : plat::kMiddleButton;
          events_->OnMouseDown(b, ShiftState(), x(), y());
        }
        return 0;
      case WM_LBUTTONUP:
      case WM_RBUTTONUP:
      case WM_MBUTTONUP:
        if (events_) {
          const int16_t b = msg == WM_LBUTTONUP   ? plat::kLeftButton
                            : msg == WM_RBUTTONUP ? plat::kRightButton
                                                  : plat::kMiddleButton;
          events_->OnMouseUp(b, ShiftState(), x(), y());
        }
        return 0;
      case WM_MOUSEMOVE:
        if (events_) {
          const int16_t buttons =
              plat::ButtonBits(wp & MK_LBUTTON, wp & MK_RBUTTON, wp & MK_MBUTTON);
          events_->OnMouseMove(buttons, ShiftState(), x(), y());
        }
        return 0;
      case WM_COMMAND:
        if (HIWORD(wp) == BN_CLICKED) {
          auto it = Buttons().find(reinterpret_cast<HWND>(lp));
          if (it != Buttons().end() && it->second->click_) it->second->click_();
          return 0;
        }
        break;
      case WM_SETCURSOR:
        if (auto it = Buttons().find(reinterpret_cast<HWND>(wp));
            it != Buttons().end() && it->second->pointer_) {
          SetCursor(it->second->pointer_);
          return TRUE;
        }
        if (LOWORD(lp) == HTCLIENT && cursor_) {
          SetCursor(cursor_);
          return TRUE;
        }
        break;
      case WM_SETFOCUS:
        // Activated again: the focus goes back to the focused button of this window.
        for (const auto& [button, b] : Buttons()) {
          if (b->focused_ && GetParent(button) == hwnd_) {
            SetFocus(button);
            return 0;
          }
        }
        break;
      case WM_CLOSE:
        if (events_) events_->OnCloseRequest();
        return 0;
      case WM_DESTROY:
        if (!destroying_) {
          // Destroyed from outside, with its parent: the form unloads without its window.
          gone_ = true;
          owner_.windows.erase(reinterpret_cast<intptr_t>(hwnd_));
          if (events_) events_->OnDestroyed();
        }
        return 0;
      default:
        break;
    }
    return DefWindowProcA(hwnd_, msg, wp, lp);
  }

  HWND hwnd_ = nullptr;

 private:
  Win32Backend& owner_;
  plat::WindowSpec design_;
  plat::WindowEvents* events_;
  plat::Image client_;
  bool visible_ = false, gone_ = false, destroying_ = false;
  DWORD style_ = 0;
  HCURSOR cursor_ = nullptr;
  std::map<const plat::Image*, HICON> cursors_;
};

namespace {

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

}  // namespace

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
  if (!::GetWindowRect(ToHwnd(w), &rc)) return 0;
  *r = {rc.left, rc.top, rc.right, rc.bottom};
  return 1;
}
int32_t Win32Backend::GetWindowLongA(plat::Hwnd w, int32_t index) {
  return ::GetWindowLongA(ToHwnd(w), index);
}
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
int32_t Win32Backend::PostMessageA(plat::Hwnd w, uint32_t msg, int32_t wp, int32_t lp) {
  return ::PostMessageA(ToHwnd(w), msg, static_cast<WPARAM>(wp), static_cast<LPARAM>(lp));
}
int32_t Win32Backend::GetVersionExA(plat::OsVersionInfoA* info) {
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
  if (!fn) vb::Raise(vb::kDllEntryPointNotFound, "Can't find DLL entry point PwdChangePasswordA in mpr");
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

plat::NativeWindow* Win32Backend::OurWindow(plat::Hwnd w) {
  auto it = windows.find(static_cast<intptr_t>(w));
  return it == windows.end() ? nullptr : it->second;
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
  std::fflush(stderr);
  MessageBoxA(nullptr, text.c_str(), "Velmora", MB_OK | MB_ICONERROR);
}

}  // namespace win32
