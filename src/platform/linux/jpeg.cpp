/*
 * Converts between JPEG data and images of 0xRRGGBB words, one scanline at a time through a row of
 * packed RGB bytes. Both directions install the error hooks, set a jump point and then follow
 * libjpeg's order: create, attach the memory, set parameters, start, move the lines, finish,
 * destroy. A fatal libjpeg error jumps back to that point, where the codec state is destroyed and
 * false returned.
 */
#include "platform/linux/jpeg.h"

// clang-format off
#include <cstdio>  // jpeglib.h uses FILE without including it
#include <jpeglib.h>
// clang-format on

#include <csetjmp>
#include <cstdlib>

#include "platform/api/jpeg.h"

namespace {

// libjpeg passes around only the jpeg_error_mgr pointer, so pub has to stay the first member for
// OnError's cast to reach jump.
struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

// libjpeg requires that error_exit never returns, and its default one ends the process.
void OnError(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}
void Silence(j_common_ptr, int) {}

}  // namespace

bool plat::DecodeJpeg(const unsigned char* data, size_t size, plat::Image& out) {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = OnError;
  err.pub.emit_message = Silence;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  // Set after the header is read, which picks a default, and before the start, which fixes the
  // output at the three bytes a pixel that row is sized for.
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  out = plat::Image(static_cast<int32_t>(cinfo.output_width),
                    static_cast<int32_t>(cinfo.output_height));
  std::vector<unsigned char> row(static_cast<size_t>(cinfo.output_width) * 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    const int32_t y = static_cast<int32_t>(cinfo.output_scanline);
    JSAMPROW rows[] = {row.data()};
    jpeg_read_scanlines(&cinfo, rows, 1);
    uint32_t* dst = out.Row(y);
    for (int32_t x = 0; x < out.width; ++x) {
      const unsigned char* p = &row[static_cast<size_t>(x) * 3];
      // Bytes 0x12, 0x34, 0x56 become 0x123456; the top byte stays zero.
      dst[x] = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

bool lnx::EncodeJpeg(const plat::Image& img, int quality, std::vector<unsigned char>& out) {
  jpeg_compress_struct cinfo;
  ErrorManager err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = OnError;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(img.width);
  cinfo.image_height = static_cast<JDIMENSION>(img.height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<unsigned char> row(static_cast<size_t>(img.width) * 3);
  while (cinfo.next_scanline < cinfo.image_height) {
    const uint32_t* src = img.Row(static_cast<int32_t>(cinfo.next_scanline));
    for (int32_t x = 0; x < img.width; ++x) {
      row[static_cast<size_t>(x) * 3] = static_cast<unsigned char>(src[x] >> 16);
      row[static_cast<size_t>(x) * 3 + 1] = static_cast<unsigned char>(src[x] >> 8);
      row[static_cast<size_t>(x) * 3 + 2] = static_cast<unsigned char>(src[x]);
    }
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // The size and the last bytes are settled only by the finish above; the buffer is malloc'd by
  // libjpeg and ours to free.
  out.assign(buffer, buffer + size);
  std::free(buffer);
  return true;
}
