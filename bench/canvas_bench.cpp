// Immediate 2-D canvas work on a 1920 x 1080 canvas: filled rectangles
// (opaque and half transparent), gradient rectangles (per channel and in
// OKLab) and a full-canvas noise texture; reports pixels per second.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "gfx/context.h"
#include "gfx/gradient.h"
#include "gfx/pixel_canvas.h"
#include "gfx/textures.h"

namespace {

constexpr size_t kW = 1920, kH = 1080;

tovu::gfx::Canvas make_canvas() {
  tovu::gfx::Canvas c;
  c.width = kW;
  c.height = kH;
  c.pixels.assign(kW * kH, 0x202020);
  return c;
}

// 1,000 rectangles of 96 x 54 pixels (half the canvas area in all).
void BM_FilledRects(benchmark::State& state) {
  tovu::gfx::Canvas canvas = make_canvas();
  tovu::gfx::SpanContext ctx;
  ctx.clip_x1 = kW;
  ctx.clip_y1 = kH;
  ctx.alpha = static_cast<uint32_t>(state.range(0));
  for (auto _ : state) {
    uint32_t seed = 7;
    for (int i = 0; i < 1000; ++i) {
      seed = seed * 1664525u + 1013904223u;
      const int32_t x = static_cast<int32_t>(seed % (kW - 96)), y = static_cast<int32_t>((seed >> 12) % (kH - 54));
      ctx.r = seed & 0xFF, ctx.g = (seed >> 8) & 0xFF, ctx.b = (seed >> 16) & 0xFF;
      tovu::gfx::raster_span_fill(canvas, ctx, x, y, x + 96, y + 54);
    }
    benchmark::DoNotOptimize(canvas.pixels.data());
  }
  state.counters["pixels_per_second"] =
      benchmark::Counter(1000.0 * 96 * 54, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FilledRects)->Arg(256)->Arg(128)->Unit(benchmark::kMillisecond);

// One full-canvas gradient; arg 0 per channel, 1 OKLab, 2 OKLab horizontal.
void BM_GradRect(benchmark::State& state) {
  tovu::gfx::Canvas canvas = make_canvas();
  tovu::gfx::BlendSettings s;
  s.perceptual = state.range(0) != 0;
  s.opacity = 0.8f;
  const bool vertical = state.range(0) != 2;
  for (auto _ : state) {
    tovu::gfx::grad_rect(canvas.view(), s, 0, 0, kW, kH, 0xFF3366, 0x3366FF, vertical);
    benchmark::DoNotOptimize(canvas.pixels.data());
  }
  state.counters["pixels_per_second"] =
      benchmark::Counter(static_cast<double>(kW * kH), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_GradRect)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The full canvas painted with four-octave fractal noise.
void BM_NoiseTexture(benchmark::State& state) {
  tovu::gfx::Canvas canvas = make_canvas();
  for (auto _ : state) {
    tovu::gfx::tex_noise(canvas.view(), {0, 0, kW, kH}, 4, 4, 1, "fire");
    benchmark::DoNotOptimize(canvas.pixels.data());
  }
  state.counters["pixels_per_second"] =
      benchmark::Counter(static_cast<double>(kW * kH), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_NoiseTexture)->Unit(benchmark::kMillisecond);

}  // namespace
