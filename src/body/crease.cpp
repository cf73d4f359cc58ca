/*
 * Finds lines of equal value across a triangle mesh and returns them as chains of cubic Bezier
 * segments. crease_curves_detect sorts the vertex values to choose thresholds, and trace_level
 * links the edge crossings of each threshold into open or closed chains. Each chain is smoothed,
 * cleared of near-duplicate points and measured before fit_cubic splits it until the pieces are
 * close enough. The geometry is worked in double and narrowed to float when the segments are
 * stored. crease_curve_sample goes the other way, from stored segments back to points.
 */
#include "body/crease.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace tovu::body {

namespace {

Vec3d sub(const Vec3d& a, const Vec3d& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3d add(const Vec3d& a, const Vec3d& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3d mul(const Vec3d& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
double dot(const Vec3d& a, const Vec3d& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double norm(const Vec3d& a) { return std::sqrt(dot(a, a)); }
// Vectors too short to have a reliable direction become zero; the fitting then places that handle
// on its end point.
Vec3d unit_or_zero(const Vec3d& a) {
    double l = norm(a);
    return l < 1e-12 ? Vec3d{0, 0, 0} : mul(a, 1 / l);
}

std::array<double, 12> flat12(const BezierD& b) {
    std::array<double, 12> m;
    for (std::size_t k = 0; k < 4; ++k)
        for (std::size_t a = 0; a < 3; ++a) m[3 * k + a] = b[k][a];
    return m;
}

// Looks for the parameter where the vector from p to the curve is perpendicular to the tangent.
// num is that dot product and den its derivative, built from the first and second curve
// derivatives. A derivative near zero leaves u as it was, and the clamp keeps the result on the
// segment.
double newton_step(const BezierD& s, const Vec3d& p, double u) {
    Vec3d q = bezier_point(s, u);
    double v = 1 - u;
    Vec3d d1 = mul(add(add(mul(sub(s[1], s[0]), v * v), mul(sub(s[2], s[1]), 2 * u * v)), mul(sub(s[3], s[2]), u * u)), 3);
    Vec3d a = add(sub(s[2], mul(s[1], 2)), s[0]), b = add(sub(s[3], mul(s[2], 2)), s[1]);
    Vec3d d2 = mul(add(mul(a, v), mul(b, u)), 6);
    Vec3d diff = sub(q, p);
    double num = dot(diff, d1), den = dot(d1, d1) + dot(diff, d2);
    if (std::fabs(den) < 1e-12) return u;
    return std::clamp(u - num / den, 0.0, 1.0);
}

// Least-squares fit with both end points and both tangent directions fixed, so the two handle
// lengths al and ar are the unknowns of a 2 by 2 system. t1 points forward from the first point
// and t2 backward from the last, so positive lengths put both handles on the inner side.
BezierD generate_segment(const std::vector<Vec3d>& d, const std::vector<double>& u, const Vec3d& t1, const Vec3d& t2) {
    std::size_t n = d.size();
    const Vec3d &p0 = d[0], &p3 = d[n - 1];
    double c00 = 0, c01 = 0, c11 = 0, x0 = 0, x1 = 0;
    for (std::size_t i = 0; i < n; ++i) {
        double t = u[i], v = 1 - t;
        double b0 = v * v * v, b1 = 3 * t * v * v, b2 = 3 * t * t * v, b3 = t * t * t;
        Vec3d a1 = mul(t1, b1), a2 = mul(t2, b2);
        c00 += dot(a1, a1);
        c01 += dot(a1, a2);
        c11 += dot(a2, a2);
        // The handles are p0 + al * t1 and p3 + ar * t2, so p0 carries the weight b0 + b1 and p3
        // carries b2 + b3. What remains of the point must come from the two lengths.
        Vec3d r = sub(d[i], add(mul(p0, b0 + b1), mul(p3, b2 + b3)));
        x0 += dot(a1, r);
        x1 += dot(a2, r);
    }
    double det = c00 * c11 - c01 * c01, al = 0, ar = 0;
    if (std::fabs(det) > 1e-12) {
        al = (x0 * c11 - x1 * c01) / det;
        ar = (c00 * x1 - c01 * x0) / det;
    }
    double chord = norm(sub(p3, p0));
    // A tiny or negative length would fold the curve back at its end, so both fall back to a third
    // of the chord. A near-singular system leaves both at 0 and lands here too when the chord is
    // not zero.
    if (al < 1e-6 * chord || ar < 1e-6 * chord) al = ar = chord / 3;
    return {p0, add(p0, mul(t1, al)), add(p3, mul(t2, ar)), p3};
}

// Errors are squared distances, to be compared with a squared limit. The end points are skipped
// because the segment meets them exactly. When no interior point is off, the middle index is
// returned as the split.
std::pair<double, std::size_t> max_error(const std::vector<Vec3d>& d, const std::vector<double>& u, const BezierD& s) {
    double worst = 0;
    std::size_t at = d.size() / 2;
    bool any = false;
    for (std::size_t i = 1; i + 1 < d.size(); ++i) {
        Vec3d e = sub(bezier_point(s, u[i]), d[i]);
        double e2 = dot(e, e);
        if (e2 > worst) {
            worst = e2;
            at = i;
            any = true;
        }
    }
    if (!any) at = d.size() / 2;
    return {worst, at};
}

// Needs at least two points, and limit is a squared distance. It tries one segment, improves it if
// it is near, and otherwise splits at the worst point and fits both parts, appending them to out
// in curve order.
void fit_cubic(const std::vector<Vec3d>& d, const Vec3d& t1, const Vec3d& t2, double limit, std::vector<BezierD>& out) {
    std::size_t n = d.size();
    if (n == 2) {
        double dist = norm(sub(d[1], d[0])) / 3;
        out.push_back({d[0], add(d[0], mul(t1, dist)), add(d[1], mul(t2, dist)), d[1]});
        return;
    }
    std::vector<double> u(n, 0.0);
    // Starting parameters follow the distance along the polyline: spacings of 1 and 3 give 0, 0.25
    // and 1.
    for (std::size_t i = 1; i < n; ++i) u[i] = u[i - 1] + norm(sub(d[i], d[i - 1]));
    double total = std::max(u[n - 1], 1e-12);
    for (double& x : u) x /= total;
    BezierD seg = generate_segment(d, u, t1, t2);
    auto [err, split] = max_error(d, u, seg);
    if (err < limit) {
        out.push_back(seg);
        return;
    }
    // Sixteen times the squared limit is four times the distance. Within that range, moving the
    // parameters may be enough; beyond it the split comes at once.
    if (err < 16 * limit) {
        for (int it = 0; it < 6; ++it) {
            u = bezier_reparameterize(seg, d, 0, n, u);
            seg = generate_segment(d, u, t1, t2);
            std::tie(err, split) = max_error(d, u, seg);
            if (err < limit) {
                out.push_back(seg);
                return;
            }
        }
    }
    // The split stays inside 1..n-2, so each part has at least two points and fewer than n. That
    // makes the recursion end even when the limit is 0 and the strict comparison accepts no fit.
    std::size_t s = std::clamp<std::size_t>(split, 1, n - 2);
    // This tangent points back into the first part, and its negative points into the second, so
    // the two segments share one direction where they meet.
    Vec3d centre = unit_or_zero(sub(d[s - 1], d[s + 1]));
    fit_cubic(std::vector<Vec3d>(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(s) + 1), t1, centre, limit, out);
    fit_cubic(std::vector<Vec3d>(d.begin() + static_cast<std::ptrdiff_t>(s), d.end()), mul(centre, -1), t2, limit, out);
}

struct EdgeKeyHash {
    std::size_t operator()(std::uint64_t k) const { return std::hash<std::uint64_t>{}(k); }
};

// Walks the triangles and stores one point for each mesh edge the level crosses, with nb holding
// the links between points. closed gets one entry per returned chain, in the same order. The
// indices must already be in range for pos and val.
std::vector<std::vector<Vec3d>> trace_level(const std::vector<float>& pos, const std::vector<std::uint32_t>& idx,
                                            const std::vector<float>& val, float level, std::vector<bool>& closed) {
    std::vector<Vec3d> pts;
    std::vector<std::vector<std::size_t>> nb;
    std::unordered_map<std::uint64_t, std::size_t, EdgeKeyHash> cache;
    auto crossing = [&](std::uint32_t a, std::uint32_t b) {
        // The smaller index goes in the high half, so both triangles at an edge find the same
        // point; without that shared point the chains would break at every triangle.
        std::uint64_t key = (static_cast<std::uint64_t>(std::min(a, b)) << 32) | std::max(a, b);
        auto it = cache.find(key);
        if (it != cache.end()) return it->second;
        // The edge has one end at or above the level and the other not. Values 0.2 and 0.6 with
        // level 0.3 give t = 0.25.
        float t = (level - val[a]) / (val[b] - val[a]);
        Vec3d pa{pos[3 * a], pos[3 * a + 1], pos[3 * a + 2]}, pb{pos[3 * b], pos[3 * b + 1], pos[3 * b + 2]};
        pts.push_back(add(pa, mul(sub(pb, pa), static_cast<double>(t))));
        nb.emplace_back();
        cache.emplace(key, pts.size() - 1);
        return pts.size() - 1;
    };
    for (std::size_t t = 0; t + 2 < idx.size(); t += 3) {
        std::uint32_t v[3] = {idx[t], idx[t + 1], idx[t + 2]};
        bool above[3] = {val[v[0]] >= level, val[v[1]] >= level, val[v[2]] >= level};
        int count = above[0] + above[1] + above[2];
        if (count == 0 || count == 3) continue;
        // Picks the corner that is alone on its side; the line crosses the two edges that meet
        // there. With above = {true, false, true} it is corner 1.
        int odd = above[0] != above[1] && above[0] != above[2] ? 0 : (above[1] != above[0] ? 1 : 2);
        std::uint32_t o = v[odd], next = v[(odd + 1) % 3], prev = v[(odd + 2) % 3];
        std::size_t a = crossing(o, next), b = crossing(o, prev);
        nb[a].push_back(b);
        nb[b].push_back(a);
    }
    std::vector<bool> seen(pts.size(), false);
    std::vector<std::vector<Vec3d>> chains;
    // Follows unseen links until none is left, marking points so that each belongs to one chain.
    // The chain is closed when it has three or more points and the last one links back to the
    // start.
    auto walk = [&](std::size_t start) {
        std::vector<std::size_t> chain{start};
        seen[start] = true;
        for (std::size_t cur = start;;) {
            std::size_t step = pts.size();
            for (std::size_t n : nb[cur])
                if (!seen[n]) {
                    step = n;
                    break;
                }
            if (step == pts.size()) break;
            seen[step] = true;
            chain.push_back(step);
            cur = step;
        }
        const auto& last = nb[chain.back()];
        closed.push_back(chain.size() >= 3 && std::find(last.begin(), last.end(), start) != last.end());
        chains.push_back(gather_by_index(pts, chain));
    };
    // Open lines are walked first, from an end point. Starting in the middle would cut such a line
    // into two chains; the second loop then takes the points that remain, such as those of loops.
    for (std::size_t i = 0; i < pts.size(); ++i)
        if (!seen[i] && nb[i].size() == 1) walk(i);
    for (std::size_t i = 0; i < pts.size(); ++i)
        if (!seen[i]) walk(i);
    return chains;
}

// Three passes of the weights 1/4, 1/2, 1/4. Each pass reads from a copy, so results do not depend
// on the direction of the loop. Ends of an open chain stay put, while a closed one wraps around.
// In the open chain 0, 4, 0 the middle goes to 2, 1 and then 0.5.
void smooth_chain(std::vector<Vec3d>& c, bool closed) {
    std::size_t n = c.size();
    if (n < 3) return;
    for (int pass = 0; pass < 3; ++pass) {
        std::vector<Vec3d> prev = c;
        for (std::size_t i = 0; i < n; ++i) {
            if (!closed && (i == 0 || i == n - 1)) continue;
            const Vec3d& a = prev[(i + n - 1) % n];
            const Vec3d& b = prev[(i + 1) % n];
            c[i] = add(add(mul(a, 0.25), mul(prev[i], 0.5)), mul(b, 0.25));
        }
    }
}

}  // namespace

Vec3d weighted_point_sum4(const std::array<double, 12>& m, const std::array<double, 4>& w) {
    Vec3d r;
    for (std::size_t i = 0; i < 3; ++i) r[i] = m[i] * w[0] + m[i + 3] * w[1] + m[i + 6] * w[2] + m[i + 9] * w[3];
    return r;
}

std::array<float, 12> doubles_to_floats_12(const std::array<double, 12>& d) {
    std::array<float, 12> f;
    for (std::size_t i = 0; i < 12; ++i) f[i] = static_cast<float>(d[i]);
    return f;
}

std::array<double, 12> floats_to_doubles_12(const std::array<float, 12>& f) {
    std::array<double, 12> d;
    for (std::size_t i = 0; i < 12; ++i) d[i] = f[i];
    return d;
}

std::vector<Vec3d> gather_by_index(const std::vector<Vec3d>& items, const std::vector<std::size_t>& indices) {
    std::vector<Vec3d> out;
    out.reserve(indices.size());
    for (std::size_t i : indices) out.push_back(items[i]);
    return out;
}

// The four weights sum to 1; at t = 0.5 they are 1/8, 3/8, 3/8 and 1/8.
Vec3d bezier_point(const BezierD& b, double t) {
    double v = 1 - t;
    return weighted_point_sum4(flat12(b), {v * v * v, 3 * v * v * t, 3 * v * t * t, t * t * t});
}

std::array<float, 3> crease_segment_point(const CreaseSegment& s, double t) {
    BezierD b;
    for (std::size_t k = 0; k < 4; ++k) b[k] = {s[k][0], s[k][1], s[k][2]};
    Vec3d p = bezier_point(b, t);
    return {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
}

// Stops at the end of the shorter input, so the result can hold fewer than b - a values.
std::vector<double> bezier_reparameterize(const BezierD& seg, const std::vector<Vec3d>& points, std::size_t a,
                                          std::size_t b, const std::vector<double>& u) {
    std::vector<double> out;
    for (std::size_t i = a; i < b && i < points.size() && i < u.size(); ++i) out.push_back(newton_step(seg, points[i], u[i]));
    return out;
}

// The fourth component must not be zero; (2, 4, 6, 2) gives (1, 2, 3).
std::vector<Vec3d> homogeneous_to_points(const std::vector<std::array<double, 4>>& h) {
    std::vector<Vec3d> out;
    out.reserve(h.size());
    for (const auto& p : h) out.push_back({p[0] / p[3], p[1] / p[3], p[2] / p[3]});
    return out;
}

std::vector<Vec3d> gather_points(const std::vector<Vec3d>& points, const std::vector<std::size_t>& indices) {
    return gather_by_index(points, indices);
}

// Thresholds run from 55 to 95 percent of the sorted order while weights run from 0.5 to 1. For n
// = 3 and 102 values, level 1 has e = 0.5 and position 0.75 * 101 = 75.75, so it takes sorted[75]
// with weight 0.75. A single level uses e = 0, which also avoids dividing by n - 1 = 0.
std::vector<std::pair<float, float>> crease_level_quantiles(std::uint64_t n, const std::vector<float>& sorted,
                                                            std::uint64_t from, std::uint64_t to) {
    std::vector<std::pair<float, float>> out;
    if (sorted.empty()) return out;
    n = std::max<std::uint64_t>(n, 1);
    for (std::uint64_t i = from; i < to && i < n; ++i) {
        float e = n == 1 ? 0.0f : static_cast<float>(i) / static_cast<float>(n - 1);
        float at = (0.55f + 0.4f * e) * static_cast<float>(sorted.size() - 1);
        std::size_t k = std::min(static_cast<std::size_t>(at), sorted.size() - 1);
        out.emplace_back(sorted[k], 0.5f + 0.5f * e);
    }
    return out;
}

std::vector<CreaseCurve> crease_curves_detect(const std::vector<float>& positions,
                                              const std::vector<std::uint32_t>& indices,
                                              const std::vector<float>& values, std::uint64_t levels, float tolerance,
                                              float min_length, bool single_level) {
    std::vector<CreaseCurve> out;
    if (values.empty()) return out;
    std::vector<float> sorted = values;
    // Compares the bit patterns as integers, flipping the magnitude bits of negative floats so
    // that larger magnitudes sort lower. This orders NaN as well, where a plain < would break the
    // strict ordering std::sort requires.
    std::sort(sorted.begin(), sorted.end(), [](float a, float b) {
        auto key = [](float f) {
            std::int32_t i;
            std::memcpy(&i, &f, 4);
            return i < 0 ? i ^ 0x7fffffff : i;
        };
        return key(a) < key(b);
    });
    // Single-level mode ignores the quantiles and traces the zero line at full weight.
    std::vector<std::pair<float, float>> lv =
        single_level ? std::vector<std::pair<float, float>>{{0.0f, 1.0f}}
                     : crease_level_quantiles(levels, sorted, 0, std::max<std::uint64_t>(levels, 1));
    // Only indices the mesh can answer for take part.
    std::size_t nv = std::min(positions.size() / 3, values.size());
    std::vector<std::uint32_t> idx;
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3)
        if (indices[t] < nv && indices[t + 1] < nv && indices[t + 2] < nv) idx.insert(idx.end(), &indices[t], &indices[t] + 3);
    // Squared once here, because max_error reports squared distances.
    double limit = static_cast<double>(tolerance) * tolerance;
    for (auto [level, weight] : lv) {
        std::vector<bool> closed;
        auto chains = trace_level(positions, idx, values, level, closed);
        for (std::size_t ci = 0; ci < chains.size(); ++ci) {
            std::vector<Vec3d> c = std::move(chains[ci]);
            smooth_chain(c, closed[ci]);
            // Repeating the first point makes the fitted curve run back to its start. It comes
            // after smoothing, which already wraps around and would otherwise count that point
            // twice.
            if (closed[ci]) c.push_back(c.front());
            std::vector<Vec3d> kept;
            // Near-coincident points would give zero tangents and repeated parameters in the fit.
            for (const Vec3d& p : c)
                if (kept.empty() || norm(sub(p, kept.back())) >= 1e-6) kept.push_back(p);
            double len = 0;
            for (std::size_t i = 1; i < kept.size(); ++i) len += norm(sub(kept[i], kept[i - 1]));
            // The length is that of the smoothed polyline, and the same number is stored in the
            // curve.
            if (kept.size() < 3 || len < static_cast<double>(min_length)) continue;
            std::size_t n = kept.size();
            std::vector<BezierD> segs;
            // Both end tangents point into the curve, as generate_segment expects.
            fit_cubic(kept, unit_or_zero(sub(kept[1], kept[0])), unit_or_zero(sub(kept[n - 2], kept[n - 1])), limit, segs);
            CreaseCurve cv;
            for (const BezierD& s : segs) {
                std::array<float, 12> f = doubles_to_floats_12(flat12(s));
                CreaseSegment seg;
                for (std::size_t k = 0; k < 4; ++k)
                    for (std::size_t a = 0; a < 3; ++a) seg[k][a] = f[3 * k + a];
                cv.segments.push_back(seg);
            }
            cv.level = level;
            cv.weight = weight;
            cv.length = static_cast<float>(len);
            cv.closed = closed[ci];
            out.push_back(std::move(cv));
        }
    }
    return out;
}

// The point at t = 1 is left to the next segment, which starts there, so joints are not doubled: 2
// segments at 4 points each give 9 points, or 27 floats.
std::vector<float> crease_curve_sample(const CreaseCurve& c, std::int64_t per_segment) {
    std::vector<float> out;
    if (c.segments.empty()) return out;
    std::int64_t n = std::max<std::int64_t>(per_segment, 1);
    for (const CreaseSegment& s : c.segments)
        for (std::int64_t k = 0; k < n; ++k) {
            auto p = crease_segment_point(s, static_cast<double>(k) / static_cast<double>(n));
            out.insert(out.end(), p.begin(), p.end());
        }
    const auto& e = c.segments.back()[3];
    out.insert(out.end(), e.begin(), e.end());
    return out;
}

}  // namespace tovu::body
