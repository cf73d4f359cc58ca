// The sample players and the time stretch as real-time factors ("realtime"
// counter: seconds of 48 kHz stereo audio per second of processing), the
// players in the engine's 64-frame blocks with 16 voices sounding.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "daw/sampler/sampler.h"
#include "daw/sampler/soundfont_player.h"
#include "daw/sampler/time_stretch.h"

namespace {

using namespace tovu::daw;

constexpr float kRate = 48000.0f;
constexpr std::size_t kBlockFrames = 64;
constexpr std::size_t kSeconds = 20;

void count_realtime(benchmark::State& state, double seconds) {
    state.counters["realtime"] =
        benchmark::Counter(seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

template <class Inst>
void play_16(benchmark::State& state, Inst& inst) {
    std::vector<float> block(2 * kBlockFrames);
    for (auto _ : state) {
        state.PauseTiming();
        inst.all_notes_off();
        for (int k = 0; k < 16; ++k) inst.note_on(static_cast<std::uint8_t>(40 + 2 * k), 0.8f);
        state.ResumeTiming();
        for (std::size_t b = 0; b < kSeconds * static_cast<std::size_t>(kRate) / kBlockFrames; ++b) {
            std::memset(block.data(), 0, block.size() * sizeof(float));
            inst.render(block);
            benchmark::DoNotOptimize(block.data());
        }
    }
    count_realtime(state, kSeconds);
}

SamplePtr bench_tone(std::size_t frames) {
    auto s = std::make_shared<DecodedSample>();
    s->rate = 44100;
    s->values.resize(2 * frames);
    for (std::size_t i = 0; i < frames; ++i)
        s->values[2 * i] = s->values[2 * i + 1] = static_cast<float>(std::sin(2 * M_PI * 220 * double(i) / 44100));
    return s;
}

// 16 held voices of one looping zone: the patch filter off (0) and on (1),
// and (2) the zone's insert chain with every stage engaged.
void BM_Sampler16Voices(benchmark::State& state) {
    Sampler s(kRate);
    Zone z;
    z.root = 57;
    z.loop_mode = 1;
    z.loop_start = 44100;
    z.loop_end = 44100 + 200 * 100;
    if (state.range(0) == 2) {
        InsertParams& fx = z.fx;
        fx.filter = 0.3f;
        fx.drive = fx.crush = fx.rate = fx.squash = fx.echo = fx.verb = 0.3f;
        fx.punch = fx.widen = 0.7f;
    }
    s.add_zone(z, bench_tone(88200));
    if (state.range(0) == 1) s.set_param("cutoff", 0.6f);
    play_16(state, s);
}
BENCHMARK(BM_Sampler16Voices)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// 16 held voices of the General MIDI piano of the Debian bank (skipped
// without it).
void BM_SoundFont16Voices(benchmark::State& state) {
    const char* path = std::getenv("TOVU_BENCH_SF2");
    auto made = SoundFontPlayer::create(kRate, path ? path : "/usr/share/sounds/sf2/FluidR3_GM.sf2");
    auto* player = std::get_if<std::unique_ptr<SoundFontPlayer>>(&made);
    if (!player) {
        state.SkipWithError("no SoundFont bank");
        return;
    }
    (*player)->sf_select(0, static_cast<std::uint16_t>(state.range(0)), false);
    play_16(state, **player);
}
BENCHMARK(BM_SoundFont16Voices)->Arg(0)->Arg(48)->Unit(benchmark::kMillisecond);

// Ten seconds of stereo stretched by 1.25 and pitch-shifted by 3 semitones.
void BM_TimeStretch(benchmark::State& state) {
    const SamplePtr tone = bench_tone(441000);
    for (auto _ : state) {
        auto out = state.range(0) ? pitch_shift_semitones(tone->values, 3) : time_stretch(tone->values, 1.25);
        benchmark::DoNotOptimize(out.data());
    }
    count_realtime(state, 10.0);
}
BENCHMARK(BM_TimeStretch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
