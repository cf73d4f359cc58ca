/*
 * Turns section on/off bytes into level points, first at the section boundaries and then around
 * the holes, and finally puts them in beat order. A section of 0 to 16 that is on at 0.8, followed
 * by one to 32 that is off, gives 0.8 at 0 and 15.75, then 0 at 16 and 32.
 */
#include "medley/acap_gate.h"
#include "seqhelp/point_list_steps.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace tovu::medley {

std::vector<GatePoint> vocal_gate_points(const std::vector<std::pair<double, double>>& sections,
                                         const std::vector<std::uint8_t>& on, float level, double fade_in,
                                         const std::vector<std::pair<double, double>>& holes) {
    std::vector<GatePoint> points;
    const std::size_t n = sections.size();
    if (n == 0) return points;
    const auto is_on = [&](std::size_t i) { return i < on.size() && on[i] != 0; };
    points.push_back({sections[0].first, is_on(0) ? level : 0.0f});
    for (std::size_t i = 1; i < n; ++i) {
        if (i - 1 >= on.size()) continue;
        const double t = sections[i].first;
        if (is_on(i - 1) && !is_on(i)) {
            points.push_back({t - 0.25, level});
            points.push_back({t, 0.0f});
        } else if (!is_on(i - 1) && is_on(i)) {
            points.push_back({t, 0.0f});
            // The rise begins on the boundary and lasts at least 0.02 beats, so a zero fade_in
            // still leaves two separate beats.
            points.push_back({t + std::max(fade_in, 0.02), level});
        }
    }
    points.push_back({sections[n - 1].second, is_on(n - 1) ? level : 0.0f});

    for (const auto& [hs, he] : holes) {
        std::optional<std::size_t> home;
        for (std::size_t i = 0; i < n; ++i)
            if (sections[i].first - 1e-6 <= hs && hs < sections[i].second) {
                home = i;
                break;
            }
        // A hole in a silent section is dropped, because its edge points would lift the track to
        // full level there.
        if (!home || !is_on(*home)) continue;
        seqhelp::points_outside_window(points, hs, he, seqhelp::PointWindow::Duck);
        points.push_back({hs - 0.05, level});
        points.push_back({hs, 0.0f});
        points.push_back({he, 0.0f});
        points.push_back({he + 0.05, level});
    }
    // Hole points were appended after the closing point, so the list is out of order until here.
    std::stable_sort(points.begin(), points.end(), [](const GatePoint& a, const GatePoint& b) { return a.beat < b.beat; });
    seqhelp::points_with_distinct_beats_fine(points);
    return points;
}

}  // namespace tovu::medley
