/*
 * Turns BMP and ICO or CUR bytes held in memory into 0x00RRGGBB pixels. Each decoder checks its
 * own file header, then hands the bitmap inside to one shared reader that unpacks palette and
 * rows. An icon needs a second pass, over the 1-bit mask that starts where the shared reader
 * stopped. A false return can leave the output partly written, so its contents count only after
 * true.
 */
#include "platform/toolkit/pictures.h"

#include <cstring>

namespace toolkit {
namespace {

uint32_t U32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24);
}
uint16_t U16(const unsigned char* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Reads a device-independent bitmap (header, palette, bits) of height h rows.
bool ReadDib(const unsigned char* dib, size_t size, int32_t w, int32_t h, bool bottomUp,
             plat::Image& out, size_t* bitsEnd) {
  if (size < 40) return false;
  const uint32_t headerSize = U32(dib);
  const uint16_t bpp = U16(dib + 14);
  const uint32_t compression = U32(dib + 16);
  uint32_t colors = U32(dib + 32);
  if (compression != 0 || headerSize < 40) return false;
  // A count of 0 means the full palette for the depth: 8 bits give 1 << 8 = 256 entries.
  if (bpp <= 8 && colors == 0) colors = 1u << bpp;
  const unsigned char* palette = dib + headerSize;
  const size_t paletteBytes = bpp <= 8 ? colors * 4 : 0;
  const unsigned char* bits = palette + paletteBytes;
  // Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
  // words, so 16 bytes.
  const size_t stride = ((static_cast<size_t>(w) * bpp + 31) / 32) * 4;
  if (headerSize + paletteBytes + stride * static_cast<size_t>(h) > size) return false;
  out = plat::Image(w, h);
  for (int32_t y = 0; y < h; ++y) {
    const unsigned char* row = bits + stride * static_cast<size_t>(bottomUp ? h - 1 - y : y);
    for (int32_t x = 0; x < w; ++x) {
      uint32_t px = 0;
      if (bpp == 24 || bpp == 32) {
        const unsigned char* p = row + static_cast<size_t>(x) * (bpp / 8);
        px = (uint32_t{p[2]} << 16) | (p[1] << 8) | p[0];
      } else if (bpp == 8 || bpp == 4 || bpp == 1) {
        const size_t bit = static_cast<size_t>(x) * bpp;
        // The leftmost pixel sits in the highest bits: at 4 bits a pixel, x = 0 shifts by 4 and x
        // = 1 by 0.
        const unsigned index = (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
        if (index >= colors) return false;
        const unsigned char* c = palette + index * 4;
        px = (uint32_t{c[2]} << 16) | (c[1] << 8) | c[0];
      } else {
        return false;
      }
      out.Row(y)[x] = px;
    }
  }
  if (bitsEnd) *bitsEnd = headerSize + paletteBytes + stride * static_cast<size_t>(h);
  return true;
}

}  // namespace

bool DecodeBmp(const unsigned char* data, size_t size, plat::Image& out) {
  if (size < 54 || data[0] != 'B' || data[1] != 'M') return false;
  const uint32_t offset = U32(data + 10);
  const int32_t w = static_cast<int32_t>(U32(data + 18));
  const int32_t h = static_cast<int32_t>(U32(data + 22));
  if (w <= 0 || h == 0 || offset > size) return false;
  // Palette and bits follow the header directly in the files we write; honour the offset.
  std::vector<unsigned char> dib(data + 14, data + size);
  const uint32_t headerSize = U32(data + 14);
  const uint16_t bpp = U16(data + 28);
  uint32_t colors = U32(data + 46);
  if (bpp <= 8 && colors == 0) colors = 1u << bpp;
  // Only files whose bits start right after the palette pass: a 40-byte header with 256 colours
  // needs offset 14 + 40 + 1024 = 1078.
  const size_t expected = 14 + headerSize + (bpp <= 8 ? colors * 4 : 0);
  if (expected != offset) return false;
  return ReadDib(dib.data(), dib.size(), w, h < 0 ? -h : h, h > 0, out, nullptr);
}

bool DecodeIcon(const unsigned char* data, size_t size, plat::IconPicture& out) {
  if (size < 6 + 16 || U16(data) != 0) return false;
  const uint16_t type = U16(data + 2);
  if ((type != 1 && type != 2) || U16(data + 4) < 1) return false;
  // Only the first directory entry is read, whatever the count says.
  const unsigned char* e = data + 6;
  const int32_t w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
  const uint32_t bytes = U32(e + 8), offset = U32(e + 12);
  if (offset + bytes > size) return false;
  out.isCursor = type == 2;
  // These two words are the hotspot in a cursor's entry only; an icon's entry keeps planes and bit
  // depth there.
  out.hotspot = out.isCursor ? plat::Point{U16(e + 4), U16(e + 6)} : plat::Point{};
  const unsigned char* dib = data + offset;
  out.bitsPerPixel = U16(dib + 14);
  size_t end = 0;
  // The height comes from the directory entry, because the one in the bitmap header counts the
  // mask rows as well.
  if (!ReadDib(dib, bytes, w, h, true, out.image, &end)) return false;
  // The AND mask follows the colour bits: 1 bit a pixel, rows padded to 32 bits, bottom up.
  const size_t stride = ((static_cast<size_t>(w) + 31) / 32) * 4;
  if (end + stride * static_cast<size_t>(h) > bytes) return false;
  out.opaque.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 1);
  for (int32_t y = 0; y < h; ++y) {
    const unsigned char* row = dib + end + stride * static_cast<size_t>(h - 1 - y);
    for (int32_t x = 0; x < w; ++x) {
      if ((row[x / 8] >> (7 - x % 8)) & 1) out.opaque[static_cast<size_t>(y * w + x)] = 0;
    }
  }
  return true;
}

std::vector<uint32_t> IconArgb(const plat::Image& picture, const std::vector<uint8_t>* opaque) {
  std::vector<uint32_t> argb(picture.pixels.size());
  for (size_t i = 0; i < argb.size(); ++i) {
    // A mask shorter than the picture leaves the pixels past its end transparent.
    const bool shown = !opaque || (i < opaque->size() && (*opaque)[i]);
    argb[i] = (shown ? 0xFF000000u : 0u) | picture.pixels[i];
  }
  return argb;
}

}  // namespace toolkit
