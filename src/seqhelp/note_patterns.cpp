/*
 * Computes repeating notes from a small table of rules, and grids of equal steps. Each result
 * follows from the step index alone, with no state between calls, so a range can be produced in
 * separate pieces.
 */
#include "seqhelp/note_patterns.h"

namespace tovu::seqhelp {

namespace {

struct PatternRule {
    double beats_per_step;
    double length;
    float velocity;
    int base;
    int interval;
    int cycle;
};

// In the order of NotePattern.
constexpr PatternRule kRules[] = {
    {2.0, 1.5, 0.9f, 40, 1, 3},  {4.0, 3.5, 0.85f, 28, 3, 2}, {2.0, 1.0, 0.85f, 74, 1, 5},
    {0.5, 0.2, 0.7f, 64, 3, 4},  {0.5, 0.3, 0.9f, 36, 2, 4},  {1.0, 0.5, 0.85f, 72, 1, 5},
    {0.25, 0.15, 0.7f, 60, 4, 4},
};

std::vector<std::pair<double, double>> grid(std::int32_t first, std::int32_t end, double step) {
    std::vector<std::pair<double, double>> out;
    // Widened before subtracting, since the distance between two 32-bit values may not fit in 32
    // bits.
    if (end > first) out.reserve(static_cast<std::size_t>(static_cast<std::int64_t>(end) - first));
    for (std::int64_t a = first; a < end; ++a) out.emplace_back(step * static_cast<double>(a), step);
    return out;
}

}  // namespace

PatternStep pattern_step(NotePattern pattern, std::int64_t a) {
    const PatternRule& r = kRules[static_cast<std::size_t>(pattern)];
    // For DiminishedArp at a = 6, the key is 64 + 3 * (6 % 4) = 70 and the start is 0.5 * 6 = 3.
    const std::int64_t key = r.base + r.interval * (a % r.cycle);
    return {r.beats_per_step * static_cast<double>(a), r.length, r.velocity, static_cast<std::uint8_t>(key)};
}

std::vector<std::pair<double, double>> eighth_grid(std::int32_t first, std::int32_t end) {
    return grid(first, end, 0.5);
}

std::vector<std::pair<double, double>> sixteenth_grid(std::int32_t first, std::int32_t end) {
    return grid(first, end, 0.25);
}

}  // namespace tovu::seqhelp
