// Text on Windows: the face the program names, found by GDI, drawn into a DIB and blended.
// clang-format off
// Our headers first: windows.h defines macros with the names of the constants they declare.
#include "platform/api/font.h"
#include "platform/win32/fonts.h"
#include "platform/win32/dib.h"
#include "platform/toolkit/text.h"

#include <windows.h>
// clang-format on

#include <algorithm>
#include <cmath>
#include <string>

namespace win32 {
std::wstring Wide(const std::string& utf8);
std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
  return w;
}
}  // namespace win32

namespace plat {

namespace {

class GdiFont : public Font {
 public:
  GdiFont(HFONT font) : font_(font), dc_(CreateCompatibleDC(nullptr)) { SelectObject(dc_, font_); }
  ~GdiFont() override {
    DeleteDC(dc_);
    DeleteObject(font_);
  }
  plat::Point Measure(const std::string& utf8) const override {
    const std::wstring w = win32::Wide(utf8);
    SIZE size{0, 0};
    GetTextExtentPoint32W(dc_, w.c_str(), static_cast<int>(w.size()), &size);
    TEXTMETRICW tm;
    GetTextMetricsW(dc_, &tm);
    return {size.cx, std::max<LONG>(size.cy, tm.tmHeight)};
  }
  void Draw(plat::Image& target, int32_t x, int32_t y, const std::string& utf8, uint32_t pixel,
            const plat::Rect& clip) const override {
    const std::wstring w = win32::Wide(utf8);
    if (w.empty()) return;
    const plat::Point size = Measure(utf8);
    if (size.x <= 0 || size.y <= 0) return;
    // White text on black in a 32-bit DIB: its brightness is the coverage to blend with.
    BITMAPINFO bi = win32::TopDownDib(size.x, size.y);
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bmp) return;
    HGDIOBJ old = SelectObject(dc_, bmp);
    SetBkColor(dc_, RGB(0, 0, 0));
    SetTextColor(dc_, RGB(255, 255, 255));
    RECT r{0, 0, size.x, size.y};
    ExtTextOutW(dc_, 0, 0, ETO_OPAQUE, &r, w.c_str(), static_cast<UINT>(w.size()), nullptr);
    GdiFlush();
    const auto* src = static_cast<const uint32_t*>(bits);
    toolkit::BlendMask(target, x, y, size.x, size.y, pixel, clip,
                       [&](int32_t col, int32_t row) { return src[row * size.x + col] & 0xFF; });
    SelectObject(dc_, old);
    DeleteObject(bmp);
  }

 private:
  HFONT font_;
  HDC dc_;
};

}  // namespace

std::shared_ptr<Font> OpenFont(const FontSpec& want, float ppi) {
  return toolkit::CachedFont(want, ppi, [&](int) -> std::shared_ptr<Font> {
    HFONT f = win32::CreateDialogFont(want, ppi);
    if (!f) return nullptr;
    return std::make_shared<GdiFont>(f);
  });
}

}  // namespace plat

namespace win32 {

HFONT CreateDialogFont(const plat::FontSpec& want, float ppi) {
  const int px = toolkit::FontPixels(want, ppi);
  // The face by the name the program gives, in its Japanese character set; where the system
  // has no such face, its own dialog face.
  auto make = [&](const std::wstring& face, BYTE charset) {
    return CreateFontW(-px, 0, 0, 0, want.bold ? FW_BOLD : FW_NORMAL, FALSE, want.underline, FALSE,
                       charset, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       VARIABLE_PITCH | FF_SWISS, face.c_str());
  };
  const std::wstring face = Wide(want.family);
  HFONT f = make(face, SHIFTJIS_CHARSET);
  if (f) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, f);
    wchar_t got[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, got);
    SelectObject(dc, old);
    DeleteDC(dc);
    if (face != got) {
      DeleteObject(f);
      f = make(L"MS Shell Dlg 2", DEFAULT_CHARSET);
    }
  }
  return f;
}

}  // namespace win32
