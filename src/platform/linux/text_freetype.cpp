// Text on Linux: fontconfig finds the face, HarfBuzz places the glyphs, FreeType draws them as
// hinted grey coverage masks. The rules below (whole-pixel pen positions, rounded ascent and
// height, the underline's rows, bold as a sideways smear, overlapping glyphs or-ed) give every
// label and message the pixels it has always had, whatever the face.

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/api/font.h"
#include "platform/toolkit/text.h"

namespace plat {
namespace {

// 26.6 fixed point, FreeType's unit for positions and outlines.
constexpr FT_Pos Floor26(FT_Pos v) {
  return (v & -64) / 64;
}
constexpr FT_Pos Ceil26(FT_Pos v) {
  return ((v + 63) & -64) / 64;
}

// The file of a face whose family is exactly `family`, or, with any set, of the best match.
std::string FindFace(const std::string& family, bool any) {
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pat, &result);
  std::string file;
  if (match) {
    bool same = any;
    FcChar8* name = nullptr;
    for (int i = 0; !same && FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
      same = family == reinterpret_cast<const char*>(name);
    }
    FcChar8* path = nullptr;
    if (same && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch)
      file = reinterpret_cast<const char*>(path);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pat);
  return file;
}

FT_Library Library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    return FT_Init_FreeType(&l) == 0 ? l : nullptr;
  }();
  return lib;
}

// One glyph's coverage, placed relative to the pen on the baseline (rows grow downwards).
struct Glyph {
  int32_t left = 0, top = 0, width = 0, rows = 0;
  std::vector<uint8_t> coverage;  // width x rows
};

// A laid-out line: where each glyph's mask goes in its box of width x height (the baseline
// `ascent` rows below the top, unless ink above or left of the box moved the origin).
struct Layout {
  struct Placed {
    const Glyph* glyph;
    int32_t x, y;
  };
  std::vector<Placed> glyphs;
  int32_t width = 0, height = 0;
  int32_t originX = 0, originY = 0;  // what the leftmost or highest ink shifted the box by
};

class FtFont : public Font {
 public:
  FtFont(FT_Face face, bool underline, bool bold) : face_(face), underline_(underline) {
    // Synthetic bold only where the face itself is not bold already.
    embolden_ = bold && !(face_->style_flags & FT_STYLE_FLAG_BOLD);
    const FT_Fixed scale = face_->size->metrics.y_scale;
    ascent_ = static_cast<int32_t>(Ceil26(FT_MulFix(face_->ascender, scale)));
    height_ = static_cast<int32_t>(Ceil26(FT_MulFix(face_->ascender - face_->descender, scale)));
    const int32_t offset =
        static_cast<int32_t>(Floor26(FT_MulFix(face_->underline_position, scale)));
    lineThickness_ = std::max<int32_t>(
        1, static_cast<int32_t>(Floor26(FT_MulFix(face_->underline_thickness, scale))));
    overhang_ = face_->size->metrics.y_ppem / 10;
    underlineTop_ = ascent_ - offset - 1;
    hb_ = hb_ft_font_create_referenced(face_);
    hb_ft_font_set_load_flags(hb_, kLoadFlags);
  }
  ~FtFont() override {
    hb_font_destroy(hb_);
    FT_Done_Face(face_);
  }
  FtFont(const FtFont&) = delete;
  FtFont& operator=(const FtFont&) = delete;

  Point Measure(const std::string& text) const override {
    const Layout l = Lay(text);
    return {l.width, l.height};
  }

  void Draw(Image& target, int32_t x, int32_t y, const std::string& text, uint32_t pixel,
            const Rect& clip) const override {
    if (text.empty()) return;
    const Mask& m = MaskOf(text);
    if (m.width <= 0 || m.height <= 0) return;
    toolkit::BlendMask(target, x, y, m.width, m.height, pixel, clip, [&](int32_t col, int32_t row) {
      return m.coverage[static_cast<size_t>(row) * static_cast<size_t>(m.width) +
                        static_cast<size_t>(col)];
    });
  }

 private:
  // Hinted outlines, rendered in grey.
  static constexpr FT_Int32 kLoadFlags = FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL;
  // A window repaints the same few captions frame after frame: their masks are kept.
  static constexpr size_t kKeptMasks = 16;

  struct Mask {
    std::string text;
    int32_t width = 0, height = 0;
    std::vector<uint8_t> coverage;  // width x height
  };

  const Mask& MaskOf(const std::string& text) const {
    for (const Mask& m : masks_) {
      if (m.text == text) return m;
    }
    if (masks_.size() < kKeptMasks) masks_.emplace_back();
    Mask& m = masks_[nextMask_];
    nextMask_ = (nextMask_ + 1) % kKeptMasks;
    const Layout l = Lay(text);
    m.text = text;
    m.width = std::max(l.width, 0);
    m.height = std::max(l.height, 0);
    m.coverage.assign(static_cast<size_t>(m.width) * static_cast<size_t>(m.height), 0);
    // Where two glyphs overlap their coverage bits are or-ed.
    for (const Layout::Placed& p : l.glyphs) {
      const Glyph& g = *p.glyph;
      for (int32_t row = 0; row < g.rows; ++row) {
        const int32_t my = p.y + row;
        if (my < 0 || my >= m.height) continue;
        for (int32_t col = 0; col < g.width; ++col) {
          const int32_t mx = p.x + col;
          if (mx < 0 || mx >= m.width) continue;
          m.coverage[static_cast<size_t>(my) * static_cast<size_t>(m.width) +
                     static_cast<size_t>(mx)] |=
              g.coverage[static_cast<size_t>(row) * static_cast<size_t>(g.width) +
                         static_cast<size_t>(col)];
        }
      }
    }
    if (underline_) {
      const int32_t top = l.originY + underlineTop_;
      for (int32_t row = std::max(top, 0); row < std::min(top + lineThickness_, m.height); ++row)
        std::fill_n(m.coverage.begin() + static_cast<ptrdiff_t>(row) * m.width, m.width,
                    uint8_t{255});
    }
    return m;
  }

