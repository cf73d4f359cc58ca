/*
 * Generates wireframes from vertex lists and angle formulas, turns them into triangle solids, and
 * measures loaded meshes. Kinds given to wire_shape lead to one local builder each; the polyhedra
 * list only vertices and get their edges by distance, while the round shapes compute edge indices
 * from the order their vertices were pushed. solid_shape reuses those wires and looks for closed
 * triples of edges. The two mesh queries share one part selector and read the mesh without
 * changing it. No state is kept between calls.
 */
#include "game/scene_shapes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <unordered_map>

#include "platform/number_cast.h"

namespace tovu::game {
namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;

float dist2(const ShapePoint& a, const ShapePoint& b) {
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

// Two passes: the first finds the smallest squared distance, the second joins every pair within 1%
// of it, which absorbs rounding. In the octahedron neighbours are at 2 and opposite vertices at 4,
// so a limit of 2.02 yields its 12 edges. It suits only solids whose edges are all the shortest
// vertex distance; fewer than two vertices give no edges.
void nearest_pairs(WireShape& s) {
    float best = std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i < s.vertices.size(); ++i)
        for (std::size_t j = i + 1; j < s.vertices.size(); ++j) best = std::min(best, dist2(s.vertices[i], s.vertices[j]));
    for (std::size_t i = 0; i < s.vertices.size(); ++i)
        for (std::size_t j = i + 1; j < s.vertices.size(); ++j)
            if (dist2(s.vertices[i], s.vertices[j]) < 1.01f * best)
                s.edges.push_back({static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j)});
}

WireShape polyhedron(std::vector<ShapePoint> v) {
    WireShape s;
    s.vertices = std::move(v);
    nearest_pairs(s);
    return s;
}

// Sweeps a tube of m points round n steps. The tube centre is 0.72 from the axis and its radius
// 0.28, so the outer rim lies at 1. With n = 12, m is 6, giving 72 vertices and two edges from
// each, 144 in all.
WireShape torus(std::int32_t n) {
    const std::int32_t m = n < 10 ? 4 : n / 2;
    WireShape s;
    for (std::int32_t i = 0; i < n; ++i) {
        const float th = kTwoPi * static_cast<float>(i) / static_cast<float>(n);
        for (std::int32_t j = 0; j < m; ++j) {
            const float ph = kTwoPi * static_cast<float>(j) / static_cast<float>(m);
            const float r = 0.72f + 0.28f * std::cos(ph);
            s.vertices.push_back({r * std::cos(th), 0.28f * std::sin(ph), r * std::sin(th)});
        }
    }
    for (std::int32_t i = 0; i < n; ++i)
        for (std::int32_t j = 0; j < m; ++j) {
            const auto at = [m](std::int32_t a, std::int32_t b) { return static_cast<std::uint32_t>(a * m + b); };
            // The index a * m + b relies on the push order above, ring after ring. The modulo
            // closes both directions: with n = 12, ring 11 joins ring 0.
            s.edges.push_back({at(i, j), at(i, (j + 1) % m)});
            s.edges.push_back({at(i, j), at((i + 1) % n, j)});
        }
    return s;
}

// Stacks k - 1 rings between the poles, which get no vertex of their own. With n = 12, k is 6, so
// there are 5 rings and 60 vertices.
WireShape sphere(std::int32_t n) {
    const std::int32_t k = n < 8 ? 3 : n / 2;
    WireShape s;
    for (std::int32_t r = 1; r < k; ++r) {
        const float psi = kPi * static_cast<float>(r) / static_cast<float>(k);
        for (std::int32_t j = 0; j < n; ++j) {
            const float ph = kTwoPi * static_cast<float>(j) / static_cast<float>(n);
            s.vertices.push_back({std::sin(psi) * std::cos(ph), std::cos(psi), std::sin(psi) * std::sin(ph)});
        }
    }
    const std::int32_t rings = k - 1;
    for (std::int32_t r = 0; r < rings; ++r)
        for (std::int32_t j = 0; j < n; ++j) {
            const auto at = [n](std::int32_t a, std::int32_t b) { return static_cast<std::uint32_t>(a * n + b); };
            s.edges.push_back({at(r, j), at(r, (j + 1) % n)});
            // Unlike the torus, the last ring has no successor, so wrapping here would run lines
            // through the ball.
            if (r + 1 < rings) s.edges.push_back({at(r, j), at(r + 1, j)});
        }
    return s;
}

// Vertex i and the edge leaving it are pushed together; the modulo sends the last edge back to
// vertex 0. An n of 0 or less gives an empty shape.
WireShape circle(std::int32_t n) {
    WireShape s;
    for (std::int32_t i = 0; i < n; ++i) {
        const float a = kTwoPi * static_cast<float>(i) / static_cast<float>(n);
        s.vertices.push_back({std::cos(a), std::sin(a), 0.0f});
        s.edges.push_back({static_cast<std::uint32_t>(i), static_cast<std::uint32_t>((i + 1) % n)});
    }
    return s;
}

