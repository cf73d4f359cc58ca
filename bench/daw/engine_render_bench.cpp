// Offline render of a 16-track project: a polyphonic pattern on every track,
// one or two of the basic effects per track, sends into two bus tracks and
// a master compressor. Every track plays Rodiv E (kind "synth") with one of
// its factory presets in turn. "realtime" is seconds of audio per second of
// wall time; "rt_per_core" divides it by the threads used.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "daw/dsp/dsp_pool.h"
#include "daw/engine/render.h"
#include "daw/inst/instrument_factory.h"

namespace {

using namespace tovu::daw;

constexpr float kRate = 48000.0f;

// Held notes add a constant: the engine's own work with next to no sound
// generation.
class HeldLevel final : public Instrument {
public:
    void note_on(std::uint8_t, float v) override { level_ += v * 0.01f; ++held_; }
    void note_off(std::uint8_t) override {
        if (held_ > 0 && --held_ == 0) level_ = 0.0f;
    }
    void all_notes_off() override { level_ = 0.0f; held_ = 0; }
    void render(std::span<float> block) override {
        for (float& x : block) x += level_;
    }
    ParamViews params() const override { return {}; }
    void set_param(std::string_view, float) override {}
    std::string_view name() const override { return "Held Level"; }

private:
    float level_ = 0.0f;
    int held_ = 0;
};

DawEngine bench_engine(DspPool* pool, bool effects, bool synth) {
    DawEngine e = engine_new(kRate);
    e.pool = pool;
    Project& p = e.project;
    const char* fx[] = {"Delay", "Reverb", "Chorus", "Compressor", "Drive", "EQ"};
    for (int i = 0; i < 16; ++i) {
        std::unique_ptr<Instrument> inst;
        if (synth) {
            inst = make_instrument("synth", kRate);
            const auto presets = inst->preset_names();
            if (!presets.empty()) inst->load_preset(presets[static_cast<std::size_t>(i) % presets.size()]);
        } else {
            inst = std::make_unique<HeldLevel>();
        }
        Track t = track_new("track " + std::to_string(i), false, 0, std::move(inst));
        t.instrument_kind = synth ? "synth" : "";
        Clip c = clip_new("pattern", 0.0, 64.0);
        c.loop_len = 4.0;
        for (int k = 0; k < 8; ++k) {
            Note n;
            n.start = k * 0.5;
            n.len = 0.45;
            n.key = static_cast<std::uint8_t>(36 + (i * 5 + k * 7) % 48);
            n.vel = 0.6f + 0.05f * (k % 4);
            c.notes.push_back(n);
            if (i % 4 == 0) {  // chords on some tracks
                n.key = static_cast<std::uint8_t>(n.key + 4);
                c.notes.push_back(n);
            }
        }
        t.clips.push_back(std::move(c));
        if (effects)
            if (auto s = fx_slot_new(fx[i % 6], kRate)) t.effects.push_back(std::move(*s));
        if (effects && i % 3 == 0)
            if (auto s = fx_slot_new(fx[(i + 2) % 6], kRate)) t.effects.push_back(std::move(*s));
        t.level = 0.5f;
        t.pan = -0.7f + 0.09f * i;
        p.tracks.push_back(std::move(t));
    }
    for (std::size_t i = 0; i < 14; ++i) p.routes.push_back(Route{RouteKind::Send, i, 14 + i % 2, 0.2f, {}});
    if (effects)
        if (auto s = fx_slot_new("Compressor", kRate)) p.master_effects.push_back(std::move(*s));
    return e;
}

constexpr double kSeconds = 30.0;

void BM_EngineOfflineRender16Tracks(benchmark::State& state) {
    const unsigned workers = static_cast<unsigned>(state.range(0));
    const bool effects = state.range(1) != 0;
    const bool synth = state.range(2) != 0;
    std::unique_ptr<DspPool> pool = workers > 0 ? std::make_unique<DspPool>(workers) : nullptr;
    for (auto _ : state) {
        state.PauseTiming();
        DawEngine e = bench_engine(pool.get(), effects, synth);
        state.ResumeTiming();
        // 30 s at 120 BPM: 60 beats.
        auto out = render_offline(e, 0.0, kSeconds * 2.0, 0.0);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["realtime"] =
        benchmark::Counter(kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["rt_per_core"] = benchmark::Counter(
        kSeconds * static_cast<double>(state.iterations()) / (workers + 1), benchmark::Counter::kIsRate);
}
// Arguments: pool workers (0: serial), effects on (1) or off (0), Rodiv E
// (1) or held levels (0, the engine's own cost).
BENCHMARK(BM_EngineOfflineRender16Tracks)
    ->Args({0, 1, 1})
    ->Args({3, 1, 1})
    ->Args({0, 0, 1})
    ->Args({0, 1, 0})
    ->Args({0, 0, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
