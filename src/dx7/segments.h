#pragma once
// The wire of one draw, gathered so that a segment drawn again later is drawn only then.
// Neighbouring triangles share edges, so most segments of a mesh come twice. Equal segments
// draw the same pixels and the last one drawn decides their colour: drawing only each
// segment's last occurrence, in order, leaves exactly the same picture.
#include <cstdint>
#include <vector>

#include "dx7/target.h"

namespace dx7 {

class SegmentBatch {
 public:
  void Add(const Target::Segment& s) { segments_.push_back(s); }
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
  std::vector<uint64_t> seenKeys_;
  std::vector<int32_t> seenLast_;
};

}  // namespace dx7
