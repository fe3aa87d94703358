// Our windows: one class of Win32 windows whose client areas are our images, copied to the
// screen with GDI; their icons and pointers made from our pictures.
// clang-format off
// Our headers first: windows.h defines macros with the names of the constants they declare.
#include "platform/win32/window.h"
#include "runtime/error.h"
#include "platform/win32/dib.h"
#include "platform/toolkit/pictures.h"

#include <windows.h>
// clang-format on

#include <algorithm>
#include <string>
#include <utility>

namespace win32 {

// Keeps each window's client area as an image in memory and copies rectangles of it to the
// system's window, on WM_PAINT as well as when a frame is presented. The owner's map of windows
// decides whether messages reach the object: the window procedure looks a handle up there before
// it calls Handle. The constructor therefore enters the handle once creation has succeeded, and
// the destructor removes it first. Drawing, painting and resizing share client_, while gone_ marks
// a window the system has already destroyed.
Win32Window::Win32Window(Win32Backend& owner, const plat::WindowSpec& design,
                         plat::WindowEvents* events)
    : owner_(owner), design_(design), events_(events) {
  DWORD style = design.borderStyle == 0
                    ? WS_POPUP
                    : (WS_CAPTION | WS_SYSMENU | (design.minButton ? WS_MINIMIZEBOX : 0));
  DWORD ex = design.showInTaskbar ? 0 : WS_EX_TOOLWINDOW;
  // A framed window kept out of the taskbar gets the dialog frame in place of the tool window
  // style, not in addition to it.
  if (design.borderStyle != 0 && !design.showInTaskbar) ex = WS_EX_DLGMODALFRAME;
  style_ = style;
  hwnd_ = CreateWindowExA(ex, kClassName, design.caption.c_str(), style | WS_CLIPCHILDREN, 0, 0, 1,
                          1, nullptr, nullptr, GetModuleHandleA(nullptr), this);
  if (!hwnd_) vb::Raise(vb::kInvalidCall, "cannot create a window");
  owner_.windows[reinterpret_cast<intptr_t>(hwnd_)] = this;
  if (!design.icons.empty() && design.icons[0]) {
    if (HICON icon = MakeIcon(*design.icons[0], nullptr, {0, 0}, true)) {
      SendMessageA(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
      SendMessageA(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    }
  }
}

Win32Window::~Win32Window() {
  owner_.windows.erase(reinterpret_cast<intptr_t>(hwnd_));
  // A window destroyed with its parent has set gone_, and its handle must not be destroyed again.
  if (!gone_) {
    destroying_ = true;
    DestroyWindow(hwnd_);
  }
}

void Win32Window::SetBounds(int32_t x, int32_t y, int32_t w, int32_t h) {
  w = std::max(w, 0), h = std::max(h, 0);
  // A mere move keeps the image and its pixels; a new size starts from a fresh one filled with the
  // back colour.
  if (w != client_.width || h != client_.height) {
    client_ = plat::Image(w, h, design_.backColor);
    ClientReplaced();
  }
  RECT r{0, 0, w, h};
  // The style is read from the system, not from style_, because a window can be turned into a
  // child after its creation.
  const LONG style = GetWindowLongA(hwnd_, GWL_STYLE);
  if (!(style & WS_CHILD)) {
    AdjustWindowRectEx(&r, static_cast<DWORD>(style), FALSE,
                       static_cast<DWORD>(GetWindowLongA(hwnd_, GWL_EXSTYLE)));
    // Top-level positions count from the virtual screen's corner, which is negative with a monitor
    // left of the primary one: with the corner at -1920, x = 100 becomes -1820. A child's position
    // is relative to its parent and stays as given.
    x += GetSystemMetrics(SM_XVIRTUALSCREEN);
    y += GetSystemMetrics(SM_YVIRTUALSCREEN);
  }
  ::SetWindowPos(hwnd_, nullptr, x, y, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

plat::Rect Win32Window::ScreenRect() const {
  RECT r{};
  ::GetWindowRect(hwnd_, &r);
  return {r.left, r.top, r.right, r.bottom};
}

plat::Point Win32Window::ClientOrigin() const {
  POINT p{0, 0};
  ClientToScreen(hwnd_, &p);
  return {p.x, p.y};
}

void Win32Window::SetVisible(bool v) {
  visible_ = v;
  ShowWindow(hwnd_, v ? SW_SHOW : SW_HIDE);
  // Paints at once instead of waiting for the message pump.
  if (v) UpdateWindow(hwnd_);
}

void Win32Window::SetTopmost() {
  ::SetWindowPos(hwnd_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void Win32Window::Present(const std::vector<plat::Rect>& changed, bool pace) {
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

HCURSOR Win32Window::CursorFor(const plat::IconPicture* pointer) {
  if (!pointer) return nullptr;
  // Cached by the image's address, so a picture must stay where it is while this window uses it. A
  // failed attempt leaves null here and is tried again next time.
  HICON& c = cursors_[&pointer->image];
  if (!c && pointer->resourceId) {
    c = LoadCursorA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(pointer->resourceId));
  }
  if (!c) c = MakeIcon(pointer->image, &pointer->opaque, pointer->hotspot, false);
  return c;
}

void Win32Window::SetPointer(const plat::IconPicture* pointer) {
  cursor_ = CursorFor(pointer);
  SetCursor(cursor_ ? cursor_ : LoadCursor(nullptr, IDC_ARROW));
}

std::unique_ptr<plat::NativeButton> Win32Window::CreateButton(const std::string& caption,
                                                              const plat::FontSpec& font,
                                                              const plat::IconPicture* pointer,
                                                              std::function<void()> click) {
  return std::make_unique<Win32Button>(hwnd_, caption, font, CursorFor(pointer), std::move(click));
}

void Win32Window::Blit(HDC dc, plat::Rect r) {
  r = plat::Intersect(r, {0, 0, client_.width, client_.height});
  if (plat::Empty(r)) return;
  BITMAPINFO bi = win32::TopDownDib(client_.width, client_.height);
  // The source row counts from the image's bottom edge: with height 200 and a rectangle ending at
  // 50, it is 150.
  SetDIBitsToDevice(dc, r.left, r.top, static_cast<DWORD>(r.right - r.left),
                    static_cast<DWORD>(r.bottom - r.top), r.left, client_.height - r.bottom, 0,
                    static_cast<UINT>(client_.height), client_.Row(0), &bi, DIB_RGB_COLORS);
}

HICON Win32Window::MakeIcon(const plat::Image& img, const std::vector<uint8_t>* opaque,
                            plat::Point hot, bool icon) {
  std::vector<uint32_t> argb = toolkit::IconArgb(img, opaque);
  HBITMAP color = CreateBitmap(img.width, img.height, 1, 32, argb.data());
  // Mask rows are padded to 16 bits: a width of 20 takes 4 bytes.
  std::vector<uint8_t> maskBits(static_cast<size_t>((img.width + 15) / 16 * 2 * img.height), 0);
  for (int32_t y = 0; y < img.height; ++y) {
    for (int32_t x = 0; x < img.width; ++x) {
      const size_t i = static_cast<size_t>(y * img.width + x);
      // A set bit is transparent: x = 10 sets 0x20 in the row's second byte. Without opacity data
      // the mask stays zero.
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
  // The system copied both bitmaps into the icon, so they are freed here; the icon itself passes
  // to the caller.
  DeleteObject(color);
  DeleteObject(mask);
  return h;
}

}  // namespace win32
