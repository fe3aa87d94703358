#pragma once
// Text, a service every platform's host provides (FreeType and HarfBuzz with fontconfig on
// Linux, GDI on Windows): a face found by the family the program names, measured and drawn into
// our images.
#include <memory>
#include <string>

#include "platform/api/image.h"
#include "platform/api/types.h"

namespace plat {

struct FontSpec {
  std::string family;
  float points = 9.75f;
  bool underline = false;
  bool bold = false;
};

class Font {
 public:
  virtual ~Font() = default;
  virtual Point Measure(const std::string& utf8) const = 0;  // width, height in pixels
  // Draws the text with its top-left at (x, y), blended over what is there, clipped to clip.
  virtual void Draw(Image& target, int32_t x, int32_t y, const std::string& utf8, uint32_t pixel,
                    const Rect& clip) const = 0;
};

// Pixels per inch of the text: 1440 / twips per pixel.
std::shared_ptr<Font> OpenFont(const FontSpec& want, float pixelsPerInch);

}  // namespace plat
