/*
 * Checks the wave mesh against reference values, against rules of its geometry and against a
 * second, plainer build. BuildWaveMesh fills a vertex list from size, frame, frequency and height,
 * and may reuse the grid left in the mesh by an earlier call. The first tests pin single frames
 * and the layout of the cells. The later ones pass one mesh through many calls and compare it with
 * BuildWaveMeshPlain, so that a stale grid would show. Comparisons are mostly of bits, because the
 * same corner occurs in several cells and must come out identical in each.
 */
#include "saver/wave_mesh.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <tuple>

#include "runtime/error.h"

namespace {

using saver::BuildWaveMesh;
using saver::BuildWaveMeshPlain;
using saver::WaveMesh;

// Compares bit patterns: the values must match exactly, not within a tolerance.
uint32_t Bits(float f) {
  return std::bit_cast<uint32_t>(f);
}
// Reads a reference value as the nearest single, so a decimal with enough digits names one exact
// bit pattern.
uint32_t Bits(const char* printed) {
  return std::bit_cast<uint32_t>(std::strtof(printed, nullptr));
}

// The index serves only the failure messages.
void ExpectXyz(const dx7::D3DVERTEX& v, const char* x, const char* y, const char* z, int index) {
  EXPECT_EQ(Bits(v.x), Bits(x)) << "record " << index << " x " << v.x;
  EXPECT_EQ(Bits(v.y), Bits(y)) << "record " << index << " y " << v.y;
  EXPECT_EQ(Bits(v.z), Bits(z)) << "record " << index << " z " << v.z;
}

// Starts from a new mesh, so no grid from an earlier call can play a part.
WaveMesh Build(float size, int32_t frame, double freq, double height) {
  WaveMesh m;
  BuildWaveMesh(m, size, frame, freq, height);
  return m;
}

// Size 1 has room for 5401 records, but its 21 by 21 cells use only 2646. The rest must stay zero,
// as must the normals and texture coordinates of all records.
TEST(WaveMesh, ReferenceFrameAtSizeOne) {
  const WaveMesh m = Build(1.0f, 0, 1, 0.1);
  EXPECT_EQ(m.VertexList.UBound(), 5400);
  EXPECT_EQ(m.VertexCount, 2646);
  ExpectXyz(m.VertexList(0), "-3.0", "-0.08916823", "-3.0", 0);
  ExpectXyz(m.VertexList(1), "-2.70000005", "-0.07798928", "-3.0", 1);
  ExpectXyz(m.VertexList(2), "-3.0", "-0.07798928", "-2.70000005", 2);
  // A cell is two triangles, A B C and B C D, so records 3 and 4 repeat 1 and 2.
  EXPECT_EQ(std::memcmp(&m.VertexList(3), &m.VertexList(1), sizeof(dx7::D3DVERTEX)), 0);
  EXPECT_EQ(std::memcmp(&m.VertexList(4), &m.VertexList(2), sizeof(dx7::D3DVERTEX)), 0);
  ExpectXyz(m.VertexList(5), "-2.70000005", "-0.06262891", "-2.70000005", 5);
  // The last cell starts at 3.0 and reaches one step of 0.3 beyond it, which is why the grid ends
  // at 3.3 and not at 3.0.
  ExpectXyz(m.VertexList(2645), "3.29999995", "-0.09989658", "3.29999995", 2645);
  for (int i = 0; i <= 5400; ++i) {
    const dx7::D3DVERTEX& v = m.VertexList(i);
    EXPECT_TRUE(v.nx == 0 && v.ny == 0 && v.nz == 0 && v.tu == 0 && v.tv == 0) << i;
    if (i >= 2646) {
      EXPECT_TRUE(v.x == 0 && v.y == 0 && v.z == 0) << i;
    }
  }
}

// 21 cells in a row have 22 edges. If neighbouring cells rounded a shared edge differently, the
// map would hold more than 22 bit patterns.
TEST(WaveMesh, GridHas22DistinctSinglesPerAxisFromMinus3To3Point3) {
  const WaveMesh m = Build(1.0f, 0, 1, 0.1);
  std::map<uint32_t, int> xs;
  for (int i = 0; i < 2646; ++i) xs[Bits(m.VertexList(i).x)]++;
  EXPECT_EQ(xs.size(), 22u);
  EXPECT_TRUE(xs.count(Bits(-3.0f)));
  EXPECT_TRUE(xs.count(Bits("3.29999995")));
}

TEST(WaveMesh, OtherPhaseFrequencyAndAmplitude) {
  const WaveMesh m = Build(1.0f, 100, 1.5, 0.5);
  EXPECT_EQ(Bits(m.VertexList(0).y), Bits("-0.35473257"));
  // A height of zero must flatten the wave whatever the frame and frequency.
  const WaveMesh flat = Build(1.0f, 7, 1.3, 0.0);
  for (int i = 0; i < 2646; ++i) EXPECT_EQ(flat.VertexList(i).y, 0.0f) << i;
}

TEST(WaveMesh, CellsAreABCBCDAndSharedCornersMatchBitForBit) {
  const WaveMesh m = Build(1.0f, 37, 1.25, 0.3);
  std::map<std::tuple<uint32_t, uint32_t>, uint32_t> height;
  for (int cell = 0; cell < 441; ++cell) {
    const dx7::D3DVERTEX* v = &m.VertexList(cell * 6);
    EXPECT_EQ(std::memcmp(&v[3], &v[1], sizeof *v), 0);
    EXPECT_EQ(std::memcmp(&v[4], &v[2], sizeof *v), 0);
    EXPECT_EQ(Bits(v[0].z), Bits(v[1].z));  // B is A moved along x
    EXPECT_EQ(Bits(v[0].x), Bits(v[2].x));  // C is A moved along z
    for (int k = 0; k < 6; ++k) {
      const auto key = std::make_tuple(Bits(v[k].x), Bits(v[k].z));
      // The first cell to reach a corner stores its height; emplace leaves that value alone
      // afterwards, so each later cell is compared with the first.
      auto [it, fresh] = height.emplace(key, Bits(v[k].y));
      EXPECT_EQ(it->second, Bits(v[k].y)) << "corner of cell " << cell;
      (void)fresh;
    }
  }
  EXPECT_EQ(height.size(), 22u * 22u);
}

TEST(WaveMesh, RebuildsFromScratchEveryCall) {
  WaveMesh m;
  BuildWaveMesh(m, 1.0f, 0, 1, 0.1);
  const WaveMesh fresh = Build(1.0f, 0, 1, 0.1);
  // Record 5000 lies beyond the 2646 in use, so writing the cells again would not reach it. Only
  // clearing the whole list does.
  m.VertexList(5000).x = 9;  // a leftover that the next build must not keep
  BuildWaveMesh(m, 1.0f, 0, 1, 0.1);
  EXPECT_EQ(
      std::memcmp(m.VertexList.data(), fresh.VertexList.data(), 5401 * sizeof(dx7::D3DVERTEX)), 0);
}

// Size 0.05 runs from -0.15 to 0.15, two steps on each axis, so four cells need 24 records where
// the list holds 15. The third cell, records 12 to 17, crosses the end and must raise the
// subscript error.
TEST(WaveMesh, TinySizeOverrunsItsCapacityWithSubscriptError) {
  WaveMesh m;
  try {
    BuildWaveMesh(m, 0.05f, 0, 1, 0.1);
    FAIL() << "size 0.05 needs more records than its capacity";
  } catch (const vb::Error& e) {
    EXPECT_EQ(e.Number(), vb::kSubscriptOutOfRange);
    EXPECT_EQ(m.VertexList.UBound(), 14);  // 15 records
  }
}

TEST(WaveMesh, OnlyCellsWithACornerExactlyOnTheOriginAreSkipped) {
  // Size 0.2 starts at -0.6000000089; find the sizes whose running sum hits 0.0 exactly and
  // count the cells that keep all four corners off the origin, independently of the routine.
  for (float size : {1.0f, 0.2f, 0.5f, 2.0f}) {
    const double limit = 3.0 * static_cast<double>(size);
    int kept = 0, skipped = 0;
    // Adds 0.3 again and again instead of multiplying, because the rounding of the running sum
    // decides whether a corner hits zero exactly.
    for (double x = -limit; x <= limit; x += 0.3) {
      for (double z = -limit; z <= limit; z += 0.3) {
        // A cell has corners at x and x + 0.3, and likewise for z. It touches the origin only when
        // one of each pair is exactly zero.
        const bool onOrigin = (x == 0 || x + 0.3 == 0) && (z == 0 || z + 0.3 == 0);
        onOrigin ? ++skipped : ++kept;
      }
    }
    const WaveMesh m = Build(size, 0, 1, 0.1);
    EXPECT_EQ(m.VertexCount, 6.0 * kept) << "size " << size << ", skipped " << skipped;
    if (size == 1.0f) {
      EXPECT_EQ(skipped, 0);
    }
  }
}

}  // namespace

