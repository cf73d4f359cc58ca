/*
 * Maps each measurement, counter or index to one number by plain arithmetic, with no state kept
 * between calls and the scales and divisors used as the caller gives them.
 */
#include "seqhelp/section_scores.h"

#include "music/arrange_fix.h"
#include "platform/number_cast.h"

namespace tovu::seqhelp {

std::vector<double> measurement_fractions(std::span<const double> values, double r) {
    std::vector<double> out;
    out.reserve(values.size());
    for (const double v : values) out.push_back(clamp_lo_hi(v / r, 0.0, 1.0));
    return out;
}

std::vector<double> scaled_counter_positions(std::span<const std::uint64_t> counters, double s, double r, double d) {
    std::vector<double> out;
    out.reserve(counters.size());
    for (const std::uint64_t n : counters) out.push_back((static_cast<double>(n) * s + r) / d);
    return out;
}

std::vector<double> section_energy_scores(std::span<const SectionFeatures> sections, double A, double B, double C) {
    std::vector<double> out;
    out.reserve(sections.size());
    // The scorer's fifth field is fixed at false, as SectionFeatures has no counterpart for it.
    for (const SectionFeatures& f : sections)
        out.push_back(music::bar_energy_score({f.a, f.b, f.c, f.flag, false}, A, B, C));
    return out;
}

std::vector<float> index_ramped_values(std::span<const float> values, std::uint64_t k, float s, float d) {
    std::vector<float> out;
    out.reserve(values.size());
    // The index is summed as an integer before it becomes a float, so a list handled in pieces
    // keeps one ramp if `k` is each piece's first position.
    for (std::size_t i = 0; i < values.size(); ++i)
        out.push_back(values[i] + (static_cast<float>(k + i) * s) / d);
    return out;
}

std::vector<std::uint32_t> proportional_indices(std::uint64_t first, std::uint64_t end, std::uint64_t p,
                                                std::uint64_t q) {
    std::vector<std::uint32_t> out;
    // The subtraction is unsigned and would wrap for a reversed range, which instead yields an
    // empty list.
    if (first < end) out.reserve(static_cast<std::size_t>(end - first));
    // With p = 3 and q = 4, indices 0 to 3 give 0, 0, 1, 2.
    const double pf = static_cast<double>(p), qf = static_cast<double>(q);
    for (std::uint64_t i = first; i < end; ++i)
        out.push_back(platform::saturate_u32(static_cast<double>(i) * pf / qf));
    return out;
}

}  // namespace tovu::seqhelp
