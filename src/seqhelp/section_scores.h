// Lists of measurements turned into scores and positions: densities over
// section spans, fractions of a reference, scaled counters, section energy
// scores, index ramps and proportional indices. One output per input, in
// order; none of them filters or fails.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

namespace tovu::seqhelp {

// Lower bound first, then upper; NaN passes both unchanged.
inline double clamp_lo_hi(double x, double lo, double hi) {
    if (x < lo) x = lo;
    if (x > hi) x = hi;
    return x;
}

// v / max(end - start, 1) for the value and marker at the same position (the
// shorter list decides the count); a span that is not a number counts as 1.
// Any record with `start` and `end` in beats serves as a marker.
template <class Marker>
std::vector<double> span_length_densities(std::span<const double> values, std::span<const Marker> markers) {
    std::vector<double> out;
    const std::size_t n = std::min(values.size(), markers.size());
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        double span = markers[i].end - markers[i].start;
        if (std::isnan(span) || span < 1.0) span = 1.0;
        out.push_back(values[i] / span);
    }
    return out;
}

// clamp(v / r, 0, 1) for each measured value.
std::vector<double> measurement_fractions(std::span<const double> values, double r);

// (n * s + r) / d for each counter n.
std::vector<double> scaled_counter_positions(std::span<const std::uint64_t> counters, double s, double r, double d);

struct SectionFeatures {
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    std::uint64_t c = 0;
    std::uint64_t flag = 0;  // non-zero means set
};

// 0.35 a/A + 0.25 b/B + 0.25 c/C + 0.15 when flagged; A, B and C are the
// largest counts over all sections, each at least 1 (the caller's part).
std::vector<double> section_energy_scores(std::span<const SectionFeatures> sections, double A, double B, double C);

// x + ((k + i) * s) / d in f32 for the element at position i.
std::vector<float> index_ramped_values(std::span<const float> values, std::uint64_t k, float s, float d);

// i * p / q in f64 for i in [first, end), clamped to the unsigned 32-bit
// range (negative and NaN 0) and truncated.
std::vector<std::uint32_t> proportional_indices(std::uint64_t first, std::uint64_t end, std::uint64_t p,
                                                std::uint64_t q);

}  // namespace tovu::seqhelp
