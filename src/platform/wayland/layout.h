#pragma once
// Where the outputs' parts lie in the saver's one picture: their layout (the compositor's logical
// rectangles) with the rows and columns that no output covers taken out, so that the picture
// costs the outputs' pixels and never the space between them. A layout without such gaps is
// the compositor's as it stands, moved to (0, 0).
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/api/types.h"

namespace wl {

class PicturePlane {
 public:
  // The outputs' rectangles; empty ones cover nothing.
  explicit PicturePlane(const std::vector<plat::Rect>& outputs);
  // The picture's rectangle: {0, 0, width, height}.
  plat::Rect Bounds() const;
  // Where one of the outputs given lies in it.
  plat::Rect Place(const plat::Rect& output) const;

 private:
  // One axis: the spans the outputs cover, merged and in order.
  using Spans = std::vector<std::pair<int32_t, int32_t>>;
  static void Merge(Spans& spans);
  // A coordinate of an output's edge, less the gaps before it.
  static int32_t Map(const Spans& spans, int32_t v);
  Spans x_, y_;
};

}  // namespace wl
