// Draws the pictures of resources/ and writes them into the folder given:
//   draw-pictures resources/
// The preview picture is a frame of our own saver, rendered small with a yellow-green light.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/api/descriptors.h"
#include "platform/linux/jpeg.h"
#include "runtime/random.h"
#include "support/saver_session.h"

namespace {

// Returns true only if the bytes were taken and the close succeeded. stdio may hold back the last
// bytes until fclose, so a full disk can show up there first. fclose stands on the left of the &&
// so that the file is closed even after a short write.
bool WriteFile(const std::string& path, const std::vector<unsigned char>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

plat::Image PreviewStill() {
  // The draws are put in place before the session is built, so that they are ready for whatever it
  // draws from then on.
  vb::ScriptRnd({0.3f, 0.9f, 0.0f});  // red 6, green 180, blue 0: yellow-green wire
  support::SaverSession s(152, 112);
  s.stopAfter = 75;  // turned far enough to show the mesh at a slant
  plat::Image still;
  // The lambda holds references to still and s, which both outlive the call of Run below. The
  // frame number has to be one the run reaches; otherwise still stays a default image, and that is
  // what would be returned.
  s.onCopied = [&](saver::Velmora_S& f) {
    if (f.Scene().FrameNo == 75) still = s.h.Capture();
  };
  s.Run();
  return still;
}

// Little-endian writers for the Windows picture formats.
void Put16(std::vector<unsigned char>& v, unsigned x) {
  // Keeps the low 16 bits and puts the low byte first: 0x1234 is written as 34 12.
  v.push_back(x & 0xFF), v.push_back((x >> 8) & 0xFF);
}
void Put32(std::vector<unsigned char>& v, unsigned x) {
  Put16(v, x & 0xFFFF), Put16(v, x >> 16);
}

// Advances the state in s and returns 15 bits of it, 0 to 32767. The multiplication relies on
// unsigned 32-bit wrap-around, so a fixed seed gives the same picture on each run and machine.
uint32_t NextRandom(uint32_t& s) {
  return s = s * 1103515245u + 12345u, (s >> 16) & 0x7FFF;
}

// 394 x 24 light grey horizontal streaks, a brushed-metal look, as a 24-bit uncompressed BMP.
std::vector<unsigned char> Tile() {
  const int w = 394, h = 24;
  uint32_t seed = 7;
  std::vector<int> rowBase(h);
  // Each row gets its own base grey from 192 to 215.
  for (int y = 0; y < h; ++y) rowBase[y] = 200 + static_cast<int>(NextRandom(seed) % 24) - 8;
  std::vector<unsigned char> bits;
  // BMP rows are padded to a multiple of four bytes: 394 * 3 = 1182 becomes 1184, so two zero
  // bytes end each row.
  const int stride = (w * 3 + 3) / 4 * 4;
  for (int y = h - 1; y >= 0; --y) {  // bottom-up rows
    int streak = 0;
    for (int x = 0; x < w; ++x) {
      // On average one pixel in 23 starts a new streak, from -8 to 8, which then holds until the
      // next one. The number of draws depends on their values, so reordering these calls changes
      // the whole picture from there on.
      if (NextRandom(seed) % 23 == 0) streak = static_cast<int>(NextRandom(seed) % 17) - 8;
      const int v =
          std::clamp(rowBase[y] + streak + static_cast<int>(NextRandom(seed) % 5) - 2, 170, 235);
      // The bytes go in the order blue, green, red; the red pushed below is 3 higher, which makes
      // the grey slightly warm.
      bits.push_back(static_cast<unsigned char>(v)), bits.push_back(static_cast<unsigned char>(v));
      bits.push_back(static_cast<unsigned char>(std::min(v + 3, 255)));
    }
    bits.resize(bits.size() + static_cast<size_t>(stride - w * 3), 0);
  }
  std::vector<unsigned char> f = {'B', 'M'};
  // The pixels start after a 14-byte file header and a 40-byte info header, together 54. The file
  // size is 54 + 1184 * 24 = 28470.
  Put32(f, 54 + static_cast<unsigned>(bits.size()));
  Put32(f, 0);
  Put32(f, 54);
  // A positive height tells the reader that the rows run bottom-up, as the loop above wrote them.
  Put32(f, 40), Put32(f, w), Put32(f, h), Put16(f, 1), Put16(f, 24), Put32(f, 0);
  Put32(f, static_cast<unsigned>(bits.size())), Put32(f, 2835), Put32(f, 2835), Put32(f, 0),
      Put32(f, 0);
  f.insert(f.end(), bits.begin(), bits.end());
  return f;
}

// An icon or cursor file with one 32 x 32 picture of palette indices; transparent where
// index < 0.
std::vector<unsigned char> IconFile(bool cursor, int bpp, const std::vector<uint32_t>& palette,
                                    const std::vector<int>& pixels, int hotX, int hotY) {
  const int n = 32;
  std::vector<unsigned char> dib;
  // The height is given as 64 because the format counts the colour rows and the mask rows
  // together.
  Put32(dib, 40), Put32(dib, n), Put32(dib, 2 * n), Put16(dib, 1),
      Put16(dib, static_cast<unsigned>(bpp));
  Put32(dib, 0), Put32(dib, 0), Put32(dib, 0), Put32(dib, 0);
  Put32(dib, static_cast<unsigned>(palette.size())), Put32(dib, 0);
  for (uint32_t c : palette)
    dib.push_back(c & 0xFF), dib.push_back((c >> 8) & 0xFF), dib.push_back((c >> 16) & 0xFF),
        dib.push_back(0);
  // Rows are rounded up to 32 bits: 32 bytes at 8 bits per pixel, 16 bytes at 4.
  const int stride = (n * bpp + 31) / 32 * 4;
  for (int y = n - 1; y >= 0; --y) {
    std::vector<unsigned char> row(static_cast<size_t>(stride), 0);
    for (int x = 0; x < n; ++x) {
      // A transparent pixel is stored as index 0, which should be black in the palette: where the
      // mask is set, the colour is XORed with the screen, and black leaves it unchanged.
      const int index = std::max(pixels[static_cast<size_t>(y * n + x)], 0);
      const int bit = x * bpp;
      // The leftmost pixel takes the high bits. At 4 bits per pixel, x = 4 gives byte 2 with a
      // shift of 4, and x = 5 the same byte with a shift of 0.
      row[static_cast<size_t>(bit / 8)] |= static_cast<unsigned char>(index << (8 - bpp - bit % 8));
    }
    dib.insert(dib.end(), row.begin(), row.end());
  }
  for (int y = n - 1; y >= 0; --y) {  // AND mask: 1 where transparent
    // 32 mask bits are exactly four bytes, so no padding is needed.
    std::vector<unsigned char> row(4, 0);
    for (int x = 0; x < n; ++x) {
      if (pixels[static_cast<size_t>(y * n + x)] < 0)
        row[static_cast<size_t>(x / 8)] |= static_cast<unsigned char>(0x80 >> (x % 8));
    }
    dib.insert(dib.end(), row.begin(), row.end());
  }
  std::vector<unsigned char> f;
  Put16(f, 0), Put16(f, cursor ? 2 : 1), Put16(f, 1);
  // The colour count is a single byte, in which 256 does not fit and is written as 0; at 4 bits it
  // is 16.
  f.push_back(n), f.push_back(n), f.push_back(bpp == 8 ? 0 : static_cast<unsigned char>(1 << bpp)),
      f.push_back(0);
  // The same two fields mean planes and bits per pixel in an icon, but the hot spot in a cursor.
  Put16(f, cursor ? static_cast<unsigned>(hotX) : 1),
      Put16(f, cursor ? static_cast<unsigned>(hotY) : static_cast<unsigned>(bpp));
  // The picture starts at byte 22, after the 6-byte header and one 16-byte directory entry.
  Put32(f, static_cast<unsigned>(dib.size())), Put32(f, 22);
  f.insert(f.end(), dib.begin(), dib.end());
  return f;
}

// 32 x 32, 256 colours: a white wireframe of triangles on black.
std::vector<unsigned char> Icon() {
  // Index i becomes the grey with i in all three channels, so 0 is black and 255 white. No pixel
  // is negative, so the icon is opaque throughout.
  std::vector<uint32_t> palette(256, 0);
  for (int i = 0; i < 256; ++i)
    palette[static_cast<size_t>(i)] = static_cast<uint32_t>(i * 0x010101);
  std::vector<int> px(32 * 32, 0);
  auto line = [&](int x0, int y0, int x1, int y1) {
    // One step per pixel of the longer axis leaves no gaps; the max with 1 in the divisions covers
    // a line whose two ends are the same point.
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= steps; ++i) {
      const int x = x0 + (x1 - x0) * i / std::max(steps, 1),
                y = y0 + (y1 - y0) * i / std::max(steps, 1);
      if (x >= 0 && x < 32 && y >= 0 && y < 32) px[static_cast<size_t>(y * 32 + x)] = 255;
    }
  };
  // A small sheet of the wave seen from above at a slant: three rows of cells, each cut once.
  const int xs[4][4] = {{2, 10, 18, 26}, {3, 11, 19, 27}, {4, 12, 20, 28}, {5, 13, 21, 29}};
  const int ys[4] = {5, 12, 20, 28};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      // Point (r, c) lies at xs[r][c], ys[r] - c, so a row climbs one pixel per column: the first
      // line goes from (2, 5) to (10, 4). The conditions leave out neighbours beyond the last row
      // or column.
      if (c < 3) line(xs[r][c], ys[r] - c, xs[r][c + 1], ys[r] - c - 1);
      if (r < 3) line(xs[r][c], ys[r] - c, xs[r + 1][c], ys[r + 1] - c);
      if (r < 3 && c < 3) line(xs[r][c + 1], ys[r] - c - 1, xs[r + 1][c], ys[r + 1] - c);
    }
  }
  return IconFile(false, 8, palette, px, 0, 0);
}

