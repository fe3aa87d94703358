#include "dx7/corners.h"

#include <algorithm>

namespace dx7 {

void CornerCache::Begin(int32_t count) {
  // corners_ still holds the last draw's.
  size_t cap = 64;
  while (cap < 2 * corners_.size()) cap <<= 1;
  stamp_ = (stamp_ + 1) & 0xFFFF;
  // Room for as many as last time; far more than that (a bigger mesh once) is given back.
  if (cap > slots_.size() || 4 * cap < slots_.size() || stamp_ == 0) Size(cap / 2);
  corners_.clear();
  corners_.reserve(static_cast<size_t>(count));
}

void CornerCache::Size(size_t corners) {
  size_t cap = 64;
  while (cap < 2 * corners) cap <<= 1;
  slots_.assign(cap, 0);
  stamp_ = 1;
  mask_ = cap - 1;
  shift_ = 64 - __builtin_ctzll(cap);
}

void CornerCache::Grow() {
  Size(slots_.size());
  for (size_t at = 0; at < corners_.size(); ++at) {
    size_t i = Home(corners_[at].key);
    while ((slots_[i] >> 16) == stamp_) i = (i + 1) & mask_;
    slots_[i] = stamp_ << 16 | static_cast<uint32_t>(at);
  }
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
