#include "dx7/corners.h"

#include <algorithm>

namespace dx7 {

void CornerCache::Begin(int32_t count) {
  size_t cap = 64;
  while (cap < static_cast<size_t>(count) + static_cast<size_t>(count) / 2) cap <<= 1;
  stamp_ = (stamp_ + 1) & 0xFFFF;
  if (cap > slots_.size() || stamp_ == 0) {  // more room, or the stamps wrapped
    slots_.assign(std::max(cap, slots_.size()), 0);
    stamp_ = 1;
  }
  cap = slots_.size();
  mask_ = cap - 1;
  shift_ = 64 - __builtin_ctzll(cap);
  corners_.clear();
  corners_.reserve(static_cast<size_t>(count));
}

uint32_t CornerCache::Add(const uint32_t k[3], const D3DVERTEX& v, const D3DMATRIX& worldView,
                          const D3DMATRIX& proj, const ScreenMap& vp) {
  Corner c{};
  std::memcpy(c.key, k, sizeof c.key);
  c.cam = Transform(worldView, v.x, v.y, v.z, 1);
  c.clip = Transform(proj, c.cam.x, c.cam.y, c.cam.z, c.cam.w);
  // What ClipDepth tests: an edge between two such corners is left as it is.
  c.front = !(c.clip.z < 0) && !(c.clip.w - c.clip.z < 0);
  if (c.front) vp.ToScreen(c.clip, c.sx, c.sy);
  corners_.push_back(c);
  return static_cast<uint32_t>(corners_.size() - 1);
}

}  // namespace dx7
