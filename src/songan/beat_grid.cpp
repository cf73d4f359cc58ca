/*
 * Turns a sung recording into notes and hands them on to be laid on a beat grid. The pitch tracker
 * proposes notes from a mono mix, and onsets found in the stereo signal split them where the voice
 * re-articulates. The pieces then get a pitch, a snapped start, a velocity and a common tuning
 * correction, in that order, since loudness is measured from the snapped start. Times are in
 * seconds throughout, and pitches are fractional MIDI keys.
 */
#include "songan/beat_grid.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstddef>

#include "daw/analysis/audio_onsets.h"
#include "daw/analysis/frame_rms.h"
#include "daw/vocal/pitch_track.h"
#include "daw/vocal/vocal_notes.h"
#include "seqhelp/measurement_gates.h"
#include "songan/transcription.h"

namespace tovu::songan {

namespace {

// A time in seconds as an index on a grid of `step` seconds; negatives and
// NaN read as 0, huge values saturate.
std::size_t whole_index(double x) {
    if (!(x > 0)) return 0;
    // Converting a double too large for the integer type is undefined, so the limit comes before
    // the cast.
    if (x >= 1e15) return static_cast<std::size_t>(1e15);
    return static_cast<std::size_t>(x);
}

std::size_t grid_index(double t, double step) { return whole_index(std::floor(t / step)); }

// A time in seconds as a sample index: the time times the rate, not over the
// sample period, which can land one sample early.
std::size_t sample_index(double t, double rate) { return whole_index(std::floor(t * rate)); }

// The frequency must be above 0; 440 Hz gives 69 and 220 Hz gives 57.
double midi_of(double hz) { return 12.0 * std::log2(hz / 440.0) + 69.0; }

}  // namespace

SungTranscription transcribe_sung_notes(std::span<const float> stereo, std::uint32_t sample_rate) {
    SungTranscription out;
    if (sample_rate == 0) return out;
    const std::vector<float> mono = daw::vocal::downmix_to_mono(stereo);
    if (mono.empty()) return out;
    const daw::vocal::PitchCurve curve = daw::vocal::track_vocal_pitch(mono, static_cast<float>(sample_rate));
    const std::vector<daw::vocal::VocalNote> candidates = daw::vocal::pitch_curve_to_notes(curve);
    std::vector<double> onsets;
    for (const auto& o : daw::find_audio_onsets(stereo, sample_rate))
        onsets.push_back(static_cast<double>(o.frame) / sample_rate);

    // A 5 ms step, 220 samples at 44100 Hz, held to at least 1 for very low rates; each window
    // spans two steps.
    const std::size_t hop = std::max<std::size_t>(1, static_cast<std::size_t>(std::floor(sample_rate * 0.005)));
    const std::vector<float> env = daw::frame_rms(mono, hop, 2 * hop);
    // The fallback keeps the later division by the frame period from dividing by zero.
    const double h = curve.frame_period > 0 ? curve.frame_period : 0.005;

    std::vector<music::SungNote> notes;
    for (const auto& c : candidates) {
        const double s = c.start, e = c.end;
        const float median = seqhelp::quiet_gap_reference(env, s, e);
        std::vector<double> splits;
        for (double t : onsets)
            if (seqhelp::is_quiet_gap(t, env, s, e, median)) splits.push_back(t);
        std::vector<double> bounds{s};
        // The first split is taken however close it is to the start; later ones need 80 ms from
        // the last bound. For a note from 1.00 with splits at 1.03, 1.20 and 1.25, the bounds are
        // 1.00, 1.03, 1.20 and the end, and the 30 ms piece is then dropped.
        for (double t : splits)
            if (bounds.size() == 1 || t - bounds.back() >= 0.08) bounds.push_back(t);
        bounds.push_back(e);
        for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
            const double b0 = bounds[k], b1 = bounds[k + 1];
            if (b1 - b0 < 0.06) continue;
            const std::size_t lo = grid_index(b0, h);
            const std::size_t hi = std::min(curve.hz.size(), grid_index(b1, h));
            // Leaves out a fifth at each end, where the pitch slides in and out: 40 frames lose 8
            // on each side.
            const std::size_t trim = hi > lo ? (hi - lo) / 5 : 0;
            std::vector<double> pitches;
            for (std::size_t f = lo + trim; f + trim < hi; ++f)
                if (curve.hz[f] > 0) pitches.push_back(midi_of(curve.hz[f]));
            double pitch = c.pitch;
            // Fewer than three pitched frames are too few for a median, so the candidate's own
            // pitch stands.
            if (pitches.size() >= 3) {
                std::sort(pitches.begin(), pitches.end(),
                          [](double a, double b) { return std::strong_order(a, b) < 0; });
                pitch = pitches[pitches.size() / 2];
            }
            notes.push_back({b0, b1, pitch, 0.8f});
        }
    }
    for (auto& note : notes) {
        double best = note.start;
        bool found = false;
        for (double t : onsets)
            if (t >= note.start - 0.09 && t <= note.start + 0.02 && (!found || t > best)) {
                best = t;
                found = true;
            }
        note.start = best;
    }
    std::vector<double> loud(notes.size(), 0.0);
    double top = 1e-9;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const std::size_t a = sample_index(notes[i].start, sample_rate);
        const std::size_t b = std::min(mono.size(), sample_index(notes[i].end, sample_rate));
        if (b > a) {
            double sum = 0;
            for (std::size_t k = a; k < b; ++k) sum += static_cast<double>(mono[k]) * mono[k];
            loud[i] = std::sqrt(sum / static_cast<double>(b - a));
        }
        if (!std::isnan(loud[i])) top = std::max(top, loud[i]);
    }
    // The loudest note gets 0.95, one at half its level 0.70 and a silent one 0.45; the small
    // floor under the top prevents 0 / 0.
    for (std::size_t i = 0; i < notes.size(); ++i) notes[i].velocity = static_cast<float>(loud[i] / top * 0.5 + 0.45);

    std::vector<std::pair<double, double>> deviations;
    double total = 0;
    for (const auto& note : notes) {
        deviations.emplace_back(note.pitch - std::round(note.pitch), note.end - note.start);
        total += note.end - note.start;
    }
    std::stable_sort(deviations.begin(), deviations.end(),
                     [](const auto& a, const auto& b) { return std::strong_order(a.first, b.first) < 0; });
    // Takes the median deviation from the nearest semitone, weighted by duration. Deviations of
    // -0.1 for 1 s, 0.2 for 2 s and 0.3 for 1 s reach half the total at 0.2, so 20 cents. Without
    // notes the offset stays 0.
    double offset = 0, running = 0;
    for (const auto& [d, dur] : deviations) {
        running += dur;
        if (running >= 0.5 * total) {
            offset = d;
            break;
        }
    }
    // One shift for all notes keeps the intervals between them as sung.
    for (auto& note : notes) note.pitch -= offset;
    out.notes = std::move(notes);
    out.tuning_cents = offset * 100;
    return out;
}

std::optional<music::AudioTranscription> estimate_beat_grid(std::span<const float> stereo, std::uint32_t sample_rate,
                                                            double tempo_hint) {
    SungTranscription sung = transcribe_sung_notes(stereo, sample_rate);
    // Two interleaved values make one frame, hence the half.
    const double duration = sample_rate > 0 ? static_cast<double>(stereo.size()) * 0.5 / sample_rate : 0.0;
    return beat_grid_from_notes(sung.notes, sung.tuning_cents, duration, tempo_hint);
}

}  // namespace tovu::songan
