/*
 * Stateless builders that each turn an index range or a span of records into a fresh vector; only
 * laid_out_spans also writes back to its caller, through the running position.
 */
#include "seqhelp/timing_steps.h"

namespace tovu::seqhelp {

std::vector<RepeatSpan> laid_out_spans(std::span<const RepeatSpan> spans, double& position) {
    std::vector<RepeatSpan> out;
    out.reserve(spans.size());
    for (const RepeatSpan& s : spans) {
        // The position stored in the input is ignored: starting at 4, spans of 3 x 0.5 and 1 x 2
        // land at 4 and 5.5 and leave the caller's position at 7.5.
        out.push_back({position, s.unit, s.count});
        position += static_cast<double>(s.count) * s.unit;
    }
    return out;
}

std::vector<RhythmHit> stab_rhythm_hits(std::uint64_t first, std::uint64_t end) {
    std::vector<RhythmHit> out;
    for (std::uint64_t i = first; i < end; ++i) out.push_back({static_cast<double>(i) + 0.5, 0.4, 0.8f});
    return out;
}

std::vector<RhythmHit> pump_rhythm_hits(std::uint64_t first, std::uint64_t end) {
    std::vector<RhythmHit> out;
    for (std::uint64_t i = first; i < end; ++i)
        out.push_back({static_cast<double>(i), 0.85, i % 2 == 0 ? 0.85f : 0.7f});
    return out;
}

std::vector<double> eighth_beat_starts(std::span<const music::TheoryNote> notes) {
    std::vector<double> out;
    out.reserve(notes.size());
    // 1.3 becomes 10.4, rounds to 10 and gives 1.25.
    for (const music::TheoryNote& n : notes) out.push_back(std::round(n.start * 8.0) * 0.125);
    return out;
}

std::vector<std::pair<double, double>> grid_deviation_and_duration(std::span<const std::array<double, 4>> values) {
    std::vector<std::pair<double, double>> out;
    out.reserve(values.size());
    // A value of 60.5 rounds to 61, so it deviates by -0.5, not 0.5.
    for (const auto& v : values) out.emplace_back(v[2] - std::round(v[2]), v[1] - v[0]);
    return out;
}

std::vector<std::pair<double, double>> length_weighted_levels(std::span<const WeightedSpan> spans) {
    std::vector<std::pair<double, double>> out;
    out.reserve(spans.size());
    for (const WeightedSpan& s : spans) {
        const double m = std::fmin(s.b - s.a, 1.0);  // fmin gives 1 for a NaN difference
        // Only the upper end of m is held: a length of 0.25 weighs 0.75, while a length of -0.5
        // weighs 0.
        out.emplace_back(s.a, static_cast<double>(s.weight) * (m + 0.5));
    }
    return out;
}

}  // namespace tovu::seqhelp
