#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/api/types.h"

namespace {

using plat::Rect;

// Each pair both ways round: intersection and union do not depend on the order, except that of
// two empty rectangles the union is the second.
TEST(Rect, IntersectionUnionAndEmptiness) {
  struct Case {
    const char* what;
    Rect a, b;
    Rect both;     // Intersect(a, b)
    bool meet;     // !Empty(both)
    Rect holding;  // Union(a, b)
  } cases[] = {
      {"overlapping", {0, 0, 10, 10}, {5, 5, 20, 15}, {5, 5, 10, 10}, true, {0, 0, 20, 15}},
      {"one inside the other", {0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}, true, {0, 0, 10, 10}},
      {"equal", {1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}, true, {1, 2, 3, 4}},
      {"negative coordinates",
       {-8, -6, -2, -1},
       {-4, -9, 5, -3},
       {-4, -6, -2, -3},
       true,
       {-8, -9, 5, -1}},
      // Right and bottom are exclusive: sharing an edge shares no pixel.
      {"side by side", {0, 0, 10, 10}, {10, 0, 20, 10}, {10, 0, 10, 10}, false, {0, 0, 20, 10}},
      {"one above the other",
       {0, 0, 10, 10},
       {0, 10, 10, 20},
       {0, 10, 10, 10},
       false,
       {0, 0, 10, 20}},
      // Apart: the intersection is empty but never inverted.
      {"apart", {0, 0, 4, 4}, {10, 20, 30, 40}, {10, 20, 10, 20}, false, {0, 0, 30, 40}},
      // An empty rectangle adds nothing to a union, wherever it lies.
      {"an empty one far away",
       {0, 0, 4, 4},
       {50, 50, 50, 60},
       {50, 50, 50, 50},
       false,
       {0, 0, 4, 4}},
      {"an inverted one", {0, 0, 4, 4}, {9, 9, 2, 2}, {9, 9, 9, 9}, false, {0, 0, 4, 4}},
      {"a zero one", {3, 3, 6, 6}, {0, 0, 0, 0}, {3, 3, 3, 3}, false, {3, 3, 6, 6}},
  };
  for (const Case& c : cases) {
    for (const bool swap : {false, true}) {
      const Rect& a = swap ? c.b : c.a;
      const Rect& b = swap ? c.a : c.b;
      const std::string what = std::string(c.what) + (swap ? " (swapped)" : "");
      const Rect both = plat::Intersect(a, b);
      EXPECT_EQ(both, c.both) << what;
      EXPECT_EQ(!plat::Empty(both), c.meet) << what;
      EXPECT_LE(both.left, both.right) << what;
      EXPECT_LE(both.top, both.bottom) << what;
      EXPECT_EQ(plat::Union(a, b), c.holding) << what;
    }
  }
}

TEST(Rect, EmptyMeansNoWidthOrNoHeight) {
  const struct {
    Rect r;
    bool empty;
  } cases[] = {{{0, 0, 1, 1}, false},    {{0, 0, 0, 0}, true}, {{0, 0, 0, 5}, true},
               {{0, 0, 5, 0}, true},     {{5, 0, 4, 5}, true}, {{0, 5, 5, 4}, true},
               {{-3, -3, -2, -2}, false}};
  for (const auto& c : cases)
    EXPECT_EQ(plat::Empty(c.r), c.empty)
        << c.r.left << "," << c.r.top << "," << c.r.right << "," << c.r.bottom;
}

TEST(Rect, UnionOfManyIsTheBoundOfThoseWithPixels) {
  EXPECT_EQ(plat::Union(std::vector<Rect>{{5, 6, 7, 8}, {1, 9, 3, 12}}), (Rect{1, 6, 7, 12}));
  EXPECT_EQ(plat::Union(std::vector<Rect>{{5, 6, 7, 8}, {-50, -50, -50, 0}, {1, 9, 3, 12}}),
            (Rect{1, 6, 7, 12}));
  EXPECT_TRUE(plat::Empty(plat::Union(std::vector<Rect>{})));
  EXPECT_TRUE(plat::Empty(plat::Union(std::vector<Rect>{{4, 4, 4, 9}, {7, 7, 1, 1}})));
}

// Usable where a constant is needed.
static_assert(plat::Intersect({0, 0, 4, 4}, {2, 2, 8, 8}) == Rect{2, 2, 4, 4});
static_assert(plat::Union(Rect{0, 0, 1, 1}, Rect{3, 3, 4, 4}) == Rect{0, 0, 4, 4});

}  // namespace
