// The sixteenth steps at which timed items (anything carrying a start in
// beats) begin inside a span: sorted, each step once.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

namespace tovu::seqhelp {

// Items starting in [from, to), as round((start - origin) x 4), at least 0
// and at most 4294967295.
template <class Items>
std::vector<std::uint32_t> onset_steps_between(const Items& items, double origin, double from, double to) {
    std::vector<std::uint32_t> out;
    for (const auto& n : items) {
        if (!(n.start >= from && n.start < to)) continue;
        const double steps = std::round((n.start - origin) * 4);
        std::uint32_t s = 0;
        if (steps > 0) s = steps >= 4294967295.0 ? 4294967295u : static_cast<std::uint32_t>(steps);
        out.push_back(s);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// A start a millionth of a beat early still counts as inside.
template <class Items>
std::vector<std::uint32_t> onset_steps_in_span(const Items& items, double start, double end) {
    return onset_steps_between(items, start, start - 1e-6, end - 1e-6);
}

// One onset list per consecutive pair of points.
template <class Items>
void onset_steps_per_span(const Items& items, std::span<const double> points,
                          std::vector<std::vector<std::uint32_t>>& out) {
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        out.push_back(onset_steps_in_span(items, points[i], points[i + 1]));
}

}  // namespace tovu::seqhelp
