#pragma once
// The Win32 records and constants the windows use, with the Win32 layouts.
#include <cstdint>

namespace plat {

using Hwnd = int32_t;  // a window handle; on X11 the window id

// Right and bottom are exclusive: {0, 0, w, h} holds w x h pixels.
struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};
struct Point {
  int32_t x = 0, y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};
static_assert(sizeof(Rect) == 16 && sizeof(Point) == 8);

// No pixel at all: no width or no height (or less than none).
constexpr bool Empty(const Rect& r) {
  return r.right <= r.left || r.bottom <= r.top;
}
// What both hold; where they do not meet, an empty rectangle that is never inverted (right not
// left of left, bottom not above top).
constexpr Rect Intersect(const Rect& a, const Rect& b) {
  Rect r{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
         a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}
// The smallest rectangle that holds both; an empty one adds nothing (two empty ones give b).
constexpr Rect Union(const Rect& a, const Rect& b) {
  if (Empty(a)) return b;
  if (Empty(b)) return a;
  return {a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
          a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom};
}
// The smallest rectangle that holds all of them: an empty one when none has a pixel.
template <typename Rects>
constexpr Rect Union(const Rects& rects) {
  Rect u{};
  for (const Rect& r : rects) u = Union(u, r);
  return u;
}

struct OsVersionInfoA {
  uint32_t dwOSVersionInfoSize;
  uint32_t dwMajorVersion;
  uint32_t dwMinorVersion;
  uint32_t dwBuildNumber;
  uint32_t dwPlatformId;
  char szCSDVersion[128];
};
static_assert(sizeof(OsVersionInfoA) == 148);

inline constexpr uint32_t VER_PLATFORM_WIN32_WINDOWS = 1;
inline constexpr uint32_t VER_PLATFORM_WIN32_NT = 2;

inline constexpr uint32_t SPI_SETSCREENSAVEACTIVE = 17;
inline constexpr uint32_t SPI_SCREENSAVERRUNNING = 97;

inline constexpr Hwnd HWND_TOPMOST = -1;
inline constexpr uint32_t SWP_NOSIZE = 1, SWP_NOMOVE = 2, SWP_NOACTIVATE = 16;

inline constexpr int32_t GWL_STYLE = -16;
inline constexpr int32_t WS_CHILD = 0x40000000;
inline constexpr uint32_t WM_CLOSE = 16;
inline constexpr int32_t SW_SHOWNORMAL = 1;
// What ShellExecuteA returns: more than 32 on success, else one of these (or 0, out of resources).
inline constexpr intptr_t SE_ERR_FNF = 2, SE_ERR_ACCESSDENIED = 5, SE_ERR_OOM = 8,
                          SE_ERR_NOASSOC = 31;
inline constexpr uint32_t SRCCOPY = 0x00CC0020;

// WS_CLIPSIBLINGS | WS_CLIPCHILDREN: the style a toolkit window reports until it is changed.
inline constexpr int32_t kToolkitWindowStyle = 0x06000000;

// A window with a border, as the toolkit lays it out: its outer size is its client area's plus
// the frame, and its client area starts the insets in from its top-left.
inline constexpr int32_t kFrameWidthPx = 6, kFrameHeightPx = 25;
inline constexpr int32_t kClientInsetX = 3, kClientInsetY = 22;
// The outer rectangle of a window at (x, y) whose client area is w x h.
constexpr Rect OuterRect(int32_t x, int32_t y, int32_t w, int32_t h, bool bordered) {
  return {x, y, x + w + (bordered ? kFrameWidthPx : 0), y + h + (bordered ? kFrameHeightPx : 0)};
}
// Where the client area of a window with that outer rectangle starts.
constexpr Point ClientOrigin(const Rect& outer, bool bordered) {
  return bordered ? Point{outer.left + kClientInsetX, outer.top + kClientInsetY}
                  : Point{outer.left, outer.top};
}

// The event handlers' shift and button bits.
inline constexpr int16_t kShiftMask = 1, kCtrlMask = 2, kAltMask = 4;
inline constexpr int16_t kLeftButton = 1, kRightButton = 2, kMiddleButton = 4;
constexpr int16_t ShiftBits(bool shift, bool ctrl, bool alt) {
  return static_cast<int16_t>((shift ? kShiftMask : 0) | (ctrl ? kCtrlMask : 0) |
                              (alt ? kAltMask : 0));
}
constexpr int16_t ButtonBits(bool left, bool right, bool middle) {
  return static_cast<int16_t>((left ? kLeftButton : 0) | (right ? kRightButton : 0) |
                              (middle ? kMiddleButton : 0));
}

}  // namespace plat
