// Linux text (FreeType, HarfBuzz, fontconfig): the sizes the dialog's face has always had, and
// what a drawing touches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/api/font.h"

namespace {

const char* const kDialogFace = "ＭＳ Ｐゴシック";  // found as IPAPGothic (fonts-ipafont-gothic)

std::shared_ptr<plat::Font> Open(float points, bool underline, bool bold) {
  return plat::OpenFont({kDialogFace, points, underline, bold}, 96.0f);
}

struct Sized {
  const char* text;
  float points;  // at 96 pixels per inch: 9.75 is 13 pixels, 12 is 16
  bool underline, bold;
  int32_t w, h;
};

// Measured on the dialog's face at the sizes its labels and buttons use; a change here moves
// every label, the link and the message box's layout.
TEST(LinuxTextTest, TheDialogFaceMeasuresAsItAlwaysHas) {
  const std::vector<Sized> cases = {
      {"by the Velmora developers   Ver.1.1.0", 9.75f, false, false, 227, 15},
      {"OK", 9.75f, false, false, 19, 13},
      {"Velmora Setting", 9.75f, false, false, 99, 14},
      {"j", 9.75f, false, false, 5, 15},  // the descender reaches below the line's height
      {"日本語のテキスト、ＭＳ Ｐゴシック", 9.75f, false, false, 178, 13},
      {"", 9.75f, false, false, 0, 13},       // an empty line still has the face's height
      {"\xff", 9.75f, false, false, 13, 13},  // a broken byte is one replacement glyph
      {"OK", 9.75f, true, false, 19, 14},     // the underline's row lies below the height
      {"", 9.75f, true, false, 0, 14},
      {"gjpqy", 9.75f, true, false, 34, 15},
      {"OK", 9.75f, false, true, 20, 13},  // bold: the last glyph a pixel wider
      {"by the Velmora developers   Ver.1.1.0", 12.0f, false, false, 278, 19},
      {"OK", 12.0f, true, false, 24, 18},
      {"gjpqy", 12.0f, false, true, 42, 19},
  };
  for (const Sized& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.points) +
                 (c.underline ? " underlined" : "") + (c.bold ? " bold" : ""));
    const auto font = Open(c.points, c.underline, c.bold);
    ASSERT_NE(font, nullptr) << "no face for the dialog (fonts-ipafont-gothic)";
    const plat::Point size = font->Measure(c.text);
    EXPECT_EQ(size.x, c.w);
    EXPECT_EQ(size.y, c.h);
  }
}

// Draws text in black on white at (4, 4) and returns the picture.
plat::Image Drawn(const plat::Font& font, const std::string& text, const plat::Rect& clip) {
  plat::Image img(64, 32, 0xFFFFFF);
  font.Draw(img, 4, 4, text, 0x000000, clip);
  return img;
}

int32_t Inked(const plat::Image& img, int32_t y) {
  int32_t n = 0;
  for (int32_t x = 0; x < img.width; ++x) n += img.At(x, y) != 0xFFFFFF;
  return n;
}

TEST(LinuxTextTest, InkStaysInTheMeasuredBoxAndTheClipAndTheUnderlineSpansTheText) {
  const auto plain = Open(9.75f, false, false), underlined = Open(9.75f, true, false);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(underlined, nullptr);
  const plat::Rect all{0, 0, 64, 32};
  const plat::Point size = underlined->Measure("Ok j");
  const plat::Image u = Drawn(*underlined, "Ok j", all), p = Drawn(*plain, "Ok j", all);
  int32_t lineRows = 0;
  for (int32_t y = 0; y < u.height; ++y) {
    for (int32_t x = 0; x < u.width; ++x) {
      const bool inside = x >= 4 && x < 4 + size.x && y >= 4 && y < 4 + size.y;
      if (!inside) {
        EXPECT_EQ(u.At(x, y), 0xFFFFFFu) << x << "," << y;
      }
    }
    // The underline is solid from the first column of the box to its last; elsewhere the
    // underlined text is the plain text.
    if (Inked(u, y) == size.x && Inked(p, y) < size.x) {
      ++lineRows;
      for (int32_t x = 4; x < 4 + size.x; ++x) EXPECT_EQ(u.At(x, y), 0x000000u);
    } else {
      for (int32_t x = 0; x < u.width; ++x) EXPECT_EQ(u.At(x, y), p.At(x, y)) << x << "," << y;
    }
  }
  EXPECT_EQ(lineRows, 1);
  EXPECT_GT(Inked(p, 8), 0) << "no text drawn";

  // Clipped to its left half, the right half stays white and the left half is as before.
  const plat::Image half = Drawn(*plain, "Ok j", {0, 0, 4 + size.x / 2, 32});
  for (int32_t y = 0; y < half.height; ++y) {
    for (int32_t x = 0; x < half.width; ++x)
      EXPECT_EQ(half.At(x, y), x < 4 + size.x / 2 ? p.At(x, y) : 0xFFFFFFu) << x << "," << y;
  }
  // Nothing and nowhere: an empty text and a text wholly off the picture draw nothing.
  const plat::Image blank(64, 32, 0xFFFFFF);
  EXPECT_EQ(Drawn(*plain, "", all).pixels, blank.pixels);
  plat::Image off(64, 32, 0xFFFFFF);
  plain->Draw(off, -200, 40, "Ok j", 0x000000, all);
  EXPECT_EQ(off.pixels, blank.pixels);
}

}  // namespace
