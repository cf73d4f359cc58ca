/*
 * Evaluates, cuts and normalises curves of (t, v) points. Cutting relies on evaluation for the
 * values at the window's edges, and both expect points in ascending t, which normalising
 * establishes. None of the functions changes its input; an empty curve evaluates to 0 and
 * otherwise stays empty.
 */
#include "daw/project/expr_points.h"

#include <algorithm>
#include <cmath>

namespace tovu::daw {

float expr_value_at(std::span<const ExprPoint> pts, float t) {
    if (pts.empty()) return 0.0f;
    if (t <= pts.front().t) return pts.front().v;
    for (std::size_t i = 1; i < pts.size(); ++i) {
        // Finds the first point at or past t. Where two points share a position the curve jumps:
        // the earlier one gives the value exactly there, and the later one starts the next
        // stretch.
        if (pts[i].t >= t) {
            const ExprPoint& a = pts[i - 1];
            const ExprPoint& b = pts[i];
            float span = b.t - a.t;
            if (span <= 1e-9f) return b.v;
            return a.v + (b.v - a.v) * ((t - a.t) / span);
        }
    }
    return pts.back().v;
}

std::vector<ExprPoint> expr_points_cut(std::span<const ExprPoint> pts, float x, float d) {
    std::vector<ExprPoint> out;
    if (pts.empty()) return out;
    // std::clamp passes NaN through, so it is turned into 0 first.
    auto clamp01f = [](float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); };
    x = clamp01f(x);
    d = clamp01f(d);
    // An empty or reversed window becomes a single point, which also avoids dividing by a width
    // near zero below.
    if (d - x < 1e-6f) {
        out.push_back({0.0f, expr_value_at(pts, x)});
        return out;
    }
    out.push_back({0.0f, expr_value_at(pts, x)});
    for (const ExprPoint& p : pts) {
        // Points on the window's edges are left out because the edge values are added separately.
        // Cutting (0,0), (0.5,1), (1,0) to 0.25..0.75 gives (0,0.5), (0.5,1), (1,0.5).
        if (p.t > x + 1e-6f && p.t < d - 1e-6f) out.push_back({(p.t - x) / (d - x), p.v});
    }
    out.push_back({1.0f, expr_value_at(pts, d)});
    float first = out.front().v;
    bool flat = std::all_of(out.begin(), out.end(),
                            [&](const ExprPoint& p) { return std::fabs(p.v - first) <= 1e-6f; });
    // One point evaluates to the same value everywhere, so a flat curve needs no more.
    if (flat) out.resize(1);
    return out;
}

std::vector<ExprPoint> normalise_expr_points(std::span<const ExprPoint> pts) {
    std::vector<ExprPoint> kept;
    if (pts.empty()) return kept;
    kept.reserve(pts.size());
    for (const ExprPoint& p : pts) {
        // Must precede the sort: a NaN position would break the ordering that the comparison
        // promises.
        if (!std::isfinite(p.t) || !std::isfinite(p.v)) continue;
        kept.push_back({std::clamp(p.t, 0.0f, 1.0f), std::clamp(p.v, -48.0f, 48.0f)});
    }
    std::stable_sort(kept.begin(), kept.end(), [](const ExprPoint& a, const ExprPoint& b) { return a.t < b.t; });
    if (kept.size() <= kMaxExprPoints) return kept;
    std::vector<ExprPoint> thin;
    thin.reserve(kMaxExprPoints);
    const std::size_t n = kept.size();
    // Picks evenly spaced indices including both ends: 127 points give 0, 2, 4 up to 126. More
    // than 64 points remain here, so no index repeats.
    for (std::size_t i = 0; i < kMaxExprPoints; ++i) thin.push_back(kept[i * (n - 1) / (kMaxExprPoints - 1)]);
    return thin;
}

}  // namespace tovu::daw
