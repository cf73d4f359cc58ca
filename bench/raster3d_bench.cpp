// 100,000 small lit triangles at 1920 x 1080: lit in world space through
// the triangle pipeline (two point lights, per-vertex colours, three
// brightness bands, depth test) and flushed, on one row worker and on all
// of them; beside them a plain flat fill of exactly the same screen
// triangles. Reports triangles per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>

#include "gfx/face_light.h"
#include "gfx/flush.h"
#include "gfx/span.h"

namespace {

using namespace tovu::gfx;

class OneWorker : public WorkerPool {
 public:
  size_t worker_count() const override { return 1; }
  void run(size_t tasks, const std::function<void(size_t)>& task) override {
    for (size_t i = 0; i < tasks; ++i) task(i);
  }
};

constexpr int kLitTriangles = 100000;

GfxContext lit_scene() {
  GfxContext c = gfx_context_new();
  c.canvas.width = 1920;
  c.canvas.height = 1080;
  c.canvas.pixels.assign(1920 * 1080, 0);
  c.camera.fit_canvas(1920, 1080);
  c.depth_test = true;
  PointLight a, b;
  a.x = -4;
  a.y = -5;
  a.z = -2;
  b.x = 5;
  b.y = -1;
  b.z = 1;
  b.blue = 0.6f;
  b.intensity = 0.7f;
  c.lights = {a, b};
  return c;
}

// Triangles of about 16 x 14 pixels spread over the frame, at depths 0..8.
void queue_lit(GfxContext& c) {
  uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 16777216.0f;
  };
  for (int i = 0; i < kLitTriangles; ++i) {
    const float z = next() * 8.0f, t = z + 5.0f;
    const float x = (next() - 0.5f) * 1900.0f * t / 1080.0f, y = (next() - 0.5f) * 1060.0f * t / 1080.0f;
    const float s = t / 1080.0f;
    c.colour = static_cast<uint32_t>(next() * 16777215.0f);
    draw_triangle3d(c, {x, y, z}, {x + 16 * s, y + 3 * s, z + 0.01f}, {x + 5 * s, y + 14 * s, z - 0.01f});
  }
}

WorkerPool& pool_for(int64_t workers) {
  static OneWorker one;
  return workers == 1 ? static_cast<WorkerPool&>(one) : shared_pool();
}

void report(benchmark::State& state) {
  state.counters["triangles_per_second"] =
      benchmark::Counter(static_cast<double>(kLitTriangles) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  state.counters["workers"] = static_cast<double>(pool_for(state.range(0)).worker_count());
}

// Lighting, clipping, projection and the banded flush.
void BM_LitTriangles(benchmark::State& state) {
  GfxContext c = lit_scene();
  WorkerPool& pool = pool_for(state.range(0));
  for (auto _ : state) {
    queue_lit(c);
    set_perspective_depth_offset(c.camera.depth_offset);
    flush_draw_list(std::move(c.draw_list.commands), c.canvas.pixels, &c.depth, true, 1920, 1080, false, pool);
    c.draw_list.commands.clear();
    benchmark::DoNotOptimize(c.canvas.pixels.data());
  }
  report(state);
}
BENCHMARK(BM_LitTriangles)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same screen triangles as one flat colour each, without depth.
void BM_PlainFillSamePixels(benchmark::State& state) {
  GfxContext c = lit_scene();
  queue_lit(c);
  std::vector<DrawCmd> flat = c.draw_list.commands;
  for (DrawCmd& d : flat) {
    d.kind = kFlatTriangle;
    d.colour = d.vertex_colour[0];
  }
  WorkerPool& pool = pool_for(state.range(0));
  for (auto _ : state) {
    flush_draw_list(flat, c.canvas.pixels, nullptr, false, 1920, 1080, false, pool);
    benchmark::DoNotOptimize(c.canvas.pixels.data());
  }
  report(state);
}
BENCHMARK(BM_PlainFillSamePixels)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