// 32 x 32, 16 colours: a pointing hand, white with a dark outline and a blue cuff; the tip of
// the finger, at (12, 1), is the hot spot.
std::vector<unsigned char> HandCursor() {
  std::vector<uint32_t> palette = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                   0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                   0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  constexpr int kOutline = 0, kWhite = 15, kBlue = 12;
  // Two masks, kept apart from the pixels, let fill know the whole shape before it draws an
  // outline.
  std::vector<int> hand(32 * 32, 0), cuff(32 * 32, 0);
  auto rect = [](std::vector<int>& m, int x0, int y0, int x1, int y1) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) m[static_cast<size_t>(y * 32 + x)] = 1;
  };
  rect(hand, 12, 1, 13, 14);  // the pointing finger
  rect(hand, 15, 7, 16, 14);  // the folded fingers
  rect(hand, 18, 8, 19, 14);
  rect(hand, 21, 9, 22, 15);
  rect(hand, 8, 13, 11, 16);  // the thumb
  rect(hand, 9, 16, 22, 23);  // the palm
  rect(hand, 12, 14, 22, 16);
  rect(cuff, 10, 25, 21, 29);
  std::vector<int> px(32 * 32, -1);
  // Paints the mask and turns still transparent neighbours outside both masks into outline. The
  // gap at x = 14 between the pointing finger and the next one thus becomes a dark line.
  auto fill = [&](const std::vector<int>& m, int color) {
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        if (!m[static_cast<size_t>(y * 32 + x)]) continue;
        px[static_cast<size_t>(y * 32 + x)] = color;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= 32 || ny >= 32) continue;
            int& o = px[static_cast<size_t>(ny * 32 + nx)];
            if (o < 0 && !hand[static_cast<size_t>(ny * 32 + nx)] &&
                !cuff[static_cast<size_t>(ny * 32 + nx)])
              o = kOutline;
          }
        }
      }
    }
  };
  fill(hand, kWhite);
  fill(cuff, kBlue);
  for (int x = 12; x <= 21; ++x) px[static_cast<size_t>(24 * 32 + x)] = kOutline;  // wrist seam
  return IconFile(true, 4, palette, px, 12, 1);
}

}  // namespace