namespace {

// The build that keeps its grid between calls against the one that works out every record.
TEST(WaveMesh, KeptGridBuildsTheRecordsOfThePlainBuildBitForBit) {
  // The size changes between cases and comes back to 1 at the end, so the kept grid has to be made
  // anew each time the size differs.
  struct Case {
    float size;
    double freq, height;
  };
  const Case cases[] = {{1.0f, 1, 0.1},     {1.0f, 1.2505, 0.80049}, {0.5f, 3, -0.25},
                        {2.0f, 0.999, 0.4}, {0.2f, 1, 1e-30},        {1.0f, 1e6, 1}};
  WaveMesh kept;  // one mesh through every case and frame, as the saver keeps it
  for (const Case& c : cases) {
    // Includes a negative frame and the largest one, where the phase is far from anything the
    // first frames reach.
    for (int32_t frame : {0, 1, 2, 59, 1000, 20000, -7, 2147483647}) {
      WaveMesh plain;
      BuildWaveMeshPlain(plain, c.size, frame, c.freq, c.height);
      BuildWaveMesh(kept, c.size, frame, c.freq, c.height);
      ASSERT_EQ(kept.VertexCount, plain.VertexCount) << c.size << " frame " << frame;
      // Equal sizes must be certain before memcmp reads both lists over the plain one's length.
      ASSERT_EQ(kept.VertexList.size(), plain.VertexList.size());
      EXPECT_EQ(std::memcmp(kept.VertexList.data(), plain.VertexList.data(),
                            plain.VertexList.size() * sizeof(dx7::D3DVERTEX)),
                0)
          << "size " << c.size << " freq " << c.freq << " frame " << frame;
    }
  }
}

TEST(WaveMesh, KeptGridMatchesThePlainBuildAlongTheSaversSweep) {
  // Height and frequency stepped by a single, as the saver's frame loop steps them.
  const float step = 0.0005f;
  // Over the run the height climbs from 0.1 to about 1.6 and the frequency from 1 to about 2.5,
  // with a new pair of values for each frame on an unchanged grid.
  double height = 0.1, freq = 1;
  WaveMesh kept, plain;
  for (int32_t frame = 1; frame <= 3000; ++frame) {
    BuildWaveMesh(kept, 1.0f, frame, freq, height);
    BuildWaveMeshPlain(plain, 1.0f, frame, freq, height);
    // Stops at the first frame that differs, since the later ones would only repeat the report.
    ASSERT_EQ(std::memcmp(kept.VertexList.data(), plain.VertexList.data(),
                          plain.VertexList.size() * sizeof(dx7::D3DVERTEX)),
              0)
        << "frame " << frame;
    height += static_cast<double>(step), freq += static_cast<double>(step);
  }
}

// Each build has its own try block, so an error in one does not keep the other from running. The
// record counts are compared as well: after a failure the kept grid must leave the same count as
// the plain build.
TEST(WaveMesh, KeptGridFailsAsThePlainBuildDoes) {
  for (double height : {1e300, std::nan("")}) {  // a single cannot hold either
    WaveMesh kept, plain;
    int keptError = 0, plainError = 0;
    try {
      BuildWaveMesh(kept, 1.0f, 3, 1, height);
    } catch (const vb::Error& e) {
      keptError = e.Number();
    }
    try {
      BuildWaveMeshPlain(plain, 1.0f, 3, 1, height);
    } catch (const vb::Error& e) {
      plainError = e.Number();
    }
    EXPECT_EQ(keptError, plainError) << height;
    EXPECT_EQ(kept.VertexCount, plain.VertexCount) << height;
  }
}

}  // namespace
