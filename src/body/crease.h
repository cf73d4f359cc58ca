// Crease curves: iso-lines of a per-vertex field on the body mesh, traced
// into polylines, smoothed, filtered by length and fitted with cubic
// Bezier segments; the Newton step of that fit and the level thresholds.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace tovu::body {

// p0, c1, c2, p3.
using CreaseSegment = std::array<std::array<float, 3>, 4>;

struct CreaseCurve {
    std::vector<CreaseSegment> segments;
    float level = 0, weight = 1, length = 0;
    bool closed = false;
};

using Vec3d = std::array<double, 3>;
using BezierD = std::array<Vec3d, 4>;

// Four points of three doubles stored point after point, weighted and summed.
Vec3d weighted_point_sum4(const std::array<double, 12>& m, const std::array<double, 4>& w);
std::array<float, 12> doubles_to_floats_12(const std::array<double, 12>& d);
std::array<double, 12> floats_to_doubles_12(const std::array<float, 12>& f);
// items[i] for each i of indices, in that order; every index must be in range.
std::vector<Vec3d> gather_by_index(const std::vector<Vec3d>& items, const std::vector<std::size_t>& indices);

Vec3d bezier_point(const BezierD& b, double t);
// One Newton step toward the closest curve point for points[a..b), each
// with its parameter u[a..b); the new parameters in order.
std::vector<double> bezier_reparameterize(const BezierD& seg, const std::vector<Vec3d>& points, std::size_t a,
                                          std::size_t b, const std::vector<double>& u);
// (x / w, y / w, z / w) of each (x, y, z, w).
std::vector<Vec3d> homogeneous_to_points(const std::vector<std::array<double, 4>>& h);
// The same gather under the name the curve fitting uses.
std::vector<Vec3d> gather_points(const std::vector<Vec3d>& points, const std::vector<std::size_t>& indices);
// (threshold, weight) for levels [from, to) of n over ascending values.
std::vector<std::pair<float, float>> crease_level_quantiles(std::uint64_t n, const std::vector<float>& sorted,
                                                            std::uint64_t from, std::uint64_t to);

std::vector<CreaseCurve> crease_curves_detect(const std::vector<float>& positions,
                                              const std::vector<std::uint32_t>& indices,
                                              const std::vector<float>& values, std::uint64_t levels, float tolerance,
                                              float min_length, bool single_level);
// n points per segment at t = k / n, then the last end point.
std::vector<float> crease_curve_sample(const CreaseCurve& c, std::int64_t per_segment);
std::array<float, 3> crease_segment_point(const CreaseSegment& s, double t);

}  // namespace tovu::body
