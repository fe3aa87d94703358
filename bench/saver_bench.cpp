// What one frame of the saver costs, beside the cost of merely touching a frame's pixels
// (one memset plus one memcpy) measured in the same run: the ratio is what matters.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "runtime/random.h"
#include "saver/wave_mesh.h"
#include "support/saver_session.h"

namespace {

void BM_BuildWaveMesh(benchmark::State& state) {
  saver::WaveMesh m;
  int32_t frame = 0;
  for (auto _ : state) {
    saver::BuildWaveMesh(m, 1.0f, ++frame, 1.25, 0.4);
    benchmark::DoNotOptimize(m.VertexList.data());
  }
}
BENCHMARK(BM_BuildWaveMesh);

void BM_TouchFrame(benchmark::State& state) {
  const size_t bytes =
      static_cast<size_t>(state.range(0)) * static_cast<size_t>(state.range(1)) * 4;
  std::vector<unsigned char> a(bytes, 1), b(bytes, 2);
  int v = 0;
  for (auto _ : state) {
    std::memset(a.data(), ++v, bytes);
    std::memcpy(b.data(), a.data(), bytes);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TouchFrame)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMicrosecond);

// One whole pass of the frame loop on a headless screen: mesh, clear, draw, copy, pump.
void BM_SaverPass(benchmark::State& state) {
  vb::ScriptRnd({0.5f, 0.5f, 0.5f});
  support::SaverSession s(static_cast<int32_t>(state.range(0)),
                          static_cast<int32_t>(state.range(1)));
  s.SetUpOnly();
  for (auto _ : state) s.form->RenderPass();
}
BENCHMARK(BM_SaverPass)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(600);

}  // namespace
