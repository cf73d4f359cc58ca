// The live path's own cost, apart from the engine: one render-loop block of
// 256 device frames (with and without rate conversion) on an engine with
// no tracks, and one device callback draining 512 frames from the ring.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "daw/live/render_loop.h"
#include "daw/live/sample_ring.h"
#include "platform/clock.h"

namespace {

using namespace tovu::daw;

void BM_LiveRenderBlock(benchmark::State& state) {
    const float step = static_cast<float>(state.range(0)) / 48000.0f;
    auto engine = std::make_shared<SharedEngine>();
    engine->engine = engine_new(static_cast<float>(state.range(0)));
    auto ring = std::make_shared<SampleRing>();
    auto stats = std::make_shared<RenderStats>();
    tovu::platform::ManualClock clock;
    RenderLoop loop(engine, ring, stats, 32768, step, 48000.0f, clock);
    for (auto _ : state) {
        if (loop.pass() == RenderLoop::Pass::Waited) {
            state.PauseTiming();
            ring->read.store(ring->write.load());
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_LiveRenderBlock)->Arg(48000)->Arg(22050);

void BM_LiveDeviceCallback(benchmark::State& state) {
    SampleRing ring;
    RenderStats stats;
    std::vector<float> out(1024);
    for (auto _ : state) {
        ring.write.store(ring.read.load() + 1024);
        output_callback(ring, stats, out, 2);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_LiveDeviceCallback);

}  // namespace