int main(int argc, char** argv) {
  // This comes before the first file is opened. With a standard descriptor missing, a picture
  // could get its number, and the messages printed here would go into that picture.
  plat::OpenMissingStandardDescriptors();
  if (argc != 2) {
    std::fputs("usage: draw-pictures <resources folder>\n", stderr);
    return 2;
  }
  const std::string dir = argv[1];
  std::vector<unsigned char> jpeg;
  // If the encoding fails, the write is skipped, so an existing preview.jpg is not touched; both
  // failures give the same message.
  if (!lnx::EncodeJpeg(PreviewStill(), 90, jpeg) || !WriteFile(dir + "/preview.jpg", jpeg)) {
    std::fprintf(stderr, "draw-pictures: cannot write %s/preview.jpg\n", dir.c_str());
    return 1;
  }
  std::printf("preview.jpg %zu bytes\n", jpeg.size());
  // The three pictures are built in memory before the first is written. A failed write ends the
  // run with status 1 and leaves the files written before it in place.
  const std::pair<const char*, std::vector<unsigned char>> files[] = {
      {"tile.bmp", Tile()}, {"icon.ico", Icon()}, {"cursor.cur", HandCursor()}};
  for (const auto& [name, bytes] : files) {
    if (!WriteFile(dir + "/" + name, bytes)) {
      std::fprintf(stderr, "draw-pictures: cannot write %s/%s\n", dir.c_str(), name);
      return 1;
    }
    std::printf("%s %zu bytes\n", name, bytes.size());
  }
  return 0;
}
