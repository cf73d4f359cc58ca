// Measurements that reduce audio, notes or text to one number or pair per
// item: chop scores, chunk peaks, bar coverage, section and gap densities,
// a 5 ms series read at other rates, lyric-line moods and story-arc points.
// The steps that need another area's rule (the mood of a text, the arc's
// curve) take it as a callable.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace tovu::seqhelp {

// The usefulness of one chop of mono audio at `rate` in 0..1: a pitch hint
// in -1..1 maps to 0.5 + 0.5 hint, else noisy chops (zero-crossing rate
// above 0.12) score 0.05 and tonal ones 0.3; chops under 0.06 s are halved,
// from 0.15 s on they gain 0.1, and chops quieter than 0.35 of the median
// level are scaled by 0.4. Chops of 8 samples or fewer score 0. Any record
// with start_frame, end_frame and loudness serves as a chop.
template <class Chop>
float chop_score(std::span<const float> mono, std::uint32_t rate, const Chop& chop, std::optional<float> hint,
                 float median_level) {
    const std::size_t start = chop.start_frame;
    const std::size_t end = std::min<std::size_t>(mono.size(), chop.end_frame);
    if (start + 8 >= end) return 0.0f;
    const std::size_t n = end - start;
    double base = 0;
    if (hint) {
        base = 0.5 + 0.5 * *hint;
    } else {
        std::size_t changes = 0;
        for (std::size_t j = start + 1; j < end; ++j)
            if ((mono[j] >= 0) != (mono[j - 1] >= 0)) ++changes;
        base = static_cast<double>(changes) / static_cast<double>(n) > 0.12 ? 0.05 : 0.3;
    }
    const double seconds = static_cast<double>(n) / std::max<std::uint32_t>(rate, 1);
    if (seconds < 0.06) base *= 0.5;
    else if (seconds >= 0.15) base += 0.1;
    if (median_level > 0 && chop.loudness < 0.35f * median_level) base *= 0.4;
    return static_cast<float>(std::clamp(base, 0.0, 1.0));
}

// The largest absolute sample of chunks first .. end - 1, chunk d covering
// offset + d n up to the audio's end; 0 for an empty chunk or one past the
// audio. NaN samples are skipped.
std::vector<float> chunk_peaks(std::span<const float> mono, std::uint64_t offset, std::uint64_t chunk,
                               std::uint64_t first, std::uint64_t end);

// For bars first .. end - 1, the notes' overlap with beats 4i .. 4i + 4,
// times 0.25 (above 1 where notes overlap each other); -0.0 with no notes.
// Notes are records with start and len in beats.
template <class Note>
std::vector<double> bar_note_coverage(std::span<const Note> notes, std::uint64_t first, std::uint64_t end) {
    std::vector<double> out;
    for (std::uint64_t i = first; i < end; ++i) {
        const double lo = 4.0 * static_cast<double>(i), hi = lo + 4.0;
        double sum = -0.0;
        for (const Note& n : notes) sum += std::max(0.0, std::min(hi, n.start + n.len) - std::max(lo, n.start));
        out.push_back(sum * 0.25);
    }
    return out;
}

// Each value over its section's length in beats, a section shorter than one
// beat (or of no defined length) counting as one beat; the walk stops at the
// shorter list.
template <class Span>
std::vector<double> density_per_section(std::span<const Span> sections, std::span<const double> values) {
    std::vector<double> out;
    for (std::size_t i = 0; i < sections.size() && i < values.size(); ++i) {
        double length = sections[i].end - sections[i].start;
        if (std::isnan(length) || length < 1.0) length = 1.0;
        out.push_back(values[i] / length);
    }
    return out;
}

// The third number of record i over max(point[i + 1] - point[i], 1), for
// the records that have both points.
std::vector<double> density_per_point_gap(std::span<const double> thirds, std::span<const double> points);

// A series sampled every 5 ms, read at i * 0.005 + t0 seconds for outputs
// first .. end - 1: 0 before the start (index clamped to 0) and past the end.
std::vector<double> series_at_5ms(std::span<const double> series, double t0, std::uint64_t first, std::uint64_t end);

// (valence, energy) of each of the first n lines; lines past the list read
// as empty texts.
template <class MoodOf>
std::vector<std::pair<float, float>> line_moods(std::span<const std::string> lines, std::size_t n, MoodOf mood_of) {
    std::vector<std::pair<float, float>> out;
    out.reserve(n);
    static const std::string empty;
    for (std::size_t i = 0; i < n; ++i) out.push_back(mood_of(i < lines.size() ? lines[i] : empty));
    return out;
}

// (energy, valence) of each of n sections along an arc: `curve(p)` gives
// (energy, valence) at p = i / (n - 1) (0.5 with fewer than two sections);
// the energy is clamped to 0.05..1, the valence moved by `valence_offset`
// and clamped to -1..1.
template <class Curve>
std::vector<std::pair<double, double>> arc_points(std::size_t n, double valence_offset, Curve curve) {
    std::vector<std::pair<double, double>> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double p = n < 2 ? 0.5 : static_cast<double>(i) / static_cast<double>(n - 1);
        const auto [energy, valence] = curve(p);
        out.emplace_back(std::clamp(energy, 0.05, 1.0), std::clamp(valence + valence_offset, -1.0, 1.0));
    }
    return out;
}

}  // namespace tovu::seqhelp
