// Per-segment and per-bar measures of song analysis and the arrangement
// fix-up: levels against the peak, segment starts in seconds, the extremes
// of a list, and each bar's energy score. Segments carry start, frames,
// label, level and measures (second, third, fourth); bars are the fix-up's
// bar statistics.
#pragma once

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "music/arrange_fix.h"
#include "seqhelp/section_scores.h"

namespace tovu::seqhelp {

// level / peak held to 0..1; a level that is not a number stays one.
template <class Segments>
void segment_levels_normalised(const Segments& segments, const double& peak, std::vector<double>& out) {
    std::vector<double> levels;
    for (const auto& s : segments) levels.push_back(s.level);
    const std::vector<double> shares = measurement_fractions(levels, peak);
    out.insert(out.end(), shares.begin(), shares.end());
}

// (start x step + offset) / rate, in seconds.
template <class Segments>
void segment_start_times(const Segments& segments, const double& step, const double& offset, const double& rate,
                         std::vector<double>& out) {
    std::vector<std::uint64_t> starts;
    for (const auto& s : segments) starts.push_back(s.start);
    const std::vector<double> times = scaled_counter_positions(starts, step, offset, rate);
    out.insert(out.end(), times.begin(), times.end());
}

template <class Segments>
std::uint64_t segment_highest_label(const Segments& segments, std::uint64_t start) {
    for (const auto& s : segments)
        if (s.label > start) start = s.label;
    return start;
}

// Values that are not numbers are passed over; a starting value that is not
// a number gives way to the first that is.
template <class Segments>
double segment_lowest_third_measure(const Segments& segments, double start) {
    for (const auto& s : segments) {
        const double v = s.third;
        if (std::isnan(v)) continue;
        if (std::isnan(start) || v < start) start = v;
    }
    return start;
}

std::uint64_t bar_most_active_tracks(std::span<const music::BarFeatures> bars, std::uint64_t start);
std::uint64_t bar_most_notes(std::span<const music::BarFeatures> bars, std::uint64_t start);
std::uint64_t bar_most_drum_hits(std::span<const music::BarFeatures> bars, std::uint64_t start);
// The fix-up's score of each bar against the maxima (each at least 1).
void bar_energy_scores(std::span<const music::BarFeatures> bars, const double& tracks, const double& notes,
                       const double& drums, std::vector<double>& out);

}  // namespace tovu::seqhelp