// Lays out two ten-point outlines, vertices 0 to 9 at z -0.25 and 10 to 19 at 0.25. Even points
// sit at radius 1 and odd ones at 0.42, and the quarter turn back puts point 0 at (0, -1). Twenty
// outline edges and ten struts make 30.
WireShape star() {
    WireShape s;
    for (float z : {-0.25f, 0.25f})
        for (int i = 0; i < 10; ++i) {
            const float a = kTwoPi * static_cast<float>(i) / 10.0f - kPi / 2.0f;
            const float r = i % 2 == 0 ? 1.0f : 0.42f;
            s.vertices.push_back({r * std::cos(a), r * std::sin(a), z});
        }
    for (std::uint32_t ring : {0u, 10u})
        for (std::uint32_t i = 0; i < 10; ++i) s.edges.push_back({ring + i, ring + (i + 1) % 10});
    for (std::uint32_t i = 0; i < 10; ++i) s.edges.push_back({i, i + 10});
    return s;
}

WireShape grid(std::int32_t n) {
    WireShape s;
    // The inclusive bound draws both borders: n = 2 gives t = -1, 0 and 1, hence three lines each
    // way.
    for (std::int32_t i = 0; i <= n; ++i) {
        const float t = -1.0f + 2.0f * static_cast<float>(i) / static_cast<float>(n);
        s.vertices.push_back({t, 0, -1});
        s.vertices.push_back({t, 0, 1});
        s.vertices.push_back({-1, 0, t});
        s.vertices.push_back({1, 0, t});
        // Each pass pushes exactly four vertices, so its first one has index 4 * i.
        const auto b = static_cast<std::uint32_t>(4 * i);
        s.edges.push_back({b, b + 1});
        s.edges.push_back({b + 2, b + 3});
    }
    return s;
}

// These put the polyhedron vertices at distance 1 from the origin: 3 * kC * kC and kA * kA + kB *
// kB are both 1.
constexpr float kC = 0.57735026f, kA = 0.5257311f, kB = 0.8506508f;

// Each argument names the bit of the corner number that sets the sign on that axis. With (0, 1, 2)
// corner 1 differs from corner 0 in x; with (2, 1, 0) it differs in z. The triangle list in
// solid_shape depends on the first numbering.
std::vector<ShapePoint> cube_corners(int xbit, int ybit, int zbit) {
    std::vector<ShapePoint> v;
    for (int i = 0; i < 8; ++i)
        v.push_back({(i >> xbit) & 1 ? kC : -kC, (i >> ybit) & 1 ? kC : -kC, (i >> zbit) & 1 ? kC : -kC});
    return v;
}

}  // namespace

WireShape wire_shape(std::int32_t kind, std::int32_t segments) {
    switch (kind) {
        // Four alternate cube corners: each two differ in exactly two signs, so all six pairs are
        // equally far apart and become edges.
        case 1: return polyhedron({{kC, kC, kC}, {kC, -kC, -kC}, {-kC, kC, -kC}, {-kC, -kC, kC}});
        case 2: return polyhedron({{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}});
        case 3:
            return polyhedron({{0, kA, kB}, {kA, kB, 0}, {kB, 0, kA}, {0, -kA, kB}, {-kA, kB, 0}, {kB, 0, -kA},
                               {0, kA, -kB}, {kA, -kB, 0}, {-kB, 0, kA}, {0, -kA, -kB}, {-kA, -kB, 0}, {-kB, 0, -kA}});
        case 4: return torus(segments);
        case 5: return sphere(segments);
        case 6: return circle(segments);
        case 7: return star();
        case 8: return grid(segments);
        default: return polyhedron(cube_corners(2, 1, 0));
    }
}

// The cube is spelled out because its square faces contain no three-cycle. Elsewhere a wire
// without three-cycles, such as the 12-segment torus, keeps its vertices and gets no triangles.
SolidShape solid_shape(std::int32_t kind) {
    SolidShape out;
    if (kind == 0) {
        out.vertices = cube_corners(0, 1, 2);
        // Two triangles per face, in the order -z, +z, -y, +y, -x, +x. All are wound alike: for
        // corners a, b, c the product (b - a) x (c - a) points into the cube. Keep that when
        // editing an entry.
        out.triangles = {{0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5}, {0, 4, 5}, {0, 5, 1},
                         {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}};
        return out;
    }
    const WireShape w = wire_shape(kind == 9 ? 2 : kind, 12);
    out.vertices = w.vertices;
    std::set<std::pair<std::uint32_t, std::uint32_t>> edges;
    // Smaller index first, so a closing edge such as {11, 0} is found as {0, 11} by the lookups
    // below.
    for (const auto& e : w.edges) edges.insert({std::min(e[0], e[1]), std::max(e[0], e[1])});
    const auto n = static_cast<std::uint32_t>(w.vertices.size());
    for (std::uint32_t e = 0; e < n; ++e)
        for (std::uint32_t f = e + 1; f < n; ++f) {
            if (!edges.contains({e, f})) continue;
            // Requiring e < f < g reports each triangle once. The corners are in index order, so
            // the winding does not tell which side faces out.
            for (std::uint32_t g = f + 1; g < n; ++g)
                if (edges.contains({e, g}) && edges.contains({f, g})) out.triangles.push_back({e, f, g});
        }
    return out;
}

