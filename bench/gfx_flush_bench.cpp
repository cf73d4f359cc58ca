// 100,000 small triangles queued on the draw list of a 1920 x 1080 canvas
// and flushed; reports triangles per second.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "gfx/flush.h"

namespace {

// Measures flushing 100,000 queued triangles, with the depth test off and on. The generator
// restarts from a fixed seed on each call, so every iteration queues identical triangles. Corners
// reach at most x = 1899 + 16 = 1915 and y = 1059 + 14 = 1073, inside the 1920 x 1080 canvas.
void queue_triangles(tovu::gfx::DrawList& list, int count) {
  uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return seed;
  };
  for (int i = 0; i < count; ++i) {
    const float x = static_cast<float>(next() % 1900), y = static_cast<float>(next() % 1060);
    const float z = static_cast<float>(next() % 1000) / 10.0f;
    tovu::gfx::queue_depth_triangle(list, next() & 0xFFFFFF, x, y, z, x + 16, y + 3, z, x + 5, y + 14, z);
  }
}

void BM_FlushSmallTriangles(benchmark::State& state) {
  const bool depth_test = state.range(0) != 0;
  tovu::gfx::GfxContext ctx = tovu::gfx::gfx_context_new();
  ctx.canvas.width = 1920;
  ctx.canvas.height = 1080;
  ctx.canvas.pixels.assign(1920 * 1080, 0);
  ctx.depth_test = depth_test;
  constexpr int kTriangles = 100000;
  for (auto _ : state) {
    // Queueing is kept out of the timing; only the flush and the pixel read barrier are measured.
    state.PauseTiming();
    queue_triangles(ctx.draw_list, kTriangles);
    ctx.clear_depth_pending = true;
    state.ResumeTiming();
    tovu::gfx::flush_sequence(ctx);
    benchmark::DoNotOptimize(ctx.canvas.pixels.data());
  }
  // The rate divides by wall time because of UseRealTime, so work done on other threads is not
  // missed.
  state.counters["triangles_per_second"] =
      benchmark::Counter(static_cast<double>(kTriangles) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FlushSmallTriangles)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
