/*
 * Three independent helpers without shared state: one labels spans by comparing their energy with
 * the given extremes, one averages values between boundaries, and one turns notes from start and
 * length into start and end.
 */
#include "feel/feel_plan_steps.h"

#include <algorithm>
#include <cmath>

namespace tovu::feel {

std::vector<NamedPlanSpan> name_feel_plan_sections(const std::vector<PlanSpan>& spans, double lowest, double highest,
                                                   double limit) {
    const std::size_t n = spans.size();
    std::vector<NamedPlanSpan> out;
    for (std::size_t i = 0; i < n; ++i) {
        const double e = spans[i].energy;
        const bool low = e <= lowest + 1e-9;
        std::string name = "verse";
        // The order of the tests decides ties. When three spans have equal energy, each is both
        // lowest and highest, and they become intro, chorus and outro; two equal spans both become
        // chorus.
        if (i == 0 && n >= 3 && low)
            name = "intro";
        else if (i + 1 == n && n >= 3 && low)
            name = "outro";
        else if (n >= 2 && e >= highest - 1e-9)
            name = "chorus";
        else if (low)
            name = n >= 3 ? "break" : "verse";
        // Eight bars are 128 steps: a limit of 64 cuts them to 64, while a limit of 4 still allows
        // 16.
        const double length = std::min(static_cast<double>(spans[i].bars) * 16.0, std::max(limit, 16.0));
        out.push_back({std::move(name), static_cast<double>(spans[i].start_bar) * 16.0, length});
    }
    return out;
}

std::vector<std::tuple<std::size_t, std::size_t, double>> span_means(const std::vector<std::size_t>& boundaries,
                                                                     const std::vector<double>& values) {
    std::vector<std::tuple<std::size_t, std::size_t, double>> out;
    for (std::size_t k = 0; k + 1 < boundaries.size(); ++k) {
        // Only the summing range is clamped; the tuple keeps the boundaries as given. A falling
        // pair becomes an empty range.
        const std::size_t a = std::min(boundaries[k], values.size());
        const std::size_t b = std::min(std::max(boundaries[k + 1], a), values.size());
        double sum = 0;
        for (std::size_t i = a; i < b; ++i) sum += values[i];
        out.emplace_back(boundaries[k], boundaries[k + 1], b > a ? sum / static_cast<double>(b - a) : NAN);
    }
    return out;
}

std::vector<std::pair<double, double>> note_spans(std::vector<music::TheoryNote> notes) {
    std::vector<std::pair<double, double>> out;
    out.reserve(notes.size());
    for (const music::TheoryNote& n : notes) out.emplace_back(n.start, n.start + n.length);
    return out;
}

}  // namespace tovu::feel