namespace {

using EdgeKey = std::array<std::int64_t, 6>;

// Folds the six numbers by xor and multiply, with unsigned wraparound. Order affects the result,
// so both ends must be sorted before a key is built.
struct EdgeKeyHash {
    std::size_t operator()(const EdgeKey& k) const {
        std::uint64_t h = 1469598103934665603ull;
        for (std::int64_t v : k) h = (h ^ static_cast<std::uint64_t>(v)) * 1099511628211ull;
        return static_cast<std::size_t>(h);
    }
};

// Rounds to the nearest twentieth, so 1.0 and 1.02 both become 20 while 1.03 becomes 21. Points on
// either side of a rounding limit stay distinct however close they are.
std::array<std::int64_t, 3> quantised(const std::array<float, 3>& p) {
    return {platform::saturate_i64(std::round(static_cast<double>(p[0]) * 20.0)),
            platform::saturate_i64(std::round(static_cast<double>(p[1]) * 20.0)),
            platform::saturate_i64(std::round(static_cast<double>(p[2]) * 20.0))};
}

template <class Fn>
void for_parts(const GameMesh& mesh, std::int64_t part, Fn fn) {
    if (part < 0) {
        for (const MeshPart& p : mesh.parts) fn(p);
    } else if (static_cast<std::uint64_t>(part) < mesh.parts.size()) {
        fn(mesh.parts[static_cast<std::size_t>(part)]);
    }
}

}  // namespace

std::vector<float> mesh_open_edges(const GameMesh& mesh, std::int64_t part, std::uint64_t max_edges) {
    // One distinct edge: its unrounded ends as first met, the number of uses, and its rank of
    // discovery.
    struct Seen {
        std::array<float, 3> a, b;
        std::uint32_t count;
        std::size_t order;
    };
    std::unordered_map<EdgeKey, Seen, EdgeKeyHash> seen;
    for_parts(mesh, part, [&](const MeshPart& p) {
        for (const auto& t : p.triangles)
            for (int k = 0; k < 3; ++k) {
                const auto& a = p.positions[t[k]];
                const auto& b = p.positions[t[(k + 1) % 3]];
                auto qa = quantised(a), qb = quantised(b);
                // Neighbouring triangles usually run their common edge in opposite directions;
                // sorting the ends gives both the same key.
                if (qb < qa) std::swap(qa, qb);
                const EdgeKey key{qa[0], qa[1], qa[2], qb[0], qb[1], qb[2]};
                // An edge already present keeps its ends and rank; a new one starts at count 0 and
                // takes the map's size as rank. The increment below then serves both cases. Two
                // triangles sharing one edge leave five entries, one with count 2 and four open.
                auto [it, fresh] = seen.try_emplace(key, Seen{a, b, 0, seen.size()});
                ++it->second.count;
            }
    });
    // First-seen order, so the answer does not depend on the hash.
    std::vector<const Seen*> open;
    // Pointers into the map stay valid because nothing is inserted from here on.
    for (const auto& [key, s] : seen)
        if (s.count == 1) open.push_back(&s);
    std::sort(open.begin(), open.end(), [](const Seen* x, const Seen* y) { return x->order < y->order; });
    std::vector<float> out;
    // A max_edges of 0 is treated as 1.
    const std::uint64_t limit = std::max<std::uint64_t>(max_edges, 1);
    for (std::size_t i = 0; i < open.size() && i < limit; ++i) {
        out.insert(out.end(), open[i]->a.begin(), open[i]->a.end());
        out.insert(out.end(), open[i]->b.begin(), open[i]->b.end());
    }
    return out;
}

std::array<float, 6> mesh_bounds(const GameMesh& mesh, std::int64_t part) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    // The box starts inside out, so the first real coordinate on an axis replaces both its limits.
    std::array<float, 6> box{inf, inf, inf, -inf, -inf, -inf};
    for_parts(mesh, part, [&](const MeshPart& p) {
        for (const auto& v : p.positions)
            for (int k = 0; k < 3; ++k) {
                // Skipping is per coordinate: a vertex of (NaN, 2, 3) still widens y and z.
                if (std::isnan(v[k])) continue;
                box[k] = std::min(box[k], v[k]);
                box[k + 3] = std::max(box[k + 3], v[k]);
            }
    });
    return box;
}

}  // namespace tovu::game
