// Offline render of a 16-track project: a polyphonic pattern on every track,
// one or two of the basic effects per track, sends into two bus tracks and
// a master compressor. The instruments are a small saw-and-filter synth of
// this benchmark (the workstation's own synthesizers are stand-ins until
// they land; take the figure again then). "realtime" is seconds of audio
// per second of wall time; "rt_per_core" divides it by the threads used.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "daw/dsp/dsp_pool.h"
#include "daw/engine/render.h"

namespace {

using namespace tovu::daw;

constexpr float kRate = 48000.0f;

// Eight voices of a band-limited-enough saw through a state-variable
// low-pass with an exponential envelope: comparable work to a simple
// subtractive synth voice.
class BenchSynth final : public Instrument {
public:
    void note_on(std::uint8_t key, float vel) override {
        Voice& v = voices_[next_++ % voices_.size()];
        v = Voice{};
        v.key = key;
        v.active = true;
        v.vel = vel;
        v.inc = 440.0f * std::pow(2.0f, (static_cast<float>(key) - 69.0f) / 12.0f) / kRate;
    }
    void note_off(std::uint8_t key) override {
        for (Voice& v : voices_)
            if (v.active && v.key == key) v.released = true;
    }
    void all_notes_off() override {
        for (Voice& v : voices_) v.active = false;
    }
    void render(std::span<float> block) override {
        for (Voice& v : voices_) {
            if (!v.active) continue;
            for (std::size_t k = 0; k + 1 < block.size(); k += 2) {
                v.phase += v.inc;
                if (v.phase >= 1.0f) v.phase -= 1.0f;
                const float saw = 2.0f * v.phase - 1.0f;
                v.env += ((v.released ? 0.0f : 1.0f) - v.env) * (v.released ? 0.0005f : 0.01f);
                const float f = 0.08f + 0.1f * v.env;
                const float high = saw - v.low - 0.6f * v.band;
                v.band += f * high;
                v.low += f * v.band;
                const float s = v.low * v.env * v.vel * 0.15f;
                block[k] += s;
                block[k + 1] += s;
            }
            if (v.released && v.env < 1e-4f) v.active = false;
        }
    }
    bool quiet_hint() const override { return true; }
    ParamViews params() const override { return {}; }
    void set_param(std::string_view, float) override {}
    std::string_view name() const override { return "Bench Synth"; }

private:
    struct Voice {
        std::uint8_t key = 0;
        bool active = false, released = false;
        float vel = 0, inc = 0, phase = 0, env = 0, low = 0, band = 0;
    };
    std::vector<Voice> voices_ = std::vector<Voice>(8);
    std::size_t next_ = 0;
};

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
        Track t = track_new("track " + std::to_string(i), false, 0, synth ? std::unique_ptr<Instrument>(std::make_unique<BenchSynth>())
                                                                           : std::make_unique<HeldLevel>());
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
// Arguments: pool workers (0: serial), effects on (1) or off (0), the
// synth (1) or held levels (0, the engine's own cost).
BENCHMARK(BM_EngineOfflineRender16Tracks)
    ->Args({0, 1, 1})
    ->Args({3, 1, 1})
    ->Args({0, 0, 1})
    ->Args({0, 1, 0})
    ->Args({0, 0, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
