/*
 * Holds the window test that the header's points_outside_window erases by, along with filters that
 * shrink a list in place and mappings that append to the caller's list.
 */
#include "seqhelp/point_list_steps.h"

#include <algorithm>
#include <bit>

namespace tovu::seqhelp {

// A not-a-number position or bound fails the comparisons, so it counts as outside and the point
// survives the clearing.
bool in_point_window(double x, double a, double b, PointWindow window) {
    switch (window) {
        case PointWindow::OpenEnd: return a - 1e-6 <= x && x < b - 1e-6;
        case PointWindow::ClosedFine: return a - 1e-6 <= x && x <= b + 1e-6;
        case PointWindow::ClosedWide: return a - 0.02 <= x && x <= b + 0.02;
        case PointWindow::SkinSegment: return a - 0.005 <= x && x < b + 0.002;
        case PointWindow::Duck: return a - 0.06 <= x && x <= b + 0.06;
    }
    return false;
}

void finite_values(std::vector<double>& values) {
    constexpr std::uint64_t kExponent = 0x7FF0000000000000ull;
    // An exponent with all its bits set marks both infinities and not-a-number values, whatever
    // the sign and mantissa.
    std::erase_if(values, [](double v) { return (std::bit_cast<std::uint64_t>(v) & kExponent) == kExponent; });
}

void times_apart(std::vector<double>& times, double distance) {
    keep_apart(times, distance, [](double t) { return t; });
}

void pairs_shifted_in_time(std::span<const std::pair<double, double>> pairs, double offset,
                           std::vector<std::pair<double, double>>& out) {
    for (const auto& [t, v] : pairs) out.emplace_back(t + offset, v);
}

// lo and hi choose the points while r0 and r1 scale them, so results leave 0..1 when the window is
// wider than the range. With r0 = 2 and r1 = 6, x = 3 gives 0.25; r0 and r1 must differ.
void normalised_inner_positions_f32(std::span<const std::pair<float, float>> pairs, float lo, float hi, float r0,
                                    float r1, std::vector<std::pair<float, float>>& out) {
    for (const auto& [x, y] : pairs)
        if (lo + 1e-6f < x && x < hi - 1e-6f) out.emplace_back((x - r0) / (r1 - r0), y);
}

}  // namespace tovu::seqhelp
