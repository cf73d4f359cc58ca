// A note's expression points (bend, pressure, timbre) as the composer's
// curves and back: the gesture tools work on curves, the project keeps
// points.
#pragma once

#include <vector>

#include "compose/gestures.h"
#include "daw/project/model.h"

namespace tovu::arrange {

compose::Curve curve_of_points(const std::vector<daw::ExprPoint>& points);
std::vector<daw::ExprPoint> points_of_curve(const compose::Curve& curve);

}  // namespace tovu::arrange
