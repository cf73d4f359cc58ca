/*
 * Copies time and value pairs one for one, in order, between the project's expression points and
 * the composer's curves, so an empty list stays empty.
 */
#include "arrange/bend_curves.h"

namespace tovu::arrange {

compose::Curve curve_of_points(const std::vector<daw::ExprPoint>& points) {
    compose::Curve out;
    out.reserve(points.size());
    for (const daw::ExprPoint& p : points) out.push_back({p.t, p.v});
    return out;
}

std::vector<daw::ExprPoint> points_of_curve(const compose::Curve& curve) {
    std::vector<daw::ExprPoint> out;
    out.reserve(curve.size());
    for (const compose::CurvePoint& p : curve) out.push_back({p.t, p.v});
    return out;
}

}  // namespace tovu::arrange
