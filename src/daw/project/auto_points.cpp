/*
 * Orders automation points and finds the slice of them that touches a beat range. The sort
 * establishes the order that the window's two binary searches depend on.
 */
#include "daw/project/auto_points.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace tovu::daw {
namespace {

// A key whose unsigned order is the total order of the doubles.
std::uint64_t total_order_key(double d) {
    const auto bits = std::bit_cast<std::uint64_t>(d);
    // Negative values are inverted so larger magnitudes sort lower; the others get the top bit
    // set. Thus -0 gives 0x7FFF... and +0 gives 0x8000..., right after it.
    return (bits >> 63) ? ~bits : bits | (std::uint64_t{1} << 63);
}

}  // namespace

void sort_points_by_beat(std::vector<AutoPoint>& points) {
    std::stable_sort(points.begin(), points.end(), [](const AutoPoint& a, const AutoPoint& b) {
        return total_order_key(a.beat) < total_order_key(b.beat);
    });
}

std::pair<std::size_t, std::size_t> points_window(std::span<const AutoPoint> points, double from, double to) {
    const auto below = std::partition_point(points.begin(), points.end(),
                                            [&](const AutoPoint& p) { return p.beat < from; });
    const auto upto = std::partition_point(points.begin(), points.end(),
                                           [&](const AutoPoint& p) { return p.beat <= to; });
    const std::size_t l = static_cast<std::size_t>(below - points.begin());
    const std::size_t u = static_cast<std::size_t>(upto - points.begin());
    const std::size_t first = l >= 1 ? l - 1 : 0;
    const std::size_t last = std::min(u + 1, points.size());
    // Beats 0, 4, 8, 12 with range 4 to 8 give {0, 4}. The max keeps a reversed range from ending
    // before it starts.
    return {first, std::max(first, last)};
}

}  // namespace tovu::daw