  const Glyph& GlyphOf(uint32_t index) const {
    auto [it, fresh] = glyphs_.try_emplace(index);
    Glyph& g = it->second;
    if (!fresh) return g;
    if (FT_Load_Glyph(face_, index, kLoadFlags) != 0) return g;
    FT_GlyphSlot slot = face_->glyph;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return g;
    const FT_Bitmap& b = slot->bitmap;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    const int32_t inked = static_cast<int32_t>(b.width);
    // Synthetic bold adds each row to itself shifted right by a pixel, once per pixel of
    // overhang; the advance stays.
    const int32_t smear = embolden_ ? overhang_ : 0;
    g.width = inked + smear;
    g.rows = static_cast<int32_t>(b.rows);
    g.coverage.assign(static_cast<size_t>(g.width) * static_cast<size_t>(g.rows), 0);
    for (int32_t row = 0; row < g.rows; ++row) {
      const unsigned char* src = b.buffer + static_cast<ptrdiff_t>(row) * b.pitch;
      uint8_t* dst = g.coverage.data() + static_cast<size_t>(row) * static_cast<size_t>(g.width);
      if (b.pixel_mode == FT_PIXEL_MODE_MONO) {
        for (int32_t col = 0; col < inked; ++col)
          dst[col] = (src[col >> 3] & (0x80 >> (col & 7))) ? 255 : 0;
      } else if (b.pixel_mode == FT_PIXEL_MODE_GRAY) {
        std::memcpy(dst, src, static_cast<size_t>(inked));
      }
      for (int32_t pass = 0; pass < smear; ++pass) {
        for (int32_t col = g.width - 1; col > 0; --col)
          dst[col] = static_cast<uint8_t>(std::min(dst[col] + dst[col - 1], 255));
      }
    }
    return g;
  }

  Layout Lay(const std::string& text) const {
    Layout l;
    hb_buffer_t* buf = hb_buffer_create();
    hb_buffer_add_utf8(buf, text.data(), static_cast<int>(text.size()), 0,
                       static_cast<int>(text.size()));
    hb_buffer_set_direction(buf, HB_DIRECTION_LTR);
    hb_buffer_set_script(buf, HB_SCRIPT_UNKNOWN);
    hb_shape(hb_, buf, nullptr, 0);
    unsigned int n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, nullptr);
    FT_Pos penX = 0, penY = 0;
    int32_t minX = 0, maxX = 0, minY = 0, maxY = height_;
    l.glyphs.reserve(n);
    for (unsigned int i = 0; i < n; ++i) {
      const Glyph& g = GlyphOf(info[i].codepoint);
      const FT_Pos gx = penX + pos[i].x_offset, gy = penY + ascent_ * 64 - pos[i].y_offset;
      penX += pos[i].x_advance;
      penY += pos[i].y_advance;
      const int32_t x = static_cast<int32_t>(Floor26(gx)) + g.left;
      const int32_t y = static_cast<int32_t>(Floor26(gy)) - g.top;
      l.glyphs.push_back({&g, x, y});
      minX = std::min(minX, x);
      maxX = std::max(maxX, x + g.width);
      minY = std::min(minY, y);
      maxY = std::max(maxY, y + g.rows);
    }
    hb_buffer_destroy(buf);
    maxX = std::max(maxX, static_cast<int32_t>(Floor26(penX)));
    if (underline_) maxY = std::max(maxY, underlineTop_ + lineThickness_);
    l.originX = minX < 0 ? -minX : 0;
    l.originY = minY < 0 ? -minY : 0;
    for (Layout::Placed& p : l.glyphs) p.x += l.originX, p.y += l.originY;
    l.width = maxX - minX;
    l.height = maxY - minY;
    return l;
  }

  FT_Face face_;
  hb_font_t* hb_ = nullptr;
  bool underline_;
  bool embolden_ = false;
  int32_t ascent_ = 0, height_ = 0;
  int32_t underlineTop_ = 0, lineThickness_ = 1, overhang_ = 0;
  mutable std::map<uint32_t, Glyph> glyphs_;
  mutable std::vector<Mask> masks_;
  mutable size_t nextMask_ = 0;
};

}  // namespace

std::shared_ptr<Font> OpenFont(const FontSpec& want, float ppi) {
  static const bool ready = FcInit() && Library();
  if (!ready) return nullptr;
  return toolkit::CachedFont(want, ppi, [&](int px) -> std::shared_ptr<Font> {
    std::string file;
    for (const char* family :
         {want.family.c_str(), "IPAPGothic", "IPA Pゴシック", "VL PGothic", "Noto Sans CJK JP"}) {
      file = FindFace(family, false);
      if (!file.empty()) break;
    }
    if (file.empty()) file = FindFace("sans-serif", true);
    if (file.empty() || px <= 0) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(Library(), file.c_str(), 0, &face) != 0) return nullptr;
    // The pixel size as a point size at 72 pixels per inch.
    if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(px) * 64, 0, 0) != 0) {
      FT_Done_Face(face);
      return nullptr;
    }
    return std::make_shared<FtFont>(face, want.underline, want.bold);
  });
}

}  // namespace plat
