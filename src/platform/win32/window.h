#pragma once
// The backend's inner parts: our windows (window.cpp; their window procedure, input.cpp) and
// the system's push buttons in them (button.cpp).
// clang-format off
// Our headers first: windows.h defines macros with the names of the constants they declare.
#include "platform/api/backend.h"
#include "platform/win32/win32_backend.h"

#include <windows.h>
// clang-format on

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace win32 {

// The one window class of our windows.
inline constexpr const char* kClassName = "VelmoraWindow";

inline HWND ToHwnd(plat::Hwnd h) {
  return reinterpret_cast<HWND>(static_cast<intptr_t>(h));
}
inline plat::Hwnd FromHwnd(HWND h) {
  return static_cast<plat::Hwnd>(reinterpret_cast<intptr_t>(h));
}

// The installed backend, whose windows the window procedure serves; null when there is none.
extern Win32Backend* g_backend;

// The window class's procedure (input.cpp).
LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

class Win32Button;
// Every push button of ours, by its window: a button may outlive the window it sat in.
std::map<HWND, Win32Button*>& Buttons();

// A real push button: the system draws it and reports its click to its window.
class Win32Button : public plat::NativeButton {
 public:
  Win32Button(HWND parent, const std::string& caption, const plat::FontSpec& font, HCURSOR pointer,
              std::function<void()> click);
  ~Win32Button() override;
  void Place(const plat::Rect& r) override;
  // The focused button is the default one too: it shows the focus rectangle and the frame.
  void Focus() override;
  HWND hwnd_ = nullptr;
  std::function<void()> click_;
  HCURSOR pointer_;
  bool focused_ = false;  // its window gives it the focus back whenever it gets the focus

 private:
  static LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  HFONT font_ = nullptr;
  WNDPROC base_ = nullptr;
};

class Win32Window : public plat::NativeWindow {
 public:
  Win32Window(Win32Backend& owner, const plat::WindowSpec& design, plat::WindowEvents* events);
  ~Win32Window() override;
  plat::Hwnd Handle() const override { return FromHwnd(hwnd_); }
  void SetBounds(int32_t x, int32_t y, int32_t w, int32_t h) override;
  plat::Rect ScreenRect() const override;
  plat::Point ClientOrigin() const override;
  void SetVisible(bool v) override;
  bool Visible() const override { return visible_; }
  void SetTopmost() override;
  void Focus() override { SetFocus(hwnd_); }
  plat::Image& Client() override { return client_; }
  void Present(const std::vector<plat::Rect>& changed, bool pace) override;
  void SetPointer(const plat::IconPicture* pointer) override;
  std::unique_ptr<plat::NativeButton> CreateButton(const std::string& caption,
                                                   const plat::FontSpec& font,
                                                   const plat::IconPicture* pointer,
                                                   std::function<void()> click) override;

  // A message for this window, by its family (input.cpp).
  LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp);

  HWND hwnd_ = nullptr;

 private:
  // A picture that is also one of the program's resources is loaded from there (the .cur of
  // the hand cursor); others are made from their pixels.
  HCURSOR CursorFor(const plat::IconPicture* pointer);
  // Copies that part of the client image onto the device context.
  void Blit(HDC dc, plat::Rect r);
  static HICON MakeIcon(const plat::Image& img, const std::vector<uint8_t>* opaque, plat::Point hot,
                        bool icon);

  // The message families (input.cpp); each falls back on the system's handling where it has
  // nothing to do.
  LRESULT Paint();
  LRESULT Key(WPARAM wp);
  LRESULT MouseButton(UINT msg, LPARAM lp);
  LRESULT MouseMove(WPARAM wp, LPARAM lp);
  LRESULT Command(UINT msg, WPARAM wp, LPARAM lp);
  LRESULT PointerShape(UINT msg, WPARAM wp, LPARAM lp);
  LRESULT FocusGained(UINT msg, WPARAM wp, LPARAM lp);
  LRESULT Close();
  LRESULT Destroyed();

  Win32Backend& owner_;
  plat::WindowSpec design_;
  plat::WindowEvents* events_;
  plat::Image client_;
  bool visible_ = false, gone_ = false, destroying_ = false;
  DWORD style_ = 0;
  HCURSOR cursor_ = nullptr;
  std::map<const plat::Image*, HICON> cursors_;
};

}  // namespace win32
