/*
 * Reads interleaved stereo in stages, each needing the one before: width and loudness of the whole
 * signal, frames and onset curves, a bar grid at the given tempo, per-bar measures with sections,
 * then labels and feel texts. A stage that gives nothing ends the run, and whatever was measured
 * so far is returned. The report is built apart and moved into the result last, so an early return
 * leaves it at its default. The reference entry point runs the same analysis and may write the
 * sections back into the caller's reading.
 */
#include "songan/song_analysis.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "daw/analysis/mix_measure.h"
#include "songan/audio_bars.h"
#include "songan/audio_feel.h"
#include "songan/audio_frames.h"
#include "songan/report_fill.h"
#include "songan/section_labels.h"

namespace tovu::songan {

namespace {

constexpr double kSongAnalysisMaxSeconds = 240.0;

// Casting a negative, NaN or too large double to an integer is undefined, so those are caught
// first. NaN fails v > 0 and reads as 0.
std::size_t song_analysis_saturating_count(double v) {
    if (!(v > 0)) return 0;
    if (v >= 1.8e19) return static_cast<std::size_t>(-1);
    return static_cast<std::size_t>(v);
}

}  // namespace

music::SongAnalysis analyse_song(std::span<const float> stereo, std::uint32_t sample_rate, double tempo,
                                 std::optional<music::MusicKey> key) {
    music::SongAnalysis out;
    out.bpm = tempo;
    const double rate = static_cast<double>(sample_rate);
    // Counts floats, two per stereo frame: at 44,100 Hz the cap is 2 * 240 * 44,100 = 21,168,000.
    const std::size_t n = std::min(stereo.size(), 2 * song_analysis_saturating_count(kSongAnalysisMaxSeconds * rate));
    // The negated comparison also turns away a NaN tempo. 8 * rate floats are four seconds of
    // stereo.
    if (!(tempo >= 30) || sample_rate == 0 || static_cast<double>(n) < 8 * rate) return out;
    const std::span<const float> used = stereo.first(n);

    std::vector<float> mono(n / 2);
    double mid = 0, side = 0;
    for (std::size_t f = 0; f < mono.size(); ++f) {
        const double l = used[2 * f], r = used[2 * f + 1];
        mono[f] = static_cast<float>((l + r) * 0.5);
        mid += (l + r) * (l + r);
        side += (l - r) * (l - r);
    }
    // Share of the side signal in the total: equal channels give 0, one silent channel 0.5,
    // opposite channels 1. The floor makes silence 0 instead of 0/0.
    out.stereo_width = mono.empty() ? 0.0 : side / std::max(mid + side, 1e-12);
    out.width_amount = std::clamp(1.6 * out.stereo_width + 0.3, 0.2, 0.9);
    out.loudness = daw::analysis_loudness(used, static_cast<float>(sample_rate));

    const std::optional<AudioFrames> frames = analyse_audio_frames(mono, sample_rate);
    if (!frames) return out;
    const OnsetCurves curves = onset_curves(*frames);
    const std::optional<AudioBarGrid> grid = find_bar_grid(curves, tempo, frames->frame_rate, frames->count);
    if (!grid) return out;
    // Stored before the bar count test, so a song too short for sections still returns its
    // downbeats.
    out.downbeat_seconds = grid->downbeat_seconds;
    if (grid->bar_count < 8) return out;

    const AudioBars bars = measure_audio_bars(*frames, curves, *grid);
    const std::vector<std::string> labels = label_sections(bars.sections);

    music::SongReport report;
    report.bar_energy = bars.intensity;
    report.bar_tension.assign(bars.intensity.size(), 0.0);
    report.bars = bars.intensity.size();
    // With no key present, mode 1 and tonic 9 are used, since the feel setup takes a mode and a
    // tonic in any case.
    const music::MusicKey judged = key && key->present() ? *key : music::MusicKey{1, 9};
    AudioFeelSetup setup;
    setup.bar_chroma = &bars.chroma;
    setup.mode = judged.mode;
    setup.tonic = judged.tonic;
    setup.bar_centroid = &bars.centroid;
    double centroid_sum = 0;
    for (double c : bars.centroid) centroid_sum += c;
    setup.song_centroid = bars.centroid.empty() ? 0.0 : centroid_sum / static_cast<double>(bars.centroid.size());
    double largest = 1e-9;
    for (const music::SectionStats& s : bars.sections)
        if (s.energy > largest) largest = s.energy;
    setup.largest_energy = largest;
    fill_song_report(report, bars.sections, labels,
                     [&setup](const music::SectionStats& s) { return section_feel_of_audio(setup, s); });

    // Bar length and first downbeat are in frames, hence the division: bar 8 with 200 frames a
    // bar, a downbeat at 50 and 100 frames a second starts at 1650 / 100 = 16.5 seconds.
    for (const music::SectionStats& s : bars.sections)
        out.section_start_seconds.push_back(
            (static_cast<double>(s.start_bar) * grid->bar_length + grid->first_downbeat) / frames->frame_rate);
    out.brightness = setup.song_centroid;
    // Centred on 0.16: a brightness of 0.26 gives 0.5, and 0.36 or more gives 1.
    out.brightness_tilt = std::clamp((out.brightness - 0.16) * 5, -1.0, 1.0);
    out.swing = swing_of_flux(curves.flux, grid->beat_period, grid->first_downbeat);
    report.swing = out.swing;
    out.section_vocal = section_vocal_presence(mono, sample_rate, bars.sections, grid->bar_length,
                                               frames->frame_rate, grid->downbeat_seconds);
    const bool peak = std::any_of(labels.begin(), labels.end(),
                                  [](const std::string& l) { return l == "drop" || l == "chorus"; });
    // Below 95 bpm, or with no drop or chorus, both sound words stay as they were by default.
    if (tempo >= 95 && peak) {
        SoundWords words = sound_words_of_sections(*frames, bars.sections, labels, grid->bar_length,
                                                   grid->first_downbeat);
        out.bass_sound = std::move(words.bass);
        out.lead_sound = std::move(words.lead);
    }
    out.report = std::move(report);
    return out;
}

music::SongAnalysis analyse_reference_song(music::ReferenceAnalysis& reading, std::span<const float> stereo,
                                           std::uint32_t sample_rate) {
    std::optional<music::MusicKey> key;
    // A mode of 2 or more counts as no key, so analyse_song falls back to its own.
    if (reading.mode < 2) key = music::MusicKey{reading.mode, reading.tonic};
    music::SongAnalysis analysis = analyse_song(stereo, sample_rate, reading.tempo, key);
    if (analysis.report.sections.size() >= 2) reading.sections = analysis.report.sections;
    return analysis;
}

}  // namespace tovu::songan
