#include "dx7/segments.h"

namespace dx7 {

template <typename Draw>
void SegmentBatch::ForEachLast(Draw&& draw) {
  const size_t n = segments_.size();
  if (n < 16) {  // too few to be worth a table
    for (size_t i = 0; i < n; ++i) draw(i);
    return;
  }
  size_t cap = 16;
  while (cap < 2 * n) cap <<= 1;
  const int shift = 64 - __builtin_ctzll(cap);
  constexpr uint64_t kEmpty = ~uint64_t{0};
  seenKeys_.assign(cap, kEmpty);
  seenLast_.resize(cap);
  // The colour is left out of the key: the last occurrence decides it.
  auto key = [](const Target::Segment& s) {
    return (uint64_t(uint16_t(s.x0)) << 48) | (uint64_t(uint16_t(s.y0)) << 32) |
           (uint64_t(uint16_t(s.x1)) << 16) | uint64_t(uint16_t(s.y1));
  };
  auto slot = [&](uint64_t k) {
    size_t i = static_cast<size_t>((k * 0x9E3779B97F4A7C15ull) >> shift);
    while (seenKeys_[i] != kEmpty && seenKeys_[i] != k) i = (i + 1) & (cap - 1);
    return i;
  };
  for (size_t i = 0; i < n; ++i) {
    const uint64_t k = key(segments_[i]);
    const size_t at = slot(k);
    seenKeys_[at] = k;
    seenLast_[at] = static_cast<int32_t>(i);
  }
  for (size_t i = 0; i < n; ++i) {
    if (seenLast_[slot(key(segments_[i]))] == static_cast<int32_t>(i)) draw(i);
  }
}

void SegmentBatch::BeginEdges() {
  if (edges_.empty()) edges_.resize(size_t{1} << kEdgeBits);
  if (++stamp_ == 0) {  // wrapped: every entry empty again
    for (Edge& e : edges_) e.stamp = 0;
    for (IdEdge& e : byId_) e.key = 0;
    stamp_ = 1;
  }
}

void SegmentBatch::Flush(Target& t, bool sharing) {
  if (sharing && !plainAdds_) {
    // Every segment came with its edge: those not drawn over by an equal one later. Equal
    // segments of different edges are rare, and drawing one twice changes nothing.
    size_t kept = 0;
    for (size_t i = 0; i < segments_.size(); ++i) {
      if (!superseded_[i]) segments_[kept++] = segments_[i];
    }
    segments_.resize(kept);
    t.Lines(segments_);
  } else if (sharing) {
    ForEachLast([&](size_t i) { t.Line(segments_[i]); });
  } else {
    for (const Target::Segment& s : segments_) t.Line(s);
  }
  segments_.clear();
  superseded_.clear();
  plainAdds_ = false;
  // The cache's occurrences were in this batch: a later one starts afresh.
  BeginEdges();
}

std::vector<size_t> SegmentBatch::LastOccurrences() {
  std::vector<size_t> out;
  ForEachLast([&](size_t i) { out.push_back(i); });
  return out;
}

}  // namespace dx7
