// Steps on the points of an automation lane that the editing commands
// share: the stable beat order and a window of points around a beat range.
#pragma once

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "daw/project/model.h"

namespace tovu::daw {

// Stable sort by beat in the total order of doubles (-0 before +0, NaN
// after infinity), so points on one beat keep their list order.
void sort_points_by_beat(std::vector<AutoPoint>& points);

// Positions [first, last) of the points around a beat range, one point of
// margin on each side: first is one before the first point at or after
// `from` (0 when there is none before it), last is one past the last point at
// or before `to`, at most the count. The points must be in beat order.
std::pair<std::size_t, std::size_t> points_window(std::span<const AutoPoint> points, double from, double to);

}  // namespace tovu::daw
