#pragma once
// The layout of our pictures for GDI: 32 bits a pixel, rows from the top down.
// clang-format off
#include "platform/api/image.h"

#include <windows.h>
// clang-format on

namespace win32 {

inline BITMAPINFO TopDownDib(int width, int height) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = -height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  return bi;
}

}  // namespace win32
