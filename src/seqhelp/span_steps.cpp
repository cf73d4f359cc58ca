/*
 * Holds the non-template tests and searches over beat pairs and single-precision values. A pair
 * means start and end in some functions and start and length in others, so callers must match the
 * one they call; searches return a copy of the first match, or nothing.
 */
#include "seqhelp/span_steps.h"

#include <algorithm>

namespace tovu::seqhelp {

std::vector<BeatPair> bar_spans_clipped(std::span<const std::uint64_t> bars, double total) {
    std::vector<BeatPair> out;
    out.reserve(bars.size());
    for (const std::uint64_t bar : bars) {
        const double start = 4.0 * static_cast<double>(bar);
        // Bar 3 with total 14 gives (12, 14); with total 10 it gives (12, 10).
        const double end = std::isnan(total) ? start + 4.0 : std::min(start + 4.0, total);
        out.emplace_back(start, end);
    }
    return out;
}

bool overlaps_window(BeatPair start_length, double window_start, double window_end) {
    // Both comparisons are strict, so a record that ends exactly at the window start does not
    // overlap.
    return start_length.first + start_length.second > window_start && start_length.first < window_end;
}

bool within_tolerance(double value, double centre, double tolerance) { return std::fabs(value - centre) <= tolerance; }

bool both_spans_forward(BeatPair a, BeatPair b) { return a.second > a.first && b.second > b.first; }

// The tolerance widens the range, and NaN does not count as outside.
bool outside_range_f32(float value, float low, float high) { return value < low - 1e-5f || value > high + 1e-5f; }

// Here the tolerance narrows the range, so a value on either edge fails.
bool strictly_inside_f32(float value, float low, float high) { return low + 1e-6f < value && value < high - 1e-6f; }

bool both_finite_f32(std::pair<float, float> pair) { return std::isfinite(pair.first) && std::isfinite(pair.second); }

std::optional<std::uint64_t> first_free_bar(std::span<const std::uint64_t> bars, std::span<const BeatPair> spans) {
    for (const std::uint64_t bar : bars) {
        const double start = 4.0 * static_cast<double>(bar);
        bool covered = false;
        // Touching is not covering: bar 1 (beats 4 to 8) stays free beside a span 0 to 4, but not
        // with 7 to 9.
        for (const auto& [s, e] : spans)
            if (start < e - 1e-6 && start + 4.0 > s + 1e-6) {
                covered = true;
                break;
            }
        if (!covered) return bar;
    }
    return std::nullopt;
}

std::optional<BeatPair> first_nonnegative_finite_pair(std::span<const BeatPair> pairs) {
    for (const BeatPair& p : pairs)
        if (std::isfinite(p.first) && p.first >= 0.0 && std::isfinite(p.second)) return p;
    return std::nullopt;
}

std::optional<BeatPair> first_pair_with_positive_second(std::span<const BeatPair> pairs) {
    for (const BeatPair& p : pairs)
        if (std::isfinite(p.first) && std::isfinite(p.second) && p.second > 0.0) return p;
    return std::nullopt;
}

}  // namespace tovu::seqhelp
