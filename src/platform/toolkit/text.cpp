#include "platform/toolkit/text.h"

#include <cmath>
#include <map>
#include <string>
#include <tuple>

namespace toolkit {

int FontPixels(const plat::FontSpec& want, float pixelsPerInch) {
  return static_cast<int>(std::lround(want.points * pixelsPerInch / 72.0f));
}

std::shared_ptr<plat::Font> CachedFont(
    const plat::FontSpec& want, float pixelsPerInch,
    const std::function<std::shared_ptr<plat::Font>(int pixels)>& open) {
  using Key = std::tuple<std::string, int, bool, bool>;
  // One cache for the process: a face is the same whichever window asks for it, and the
  // process has one text engine.
  static std::map<Key, std::shared_ptr<plat::Font>> cache;
  const int px = FontPixels(want, pixelsPerInch);
  const Key key{want.family, px, want.underline, want.bold};
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  std::shared_ptr<plat::Font> font = open(px);
  if (font) cache[key] = font;
  return font;
}

}  // namespace toolkit
