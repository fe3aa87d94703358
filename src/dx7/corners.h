#pragma once
// The distinct corners of one draw. A mesh hands each corner over once per triangle that uses
// it (six times, in a grid); its transforms, its place on the screen and its colour depend on
// its values alone, so they are worked out the first time and looked up after. Every value is
// computed by the same expressions as it would be afresh, so nothing changes but the work.
#include <cstdint>
#include <cstring>
#include <vector>

#include "dx7/clipping.h"
#include "dx7/maths.h"
#include "dx7/types.h"

namespace dx7 {

class CornerCache {
 public:
  struct Corner {
    uint32_t key[3];  // the position's bits
    Vec4 cam, clip;
    float sx, sy;  // on the screen, when in front
    bool front;    // between the near and far planes: its edges need no depth clipping
    bool shaded;   // colour below is known, for the normal in `normal`
    uint32_t normal[3];
    uint32_t pixel;
  };
  static constexpr int32_t kMaxVertices = 1 << 16;

  // Starts a draw of `count` vertices (at most kMaxVertices).
  void Begin(int32_t count);
  // The corner at this vertex's position, transformed on first sight.
  uint32_t Find(const D3DVERTEX& v, const D3DMATRIX& worldView, const D3DMATRIX& proj,
                const ScreenMap& vp) {
    uint32_t k[3];
    std::memcpy(k, &v.x, sizeof k);
    const uint64_t h = ((k[0] | uint64_t{k[1]} << 32) * 0x9E3779B97F4A7C15ull) ^
                       (uint64_t{k[2]} * 0xC2B2AE3D27D4EB4Full);
    for (size_t i = static_cast<size_t>(h >> shift_);; i = (i + 1) & mask_) {
      const uint32_t slot = slots_[i];
      if ((slot >> 16) != stamp_) {  // empty this draw
        slots_[i] = stamp_ << 16 | static_cast<uint32_t>(corners_.size());
        return Add(k, v, worldView, proj, vp);
      }
      const uint32_t at = slot & 0xFFFF;
      const Corner& c = corners_[at];
      if (c.key[0] == k[0] && c.key[1] == k[1] && c.key[2] == k[2]) return at;
    }
  }
  Corner& operator[](uint32_t i) { return corners_[i]; }
  const std::vector<uint32_t>& Slots() const { return slots_; }

 private:
  uint32_t Add(const uint32_t k[3], const D3DVERTEX& v, const D3DMATRIX& worldView,
               const D3DMATRIX& proj, const ScreenMap& vp);
  std::vector<uint32_t> slots_;  // stamp << 16 | corner index
  std::vector<Corner> corners_;
  uint32_t stamp_ = 0;  // 16 bits: the draw the slots belong to
  size_t mask_ = 0;
  int shift_ = 64;
};

}  // namespace dx7
