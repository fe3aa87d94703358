// JPEG pictures on Windows: decoded by OLE, as the system's own picture objects are.
// clang-format off
// Our headers first: windows.h defines macros with the names of the constants they declare.
#include "platform/api/jpeg.h"
#include "platform/win32/dib.h"

#include <windows.h>
#include <ole2.h>
#include <olectl.h>
// clang-format on

#include <cstring>

namespace plat {

// The caller's image is replaced only once the picture has been rendered; each failure before that
// leaves out as it was.
bool DecodeJpeg(const unsigned char* data, size_t size, plat::Image& out) {
  static const bool ready = SUCCEEDED(CoInitialize(nullptr)) || true;
  (void)ready;
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!mem) return false;
  std::memcpy(GlobalLock(mem), data, size);
  GlobalUnlock(mem);
  IStream* stream = nullptr;
  // TRUE hands the memory to the stream, which frees it with its last release; only where no
  // stream was made is it freed here.
  if (FAILED(CreateStreamOnHGlobal(mem, TRUE, &stream))) {
    GlobalFree(mem);
    return false;
  }
  IPicture* picture = nullptr;
  const HRESULT hr = OleLoadPicture(stream, static_cast<LONG>(size), FALSE, IID_IPicture,
                                    reinterpret_cast<void**>(&picture));
  stream->Release();
  if (FAILED(hr) || !picture) return false;
  OLE_XSIZE_HIMETRIC hw = 0;
  OLE_YSIZE_HIMETRIC hh = 0;
  picture->get_Width(&hw);
  picture->get_Height(&hh);
  HDC screen = GetDC(nullptr);
  // OLE gives sizes in hundredths of a millimetre, 2540 to the inch: a width of 2646 at 96 dpi
  // comes back as 100 pixels.
  const int w = MulDiv(hw, GetDeviceCaps(screen, LOGPIXELSX), 2540);
  const int h = MulDiv(hh, GetDeviceCaps(screen, LOGPIXELSY), 2540);
  HDC dc = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  BITMAPINFO bi = win32::TopDownDib(w, h);
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool ok = false;
  if (bmp && w > 0 && h > 0) {
    HGDIOBJ old = SelectObject(dc, bmp);
    // The source starts at hh and runs by -hh because OLE measures a picture upwards from its
    // bottom edge; a positive height would turn it over.
    ok = SUCCEEDED(picture->Render(dc, 0, 0, w, h, 0, hh, hw, -hh, nullptr));
    // GDI may still hold the drawing in its batch; it has to be finished before bits is read.
    GdiFlush();
    if (ok) {
      out = plat::Image(w, h);
      const auto* src = static_cast<const uint32_t*>(bits);
      for (int i = 0; i < w * h; ++i) out.pixels[static_cast<size_t>(i)] = src[i] & 0xFFFFFF;
    }
    SelectObject(dc, old);
  }
  if (bmp) DeleteObject(bmp);
  DeleteDC(dc);
  picture->Release();
  return ok;
}

}  // namespace plat
