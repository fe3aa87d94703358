#pragma once
// The wire of one draw, gathered so that a segment drawn again later is drawn only then.
// Neighbouring triangles share edges, so most segments of a mesh come twice. Equal segments
// draw the same pixels and the last one drawn decides their colour: drawing only each
// segment's last occurrence, in order, leaves exactly the same picture.
#include <cstdint>
#include <cstring>
#include <vector>

#include "dx7/target.h"
#include "dx7/types.h"

namespace dx7 {

class SegmentBatch {
 public:
  void Add(const Target::Segment& s) {
    segments_.push_back(s);
    edgeOf_.push_back(kNoEdge);
  }
  // The edges of one draw's triangles. An edge met again (the same two corner positions, bit
  // for bit, the same way round) has the same segment, so `make` (which clips and rounds it,
  // returning false when nothing is left) runs once an edge; and Flush knows each edge's last
  // occurrence without looking its pixels up. Begin once a draw, before its edges.
  void BeginEdges(size_t edges);
  template <typename Make>
  void AddEdge(const D3DVERTEX& a, const D3DVERTEX& b, uint32_t pixel, Make&& make) {
    Edge& e = FindEdge(a, b);
    if (!e.made) {
      e.made = true;
      e.visible = make(e.segment);
    }
    if (!e.visible) return;
    e.last = static_cast<int32_t>(segments_.size());
    segments_.push_back({e.segment.x0, e.segment.y0, e.segment.x1, e.segment.y1, pixel});
    edgeOf_.push_back(static_cast<uint32_t>(&e - edges_.data()));
  }
  bool Empty() const { return segments_.empty(); }
  // Draws what was gathered, in order, and empties the batch. With sharing, each segment only
  // at its last occurrence; without, every one.
  void Flush(Target& t, bool sharing);
  // Which of the gathered segments Flush draws with sharing: their indices, in order.
  std::vector<size_t> LastOccurrences();

 private:
  template <typename Draw>
  void ForEachLast(Draw&& draw);
  static constexpr uint32_t kNoEdge = ~uint32_t{0};
  struct Edge {
    uint64_t key[3];     // the two corners' positions
    uint32_t stamp = 0;  // the draw it belongs to; any other: a free slot
    bool made = false, visible = false;
    int32_t last = -1;  // in segments_
    Target::Segment segment{};
  };
  Edge& FindEdge(const D3DVERTEX& a, const D3DVERTEX& b) {
    uint32_t w[6];
    std::memcpy(w, &a.x, 12);
    std::memcpy(w + 3, &b.x, 12);
    const uint64_t k0 = w[0] | uint64_t{w[1]} << 32, k1 = w[2] | uint64_t{w[3]} << 32,
                   k2 = w[4] | uint64_t{w[5]} << 32;
    const uint64_t h = (k0 * 0x9E3779B97F4A7C15ull) ^ (k1 * 0xC2B2AE3D27D4EB4Full) ^
                       ((k2 ^ (k2 >> 29)) * 0x165667B19E3779F9ull);
    const size_t mask = edges_.size() - 1;
    for (size_t i = static_cast<size_t>(h >> edgeShift_);; i = (i + 1) & mask) {
      Edge& e = edges_[i];
      if (e.stamp != stamp_) {
        e.key[0] = k0, e.key[1] = k1, e.key[2] = k2;
        e.stamp = stamp_, e.made = false, e.last = -1;
        return e;
      }
      if (e.key[0] == k0 && e.key[1] == k1 && e.key[2] == k2) return e;
    }
  }
  std::vector<Target::Segment> segments_;
  std::vector<uint32_t> edgeOf_;  // per segment, its edge or kNoEdge
  std::vector<Edge> edges_;       // open addressing, a power of two, at most half full
  uint32_t stamp_ = 0;
  int edgeShift_ = 64;
  std::vector<uint64_t> seenKeys_;
  std::vector<int32_t> seenLast_;
};

}  // namespace dx7
