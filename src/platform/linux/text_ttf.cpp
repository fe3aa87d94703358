/*
 * Finds a font file through fontconfig, opens it with SDL_ttf and measures and draws text with it.
 * OpenFont hands toolkit::CachedFont a loader that takes a pixel size; the loader asks FindFace
 * for one family after another, then for the best sans-serif match, and wraps the opened face in a
 * TtfFont. Measure and Draw work on that one TTF_Font, which the wrapper closes when its last
 * shared_ptr goes.
 */
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/api/font.h"
#include "platform/toolkit/text.h"

namespace plat {
namespace {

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
    // Fontconfig offers its nearest face even when the family is not installed, so the match's own
    // names decide. A face can list several, and one equal name is enough; with any set the loop
    // never runs.
    for (int i = 0; !same && FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
      same = family == reinterpret_cast<const char*>(name);
    }
    // The string belongs to the pattern, so it is copied into file before the match is destroyed.
    FcChar8* path = nullptr;
    if (same && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch)
      file = reinterpret_cast<const char*>(path);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pat);
  return file;
}

class TtfFont : public Font {
 public:
  explicit TtfFont(TTF_Font* f) : font_(f) {}
  ~TtfFont() override { TTF_CloseFont(font_); }
  plat::Point Measure(const std::string& text) const override {
    int w = 0, h = 0;
    TTF_SizeUTF8(font_, text.c_str(), &w, &h);
    return {w, h};
  }
  void Draw(plat::Image& target, int32_t x, int32_t y, const std::string& text, uint32_t pixel,
            const plat::Rect& clip) const override {
    if (text.empty()) return;
    const SDL_Color c{static_cast<Uint8>(pixel >> 16), static_cast<Uint8>(pixel >> 8),
                      static_cast<Uint8>(pixel), 255};
    SDL_Surface* s = TTF_RenderUTF8_Blended(font_, text.c_str(), c);
    if (!s) return;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    if (!argb) return;
    SDL_LockSurface(argb);
    const auto* pixels = static_cast<const uint8_t*>(argb->pixels);
    const int pitch = argb->pitch;
    // Only the alpha byte is used, as coverage: 0x80FFFFFF gives 0x80. The pitch counts bytes, so
    // the row offset is added before the cast.
    toolkit::BlendMask(target, x, y, argb->w, argb->h, pixel, clip, [&](int32_t col, int32_t row) {
      return reinterpret_cast<const uint32_t*>(pixels + row * pitch)[col] >> 24;
    });
    SDL_UnlockSurface(argb);
    SDL_FreeSurface(argb);
  }

 private:
  TTF_Font* font_;
};

}  // namespace

std::shared_ptr<Font> OpenFont(const FontSpec& want, float ppi) {
  // Runs once: a failed start is remembered, and each later call returns null too.
  static const bool ready = FcInit() && TTF_Init() == 0;
  if (!ready) return nullptr;
  return toolkit::CachedFont(want, ppi, [&](int px) -> std::shared_ptr<Font> {
    std::string file;
    for (const char* family :
         {want.family.c_str(), "IPAPGothic", "IPA Pゴシック", "VL PGothic", "Noto Sans CJK JP"}) {
      file = FindFace(family, false);
      if (!file.empty()) break;
    }
    if (file.empty()) file = FindFace("sans-serif", true);
    if (file.empty()) return nullptr;
    TTF_Font* f = TTF_OpenFont(file.c_str(), px);
    if (!f) return nullptr;
    TTF_SetFontStyle(f,
                     (want.underline ? TTF_STYLE_UNDERLINE : 0) | (want.bold ? TTF_STYLE_BOLD : 0));
    TTF_SetFontHinting(f, TTF_HINTING_NORMAL);
    return std::make_shared<TtfFont>(f);
  });
}

}  // namespace plat
