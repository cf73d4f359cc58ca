/*
 * Turns mesh triangles into world-space triangles with a normal each, files them in a sparse grid
 * of cells, and answers ray and sphere tests from that grid. A set is built once; ray and sphere
 * then both ask query for candidate indices and do the exact geometry on those alone. An index
 * means the same triangle in the corner, normal and stamp arrays. Queries write to shared stamps
 * and a shared candidate list, so two of them must not run on one set at the same time. The circle
 * test at the end stands apart and uses no grid.
 */
#include "game/collision.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tovu::game {

namespace {

Vec3f sub(const Vec3f& a, const Vec3f& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3f add(const Vec3f& a, const Vec3f& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3f mul(const Vec3f& a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }
float dot(const Vec3f& a, const Vec3f& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3f cross(const Vec3f& a, const Vec3f& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Floors rather than truncates, so cells have equal width on both sides of zero: with cell 8, v =
// -0.5 gives cell -1 and v = 0.5 gives cell 0. NaN goes to cell 0 and values outside the 32-bit
// range stick to its ends, because converting them directly would be undefined.
std::int32_t cell_of(float v, float cell) {
    const float c = std::floor(v / cell);
    if (std::isnan(c)) return 0;
    if (c <= static_cast<float>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
    if (c >= static_cast<float>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(c);
}

// Finds which region of the triangle p projects to, trying corners and edges before the interior.
// The dot products d1 to d6 serve both as region tests and as interpolation weights. With a =
// (0,0,0), b = (4,0,0), c = (0,4,0) and p = (1,-2,0), d1 is 4, d3 is -12 and vc is -128, so the
// edge ab answers a + ab * 4/16 = (1,0,0).
Vec3f closest_point_on_triangle(const Vec3f& p, const Vec3f& a, const Vec3f& b, const Vec3f& c) {
    const Vec3f ab = sub(b, a), ac = sub(c, a), ap = sub(p, a);
    const float d1 = dot(ab, ap), d2 = dot(ac, ap);
    if (d1 <= 0 && d2 <= 0) return a;
    const Vec3f bp = sub(p, b);
    const float d3 = dot(ab, bp), d4 = dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return b;
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return add(a, mul(ab, d1 / (d1 - d3)));
    const Vec3f cp = sub(p, c);
    const float d5 = dot(ab, cp), d6 = dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return add(a, mul(ac, d2 / (d2 - d6)));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) return add(b, mul(sub(c, b), (d4 - d3) / ((d4 - d3) + (d5 - d6))));
    // Only the interior is left here, and va, vb and vc are the unscaled barycentric weights of a,
    // b and c.
    const float den = 1.0f / (va + vb + vc);
    return add(a, add(mul(ab, vb * den), mul(ac, vc * den)));
}

}  // namespace

// With this sign layout a quarter turn takes +z to +x and +x to -z.
Mat3f rotation_about_y(float a) {
    const float c = std::cos(a), s = std::sin(a);
    return {c, 0, s, 0, 1, 0, -s, 0, c};
}

CollisionSet CollisionSet::build(const GameMesh& mesh, std::int64_t part, const Vec3f& t, float s, const Mat3f& r,
                                 float cell) {
    CollisionSet set;
    set.cell_ = std::max(cell, 0.5f);
    // std::max returns its first argument when the comparison with NaN is false, so a NaN cell
    // size gets past the clamp and needs its own test.
    if (std::isnan(cell)) set.cell_ = 0.5f;
    for (std::size_t pi = 0; pi < mesh.parts.size(); ++pi) {
        if (part >= 0 && static_cast<std::uint64_t>(part) != pi) continue;
        const MeshPart& mp = mesh.parts[pi];
        for (const auto& tri : mp.triangles) {
            std::array<Vec3f, 3> w;
            for (int k = 0; k < 3; ++k) {
                const Vec3f& p = mp.positions[tri[k]];
                const Vec3f rp = {r[0] * p[0] + r[1] * p[1] + r[2] * p[2], r[3] * p[0] + r[4] * p[1] + r[5] * p[2],
                                  r[6] * p[0] + r[7] * p[1] + r[8] * p[2]};
                w[k] = add(mul(rp, s), t);
            }
            const Vec3f n = cross(sub(w[1], w[0]), sub(w[2], w[0]));
            const float len2 = dot(n, n);
            // len2 is the square of twice the triangle's area. The negated comparison also drops
            // triangles whose area came out as NaN.
            if (!(len2 >= 1e-12f)) continue;
            const float len = std::sqrt(len2);
            // Corners and normal are pushed together, which keeps index k valid in both arrays.
            // The normal follows the winding of the corners.
            set.tris_.push_back(w);
            set.normals_.push_back(len > 1e-9f ? mul(n, 1.0f / len) : Vec3f{0, -1, 0});
        }
    }
    for (std::uint32_t k = 0; k < set.tris_.size(); ++k) {
        const auto& w = set.tris_[k];
        std::array<std::int32_t, 3> first{}, last{};
        bool empty = false;
        std::uint64_t cells = 1;
        for (int ax = 0; ax < 3; ++ax) {
            const float lo = std::min({w[0][ax], w[1][ax], w[2][ax]});
            const float hi = std::max({w[0][ax], w[1][ax], w[2][ax]});
            first[ax] = cell_of(lo, set.cell_);
            last[ax] = cell_of(hi, set.cell_);
            if (!std::isfinite(lo) || !std::isfinite(hi) || first[ax] > last[ax]) empty = true;
            // The subtraction is done in 64 bits, since two 32-bit cell numbers can lie almost
            // 2^32 apart.
            const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(last[ax]) - first[ax]) + 1;
            // Both factors are capped at one past the limit, so the product cannot overflow and
            // still shows that the limit was passed. A box of 300 x 300 x 1 cells counts 90000 and
            // is stored as 65537.
            cells = std::min<std::uint64_t>(cells * std::min<std::uint64_t>(span, kMaxCellsPerTriangle + 1),
                                            kMaxCellsPerTriangle + 1);
        }
        if (empty) continue;
        // A huge triangle over tiny cells would fill the map without end:
        // it is kept out of the grid and offered to every query instead.
        if (cells > kMaxCellsPerTriangle) {
            set.everywhere_.push_back(k);
            continue;
        }
        // The counters are 64-bit so that a last cell at the 32-bit maximum does not overflow on
        // the final increment.
        for (std::int64_t x = first[0]; x <= last[0]; ++x)
            for (std::int64_t y = first[1]; y <= last[1]; ++y)
                for (std::int64_t z = first[2]; z <= last[2]; ++z)
                    set.cells_[CellKey{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                                       static_cast<std::int32_t>(z)}]
                        .push_back(k);
    }
    // Stamp 0 means not yet seen: query raises its counter before using it, so the first query
    // runs with stamp 1.
    set.stamps_.assign(set.tris_.size(), 0);
    return set;
}

// The returned reference points at the set's own list, which the next query overwrites; a caller
// must finish with it first.
const std::vector<std::uint32_t>& CollisionSet::query(const Vec3f& lo, const Vec3f& hi) {
    ++query_stamp_;
    candidates_.clear();
    std::array<std::int32_t, 3> first{}, last{};
    for (int ax = 0; ax < 3; ++ax) {
        first[ax] = cell_of(lo[ax], cell_);
        last[ax] = cell_of(hi[ax], cell_);
    }
    const std::int64_t dx = static_cast<std::int64_t>(last[0]) - first[0];
    const std::int64_t dy = static_cast<std::int64_t>(last[1]) - first[1];
    const std::int64_t dz = static_cast<std::int64_t>(last[2]) - first[2];
    // Products of differences up to 2^32 each: compare in long double so
    // the test itself cannot overflow. A box flat on one axis has a product
    // of 0 however long it is; counting its cells as well keeps a long
    // axis-aligned ray from walking billions of empty cells.
    const long double walked = (static_cast<long double>(dx) + 1) * (static_cast<long double>(dy) + 1) *
                               (static_cast<long double>(dz) + 1);
    // A cube of 17 cells a side has differences of 16, product 4096, and is still walked; 18 a
    // side gives 4913 and takes every triangle. A flat run of 70001 cells has product 0 but is
    // caught by the second test.
    if (static_cast<long double>(dx) * dy * dz > 4096.0L || walked > static_cast<long double>(kMaxWalkedCells)) {
        candidates_.resize(tris_.size());
        for (std::uint32_t k = 0; k < tris_.size(); ++k) candidates_[k] = k;
        return candidates_;
    }
    // A triangle sits in several cells, so its stamp marks it as already offered in this query.
    // Raising the counter clears all marks at once.
    auto offer = [&](std::uint32_t k) {
        if (stamps_[k] != query_stamp_) {
            stamps_[k] = query_stamp_;
            candidates_.push_back(k);
        }
    };
    if (dx >= 0 && dy >= 0 && dz >= 0 && !cells_.empty()) {
        for (std::int64_t x = first[0]; x <= last[0]; ++x)
            for (std::int64_t y = first[1]; y <= last[1]; ++y)
                for (std::int64_t z = first[2]; z <= last[2]; ++z) {
                    auto it = cells_.find(CellKey{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                                                  static_cast<std::int32_t>(z)});
                    if (it == cells_.end()) continue;
                    for (std::uint32_t k : it->second) offer(k);
                }
    }
    for (std::uint32_t k : everywhere_) offer(k);
    return candidates_;
}

// Distances are in world units because the direction is normalised first; a direction of almost no
// length is replaced by straight down. A miss returns the default RayHit, whose t is -1.
RayHit CollisionSet::ray(const Vec3f& o, const Vec3f& dir, float max_distance) {
    const float len = std::sqrt(dot(dir, dir));
    const Vec3f d = len > 1e-9f ? mul(dir, 1.0f / len) : Vec3f{0, -1, 0};
    const Vec3f e = add(o, mul(d, max_distance));
    Vec3f lo, hi;
    for (int ax = 0; ax < 3; ++ax) {
        // An infinite max_distance times a zero direction component is NaN; the ray does not move
        // on that axis, so the origin's coordinate is used.
        const float end = std::isnan(e[ax]) ? o[ax] : e[ax];
        lo[ax] = std::min(o[ax], end);
        hi[ax] = std::max(o[ax], end);
    }
    float best = max_distance;
    std::optional<std::uint32_t> hit;
    for (std::uint32_t k : query(lo, hi)) {
        const auto& [a, b, c] = tris_[k];
        // Solves o + t*d = a + u*e1 + v*e2 for t, u and v. A determinant near zero means the ray
        // runs parallel to the triangle, and either sign is accepted, so both faces can be hit.
        const Vec3f e1 = sub(b, a), e2 = sub(c, a), p = cross(d, e2);
        const float det = dot(e1, p);
        if (std::fabs(det) < 1e-9f) continue;
        const float inv = 1.0f / det;
        const Vec3f s = sub(o, a);
        const float u = dot(s, p) * inv;
        if (!(u >= 0 && u <= 1)) continue;
        const Vec3f q = cross(s, e1);
        const float v = dot(d, q) * inv;
        if (v < 0 || u + v > 1) continue;
        const float t = dot(e2, q) * inv;
        // The lower bound keeps a ray that starts on a surface from hitting it at once. A hit
        // exactly at max_distance does not count.
        if (t > 1e-4f && t < best) {
            best = t;
            hit = k;
        }
    }
    if (!hit) return {};
    return RayHit{best, normals_[*hit]};
}

// Pushes the centre out of one triangle after another, each test using the centre already moved by
// the earlier ones. Since a push can drive the sphere into a neighbour, the search repeats until a
// pass touches nothing, four passes at most.
SpherePush CollisionSet::sphere(const Vec3f& centre, float radius) {
    Vec3f p = centre;
    const float r = std::max(radius, 0.001f);
    Vec3f sum{0, 0, 0};
    SpherePush out;
    for (int passes = 1;; ++passes) {
        const std::vector<std::uint32_t>& cand = query(sub(p, {r, r, r}), add(p, {r, r, r}));
        if (cand.empty()) break;
        bool touched = false;
        for (std::uint32_t k : cand) {
            const auto& [a, b, c] = tris_[k];
            const Vec3f v = sub(p, closest_point_on_triangle(p, a, b, c));
            if (!(dot(v, v) < r * r)) continue;
            const float dist = std::sqrt(dot(v, v));
            // A centre lying on the triangle gives no direction to push in, so the stored normal
            // is used. Otherwise the push leads away from the closest point: radius 1 at distance
            // 0.6 moves by 0.4.
            const Vec3f n = dist > 1e-5f ? mul(v, 1.0f / dist) : normals_[k];
            const float pen = r - dist;
            p = add(p, mul(n, pen));
            sum = add(sum, mul(n, pen));
            // Counts pushes, not distinct triangles: one triangle can count again in a later pass.
            ++out.hits;
            out.depth = std::max(out.depth, pen);
            touched = true;
        }
        if (!touched || passes == 4) break;
    }
    out.centre = p;
    if (out.hits > 0) {
        const float len = std::sqrt(dot(sum, sum));
        out.normal = len > 1e-9f ? mul(sum, 1.0f / len) : Vec3f{0, -1, 0};
    }
    return out;
}

std::vector<std::uint32_t> overlapping_circles(const std::vector<float>& ax, const std::vector<float>& ay,
                                               const std::vector<float>& ar, const std::vector<float>& bx,
                                               const std::vector<float>& by, const std::vector<float>& br) {
    // Lists of unequal length are cut to the shortest, so a circle lacking a coordinate or radius
    // is ignored.
    const std::size_t na = std::min({ax.size(), ay.size(), ar.size()});
    const std::size_t nb = std::min({bx.size(), by.size(), br.size()});
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < na; ++i)
        for (std::size_t j = 0; j < nb; ++j) {
            const float rs = ar[i] + br[j], dx = ax[i] - bx[j], dy = ay[i] - by[j];
            // Comparing squares avoids a square root. Radii 1 and 2 at distance 3 give 9 > 9, so
            // touching circles are left out.
            if (rs * rs > dx * dx + dy * dy) {
                out.push_back(static_cast<std::uint32_t>(i));
                out.push_back(static_cast<std::uint32_t>(j));
            }
        }
    return out;
}

}  // namespace tovu::game
