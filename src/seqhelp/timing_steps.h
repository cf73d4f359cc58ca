// Positions in beats from notes and index ranges: laid-out repeat spans,
// even grids, the rhythm hits of the chord part writer, quantised onsets and
// tick positions. One output per input, in order; an empty or reversed
// index range gives nothing. Notes are any records with `start` and a
// length (`length` or `len`).
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "music/theory_types.h"
#include "platform/number_cast.h"
#include "seqhelp/note_patterns.h"
#include "seqhelp/phrase_note_steps.h"

namespace tovu::seqhelp {

struct RepeatSpan {
    double position = 0;
    double unit = 0;
    std::uint64_t count = 0;
    bool operator==(const RepeatSpan&) const = default;
};
// Each span placed at the running position, which then moves on by count x
// unit; the caller's position ends after the last span.
std::vector<RepeatSpan> laid_out_spans(std::span<const RepeatSpan> spans, double& position);

// (0.5 i, 0.5) and (0.25 i, 0.25): the step grids.
inline std::vector<std::pair<double, double>> half_beat_grid_spans(std::int32_t first, std::int32_t end) {
    return eighth_grid(first, end);
}
inline std::vector<std::pair<double, double>> quarter_beat_grid_spans(std::int32_t first, std::int32_t end) {
    return sixteenth_grid(first, end);
}

// One chord hit, relative to the chord's start.
struct RhythmHit {
    double start = 0;
    double length = 0;
    float level = 0;
    bool operator==(const RhythmHit&) const = default;
};
// "stabs": (i + 0.5, 0.4, 0.8); "pump": (i, 0.85, 0.85 on even i, 0.7 on odd).
std::vector<RhythmHit> stab_rhythm_hits(std::uint64_t first, std::uint64_t end);
std::vector<RhythmHit> pump_rhythm_hits(std::uint64_t first, std::uint64_t end);

// round(start x 8) / 8, halves away from zero.
std::vector<double> eighth_beat_starts(std::span<const music::TheoryNote> notes);

// (c - round(c), b - a) of each (a, b, c, d).
std::vector<std::pair<double, double>> grid_deviation_and_duration(std::span<const std::array<double, 4>> values);

struct WeightedSpan {
    double a = 0;
    double b = 0;
    float weight = 0;
};
// (a, w x (min(b - a, 1) + 0.5)); a not-a-number length counts 1.
std::vector<std::pair<double, double>> length_weighted_levels(std::span<const WeightedSpan> spans);

// A start in ticks of 48 to the beat, rounded and saturated (NaN gives 0).
inline std::int64_t note_tick_48(double start) { return platform::round_i64(start * 48.0); }

template <class N>
std::vector<std::int64_t> note_ticks_48(std::span<const N> notes) {
    std::vector<std::int64_t> out;
    out.reserve(notes.size());
    for (const N& n : notes) out.push_back(note_tick_48(n.start));
    return out;
}
template <class N>
std::vector<std::pair<double, double>> note_start_length_pairs(std::span<const N> notes) {
    std::vector<std::pair<double, double>> out;
    out.reserve(notes.size());
    for (const N& n : notes) out.emplace_back(n.start, note_length_of(n));
    return out;
}
template <class N>
std::vector<double> note_starts(std::span<const N> notes) {
    std::vector<double> out;
    out.reserve(notes.size());
    for (const N& n : notes) out.push_back(n.start);
    return out;
}
template <class N>
std::vector<double> note_lengths(std::span<const N> notes) {
    std::vector<double> out;
    out.reserve(notes.size());
    for (const N& n : notes) out.push_back(note_length_of(n));
    return out;
}

}  // namespace tovu::seqhelp
