// Small steps of the feel commands: naming the spans of a feel plan after
// their energy, averaging a per-bar value between boundaries, and notes as
// beat spans.
#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "music/theory_types.h"

namespace tovu::feel {

struct PlanSpan {
    std::uint64_t start_bar = 0;
    std::uint64_t bars = 0;
    double energy = 0;
};
struct NamedPlanSpan {
    std::string name;
    double start_step = 0;
    double length = 0;
    bool operator==(const NamedPlanSpan&) const = default;
};
// A bar is 16 steps; lengths are capped at max(limit, 16) steps.
std::vector<NamedPlanSpan> name_feel_plan_sections(const std::vector<PlanSpan>& spans, double lowest, double highest,
                                                   double limit);

// Per consecutive boundary pair, (b_k, b_k+1, mean of values[b_k..b_k+1));
// an empty range gives NaN. Boundaries past the values are cut to their end.
std::vector<std::tuple<std::size_t, std::size_t, double>> span_means(const std::vector<std::size_t>& boundaries,
                                                                     const std::vector<double>& values);

std::vector<std::pair<double, double>> note_spans(std::vector<music::TheoryNote> notes);

}  // namespace tovu::feel
