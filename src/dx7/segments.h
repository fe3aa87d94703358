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

inline void PrefetchLines(const void* p, size_t bytes) {
  const char* c = static_cast<const char*>(p);
  for (size_t at = 0; at < bytes; at += 64) __builtin_prefetch(c + at, 1);
}

class SegmentBatch {
  static constexpr int kEdgeBits = 9;  // small enough to stay in the cache between uses
  struct Edge {
    uint64_t key[3] = {};  // the two corners' positions
    uint32_t stamp = 0;    // the draw it belongs to; any other: empty
    int32_t last = -1;     // its latest occurrence in segments_; below 0: nothing visible
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  };
  // Edges known by their corners' numbers: half the size, so fewer lines to fetch after a
  // pause.
  struct IdEdge {
    uint64_t key = 0;  // stamp << 32 | a << 16 | b; stamp 0 is no draw's
    int32_t last = -1;
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  };

 public:
  void Add(const Target::Segment& s) {
    segments_.push_back(s);
    superseded_.push_back(0);
    plainAdds_ = true;
  }
  // The edges of one draw's triangles. An edge met again (the same two corner positions, bit
  // for bit, the same way round) has the same segment: while it is still in a small cache of
  // recent edges, `make` (which clips and rounds it, returning false when nothing is left)
  // does not run again, and its earlier occurrence is marked as drawn over by this one. One
  // that has left the cache is worked out again and drawn twice, which changes nothing. Begin
  // once a draw, before its edges.
  void BeginEdges();
  // Asks for the table of edges known by number ahead of a draw's first look-ups: read in
  // order it streams in, while looked up at random after a pause every line is a wait.
  void Prefetch() const { PrefetchLines(byId_.data(), byId_.size() * sizeof(IdEdge)); }
  template <typename Make>
  void AddEdge(const D3DVERTEX& a, const D3DVERTEX& b, uint32_t pixel, Make&& make) {
    // The corners' bits read straight from the vertices: staging them in a buffer first
    // stalls on store forwarding.
    uint64_t ka, kb;
    uint32_t az, bx;
    std::memcpy(&ka, &a.x, 8);
    std::memcpy(&az, &a.z, 4);
    std::memcpy(&bx, &b.x, 4);
    std::memcpy(&kb, &b.y, 8);
    const uint64_t k0 = ka, k1 = az | uint64_t{bx} << 32, k2 = kb;
    const uint64_t h = (k0 * 0x9E3779B97F4A7C15ull) ^ (k1 * 0xC2B2AE3D27D4EB4Full) ^
                       ((k2 ^ (k2 >> 29)) * 0x165667B19E3779F9ull);
    Edge& e = edges_[static_cast<size_t>(h >> (64 - kEdgeBits))];
    const bool met = e.stamp == stamp_ && e.key[0] == k0 && e.key[1] == k1 && e.key[2] == k2;
    if (!met) e.key[0] = k0, e.key[1] = k1, e.key[2] = k2, e.stamp = stamp_;
    Occur(e, met, pixel, make);
  }
  // The same, for corners already told apart by number (the same number, the same position;
  // numbers below 1 << 16): one draw keys its edges one way or the other, never both.
  template <typename Make>
  void AddEdge(uint32_t a, uint32_t b, uint32_t pixel, Make&& make) {
    const uint32_t k = a << 16 | b;
    if (byId_.empty()) byId_.resize(size_t{1} << kEdgeBits);
    const uint64_t h = (uint64_t{a} << 32 | b) * 0x9E3779B97F4A7C15ull;
    IdEdge& e = byId_[static_cast<size_t>(h >> (64 - kEdgeBits))];
    // The draw's stamp and the corners in one word: one compare finds the edge.
    const uint64_t key = uint64_t{stamp_} << 32 | k;
    const bool met = e.key == key;
    if (!met) e.key = key;
    Occur(e, met, pixel, make);
  }

 private:
  // One more occurrence of the edge in entry e, which already held it this draw when `met`.
  template <typename Entry, typename Make>
  void Occur(Entry& e, bool met, uint32_t pixel, Make& make) {
    if (met) {
      if (e.last < 0) return;  // nothing of it is visible
      superseded_[static_cast<size_t>(e.last)] = 1;
    } else {
      Target::Segment s{};
      if (!make(s)) {
        e.last = -1;
        return;
      }
      e.x0 = s.x0, e.y0 = s.y0, e.x1 = s.x1, e.y1 = s.y1;
    }
    e.last = static_cast<int32_t>(segments_.size());
    segments_.push_back({e.x0, e.y0, e.x1, e.y1, pixel});
    superseded_.push_back(0);
  }

 public:
  bool Empty() const { return segments_.empty(); }
  // Draws what was gathered, in order, and empties the batch. With sharing, each segment only
  // at its last occurrence; without, every one.
  void Flush(Target& t, bool sharing);
  // Which of the gathered segments Flush draws with sharing: their indices, in order.
  std::vector<size_t> LastOccurrences();

 private:
  template <typename Draw>
  void ForEachLast(Draw&& draw);
  std::vector<Target::Segment> segments_;
  std::vector<uint8_t> superseded_;  // per segment: drawn over later by an equal one
  bool plainAdds_ = false;           // some segments came without their edges
  std::vector<Edge> edges_;
  std::vector<IdEdge> byId_;
  uint32_t stamp_ = 0;
  std::vector<uint64_t> seenKeys_;
  std::vector<int32_t> seenLast_;
};

}  // namespace dx7
