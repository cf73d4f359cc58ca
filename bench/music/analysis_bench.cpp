// The clip analysis of one melody clip against a band of eight pitched
// tracks over a 128-bar song (what the first daw_th_ query of a clip
// costs, under the engine lock), and its two heaviest steps alone.
#include <benchmark/benchmark.h>

#include <vector>

#include "daw/project/model.h"
#include "daw/theory/clip_analysis.h"
#include "music/chord_read.h"
#include "music/key_regions.h"

namespace {

using namespace tovu;

// Builds nine tracks of one clip each: track 0 is the melody and tracks 1 to 8 are the band. Each
// clip has eight notes a bar, so 128 bars make 1024 notes a track and 9216 in all.
daw::Project band_song(int bars) {
    daw::Project p;
    const int roots[4] = {0, 5, 7, 9};
    for (int t = 0; t < 9; ++t) {
        daw::Track track;
        track.instrument_kind = "synth";
        daw::Clip clip;
        clip.len = bars * 4.0;
        for (int b = 0; b < bars; ++b) {
            const int root = roots[b % 4];
            for (int s = 0; s < 8; ++s) {
                daw::Note n;
                n.start = b * 4.0 + s * 0.5;
                // The melody's notes touch, while the band's leave a gap of 0.05 beat before the
                // next step.
                n.len = t == 0 ? 0.5 : 0.45;
                // The melody runs 72, 74, 76, 78, 73, 75, 77, 72 in each bar. A band note wraps
                // within the octave above its track's base: track 1, root 7, step 2 gives 41 + (7
                // + 8) % 12 = 44. The highest possible key is 87, well inside the MIDI range.
                n.key = static_cast<std::uint8_t>(t == 0 ? 72 + (s * 2) % 7 : 36 + t * 5 + (root + s % 3 * 4) % 12);
                n.vel = 0.7f;
                clip.notes.push_back(n);
            }
        }
        track.clips.push_back(std::move(clip));
        p.tracks.push_back(std::move(track));
    }
    return p;
}

void BM_ClipAnalysis128Bars(benchmark::State& st) {
    const daw::Project p = band_song(128);
    for (auto _ : st) benchmark::DoNotOptimize(daw::project_chord_analysis(p, 0, 0));
}
BENCHMARK(BM_ClipAnalysis128Bars)->Unit(benchmark::kMillisecond);

// Reads clips[0] untested, so each track needs a clip, as band_song gives it. The notes come out
// track by track, not in time order.
std::vector<music::TheoryNote> all_notes(const daw::Project& p) {
    std::vector<music::TheoryNote> out;
    for (const daw::Track& t : p.tracks)
        for (const music::TheoryNote& n : daw::clip_theory_notes(t.clips[0])) out.push_back(n);
    return out;
}

void BM_ChordReadingAtTheCap(benchmark::State& st) {
    // 4096 bars of 4 beats are the 16384 beats passed below, with 294,912 notes gathered before
    // timing starts.
    const std::vector<music::TheoryNote> notes = all_notes(band_song(4096));
    for (auto _ : st) benchmark::DoNotOptimize(music::read_chord_spans(notes, 16384, 2, 0));
}
BENCHMARK(BM_ChordReadingAtTheCap)->Unit(benchmark::kMillisecond);

void BM_KeyRegionsAtTheCap(benchmark::State& st) {
    const std::vector<music::TheoryNote> notes = all_notes(band_song(4096));
    for (auto _ : st) benchmark::DoNotOptimize(music::span_harmony_analysis(notes, 16384, 4));
}
BENCHMARK(BM_KeyRegionsAtTheCap)->Unit(benchmark::kMillisecond);

}  // namespace
