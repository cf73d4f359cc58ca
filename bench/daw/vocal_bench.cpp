// The sung-audio tools as real-time factors ("realtime" counter: seconds of
// 44.1 kHz stereo audio per second of processing): pitch tracking, the tonal
// profile, tuning a phrase to notes and onto a scale, and the vocal editor's
// render, on ten seconds of a voice-like tone that glides between notes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "block_loop.h"
#include "daw/vocal/tonal_profile.h"
#include "daw/vocal/tuners.h"
#include "daw/vocal/vocal_edit.h"

namespace {

namespace vocal = tovu::daw::vocal;

constexpr double kVbRate = 44100.0;
constexpr std::size_t kVbSeconds = 10;

// Half-second notes of a six-harmonic tone, a little sharp, with vibrato.
std::vector<float> vb_phrase() {
    const std::size_t n = kVbSeconds * static_cast<std::size_t>(kVbRate);
    std::vector<float> out(2 * n);
    // The phase is summed step by step because hz changes all the time: sin(2 pi hz t) would jump
    // at every note change and click, while a running phase only changes its slope.
    double phase = 0.0;
    static constexpr int kSteps[] = {0, 2, 4, 5, 7, 5, 4, 2};
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kVbRate;
        // t * 2 is cut to the index of the half second: at t = 1.3 it gives 2, so step 4 and note
        // 61.
        const int note = 57 + kSteps[static_cast<std::size_t>(t * 2) % 8];
        // The offset runs from 0 to 0.4 semitones above the note, 5.5 times a second. Note 57
        // starts at 57.2, about 222.6 Hz, so the tuners have something to correct.
        const double hz = 440.0 * std::pow(2.0, (note + 0.2 + 0.2 * std::sin(2 * std::numbers::pi * 5.5 * t) - 69.0) / 12.0);
        phase += 2 * std::numbers::pi * hz / kVbRate;
        double v = 0.0;
        // The weights 0.25 / k add up to 0.6125, so the sum stays below full scale.
        for (int k = 1; k <= 6; ++k) v += 0.25 / k * std::sin(k * phase);
        out[2 * i] = out[2 * i + 1] = static_cast<float>(v);
    }
    return out;
}

void vb_track(benchmark::State& state) {
    const auto x = vb_phrase();
    // Mixed down before the loop, so that only the tracking is timed.
    const auto mono = vocal::downmix_to_mono(x);
    for (auto _ : state) benchmark::DoNotOptimize(vocal::track_vocal_pitch(mono, static_cast<float>(kVbRate)));
    tovu::bench::count_realtime(state, kVbSeconds);
}

void vb_profile(benchmark::State& state) {
    const auto x = vb_phrase();
    for (auto _ : state) benchmark::DoNotOptimize(vocal::detect_audio_key(x, static_cast<float>(kVbRate)));
    tovu::bench::count_realtime(state, kVbSeconds);
}

void vb_tune_notes(benchmark::State& state) {
    const auto x = vb_phrase();
    std::vector<vocal::TuneTarget> targets;
    // Must match the steps in vb_phrase, or the targets would name other notes than those sung.
    static constexpr int kSteps[] = {0, 2, 4, 5, 7, 5, 4, 2};
    // Twenty targets follow each other without gaps from 0 to 10 seconds. For k = 2: 1.0 to 1.5 s,
    // note 61, about 277.2 Hz, without the phrase's sharp offset.
    for (std::size_t k = 0; k < 2 * kVbSeconds; ++k)
        targets.push_back({0.5 * static_cast<double>(k), 0.5 * static_cast<double>(k + 1),
                           440.0 * std::pow(2.0, (57 + kSteps[k % 8] - 69.0) / 12.0)});
    vocal::TuneParams p;
    for (auto _ : state) benchmark::DoNotOptimize(vocal::tune_audio_to_notes(x, static_cast<float>(kVbRate), targets, p));
    tovu::bench::count_realtime(state, kVbSeconds);
}

void vb_tune_scale(benchmark::State& state) {
    const auto x = vb_phrase();
    const vocal::ScaleMask major = vocal::vocal_scale_mask(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(vocal::tune_audio_to_scale(x, static_cast<float>(kVbRate), major, 1.0, 40.0, 0.3, 0.7));
    tovu::bench::count_realtime(state, kVbSeconds);
}

void vb_edit_render(benchmark::State& state) {
    const auto x = vb_phrase();
    // Analysis and note splitting are done once, outside the loop, so the figure covers the render
    // alone.
    const vocal::VocalAnalysis an = vocal::analyse_vocal(x, static_cast<float>(kVbRate));
    auto blobs = vocal::blobs_from_vocal_notes(vocal::pitch_curve_to_notes(an.curve), an);
    // The comma joins both assignments into the loop body, so every blob carries an edit.
    for (auto& b : blobs) b.shift = 2.0, b.drift = 1.0;
    vocal::VocalRenderParams prm;
    prm.vibrato_cents = 20.0;
    for (auto _ : state)
        benchmark::DoNotOptimize(vocal::render_vocal_edit(x, static_cast<float>(kVbRate), an.curve, blobs, prm));
    tovu::bench::count_realtime(state, kVbSeconds);
}

}  // namespace

BENCHMARK(vb_track)->Unit(benchmark::kMillisecond);
BENCHMARK(vb_profile)->Unit(benchmark::kMillisecond);
BENCHMARK(vb_tune_notes)->Unit(benchmark::kMillisecond);
BENCHMARK(vb_tune_scale)->Unit(benchmark::kMillisecond);
BENCHMARK(vb_edit_render)->Unit(benchmark::kMillisecond);
