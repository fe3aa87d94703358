#pragma once
// The Win32 records and constants the windows use, with the Win32 layouts.
#include <cstdint>

namespace plat {

using Hwnd = int32_t;  // a window handle; on X11 the window id

struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};
struct Point {
  int32_t x = 0, y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};
static_assert(sizeof(Rect) == 16 && sizeof(Point) == 8);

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
inline constexpr uint32_t SRCCOPY = 0x00CC0020;

}  // namespace plat
