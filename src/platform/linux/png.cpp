#include "platform/linux/png.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace lnx {

namespace {

// libpng's own handlers print to stderr; a failed write is reported by our caller instead.
void QuietError(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}
void QuietWarning(png_structp, png_const_charp) {}

// Everything the jump back from a libpng error could skip is made before the jump point.
bool Encode(FILE* f, const plat::Image& img, std::vector<png_byte>& row) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, QuietError, QuietWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(img.width), static_cast<png_uint_32>(img.height),
               8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 3);
  png_write_info(png, info);
  for (int32_t y = 0; y < img.height; ++y) {
    const uint32_t* src = img.Row(y);
    for (int32_t x = 0; x < img.width; ++x) {
      row[static_cast<size_t>(x) * 3 + 0] = static_cast<png_byte>(src[x] >> 16);
      row[static_cast<size_t>(x) * 3 + 1] = static_cast<png_byte>(src[x] >> 8);
      row[static_cast<size_t>(x) * 3 + 2] = static_cast<png_byte>(src[x]);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WritePng(const std::string& path, const plat::Image& img) {
  std::vector<png_byte> row(static_cast<size_t>(img.width) * 3);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool encoded = Encode(f, img, row);
  // The last buffered bytes reach the file only here: a full disk shows up in fclose.
  const bool flushed = std::fflush(f) == 0 && !std::ferror(f);
  const bool closed = std::fclose(f) == 0;
  return encoded && flushed && closed;
}

bool ReadPng(const std::string& path, plat::Image& img) {
  png_image pi{};
  pi.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&pi, path.c_str())) return false;
  pi.format = PNG_FORMAT_BGRA;
  std::vector<uint32_t> px(static_cast<size_t>(pi.width) * pi.height);
  if (!png_image_finish_read(&pi, nullptr, px.data(), 0, nullptr)) return false;
  img.width = static_cast<int32_t>(pi.width);
  img.height = static_cast<int32_t>(pi.height);
  for (uint32_t& p : px) p &= 0xFFFFFF;
  img.pixels = std::move(px);
  return true;
}

}  // namespace lnx
