// Rigid world and grid liquid steps. Each figure has a floor beside it in
// the same run: the rigid step beside integration alone (what is left when
// no pair is tested), the liquid step beside one pass over its fields, and
// eight grids stepped together on the pool beside the same eight one by one.
#include <benchmark/benchmark.h>

#include <cmath>

#include "physics/liquid.h"
#include "physics/rigid.h"

namespace tovu::physics {
namespace {

RigidWorld bench_world(int n) {
    RigidWorld w;
    for (int i = 0; i < n; ++i)
        rb_add(w, rigid_box({static_cast<float>(i % 32) * 1.2f, static_cast<float>(i / 32) * 1.2f,
                             std::sin(static_cast<float>(i)) * 0.3f},
                            1));
    return w;
}

void BM_RigidStep1000(benchmark::State& state) {
    RigidWorld w = bench_world(1000);
    for (auto _ : state) {
        rb_step(w, 0.016f);
        for (RigidBody& b : w.bodies) rigid_floor_contact(b, 0, 0.6f, 0.6f);
        benchmark::DoNotOptimize(w.bodies.data());
    }
    state.counters["steps/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RigidStep1000)->Unit(benchmark::kMillisecond);

void BM_RigidIntegrateOnly1000(benchmark::State& state) {
    RigidWorld w = bench_world(1000);
    for (auto _ : state) {
        for (RigidBody& b : w.bodies) rigid_integrate(b, 0.016f, w.gravity);
        for (RigidBody& b : w.bodies) rigid_floor_contact(b, 0, 0.6f, 0.6f);
        benchmark::DoNotOptimize(w.bodies.data());
    }
    state.counters["steps/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RigidIntegrateOnly1000)->Unit(benchmark::kMicrosecond);

LiquidGrid bench_grid() {
    LiquidGrid g = liquid_new(128, 128);
    liquid_splat(g, 40, 30, 0, 1, 12);
    liquid_splat(g, 90, 40, 1, 1, 12);
    return g;
}

void BM_LiquidStep128(benchmark::State& state) {
    LiquidGrid g = bench_grid();
    for (auto _ : state) {
        liquid_step(g, 0.016f);
        benchmark::DoNotOptimize(g.dye_a.data());
    }
    state.counters["steps/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LiquidStep128)->Unit(benchmark::kMicrosecond);

// One multiply-add over the ten per-cell fields: the memory floor of a pass.
void BM_LiquidOneFieldPass128(benchmark::State& state) {
    LiquidGrid g = bench_grid();
    for (auto _ : state) {
        for (std::vector<float>* f : {&g.u, &g.v, &g.dye_a, &g.dye_b, &g.scratch_a, &g.scratch_b, &g.pressure,
                                      &g.divergence})
            for (float& x : *f) x = x * 0.999f + 0.001f;
        benchmark::DoNotOptimize(g.u.data());
    }
}
BENCHMARK(BM_LiquidOneFieldPass128)->Unit(benchmark::kMicrosecond);

void BM_LiquidStepAllEight128(benchmark::State& state) {
    std::vector<LiquidGrid> grids(8, bench_grid());
    for (auto _ : state) {
        liquid_step_all(grids, 0.016f);
        benchmark::DoNotOptimize(grids[0].dye_a.data());
    }
    state.counters["grid steps/s"] =
        benchmark::Counter(8.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LiquidStepAllEight128)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LiquidStepEightOneByOne128(benchmark::State& state) {
    std::vector<LiquidGrid> grids(8, bench_grid());
    for (auto _ : state) {
        for (LiquidGrid& g : grids) liquid_step(g, 0.016f);
        benchmark::DoNotOptimize(grids[0].dye_a.data());
    }
    state.counters["grid steps/s"] =
        benchmark::Counter(8.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LiquidStepEightOneByOne128)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tovu::physics
