/*
 * Turns a scalar field on a grid into an indexed triangle mesh and then reworks that mesh in place
 * or by copy. body_mesh_from_field runs the whole chain: extraction, smoothing, vertex merging,
 * normals, texture coordinates. Extraction keeps one vertex per crossed grid segment in a shared
 * map, so neighbouring tetrahedra reuse indices instead of duplicating points, and the later
 * passes depend on that sharing for their adjacency. Normals and texture coordinates are derived
 * from final positions, so they have to be recomputed after a pass that moves or merges vertices.
 * The remaining helpers measure, orient or append triangles.
 */
#include "body/mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "body/mask_kernels.h"
#include "body/skeleton.h"
#include "body/vertex_sampling.h"

namespace tovu::body {

// Sums the raw cross product of each triangle into its three corners, then normalises. The cross
// product's length is twice the triangle's area, so large triangles weigh more in a shared
// vertex's normal. Triangles with an index past the vertex count are skipped.
void mesh_compute_normals(BodyMesh& m) {
    std::size_t nv = m.vertex_count();
    m.normals.assign(m.positions.size(), 0.0f);
    if (m.positions.empty()) return;
    if (m.indices.size() >= 3) {
        const float* P = m.positions.data();
        for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
            std::uint32_t a = m.indices[t], b = m.indices[t + 1], c = m.indices[t + 2];
            if (a >= nv || b >= nv || c >= nv) continue;
            float ux = P[3 * b] - P[3 * a], uy = P[3 * b + 1] - P[3 * a + 1], uz = P[3 * b + 2] - P[3 * a + 2];
            float vx = P[3 * c] - P[3 * a], vy = P[3 * c + 1] - P[3 * a + 1], vz = P[3 * c + 2] - P[3 * a + 2];
            float nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
            for (std::uint32_t k : {a, b, c}) {
                m.normals[3 * k] += nx;
                m.normals[3 * k + 1] += ny;
                m.normals[3 * k + 2] += nz;
            }
        }
    }
    for (std::size_t v = 0; v < nv; ++v) {
        float* n = &m.normals[3 * v];
        float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // The negated test also catches a NaN length. Vertices no triangle uses, or whose
        // contributions cancel, get +y instead of a division by a near-zero length.
        if (m.indices.size() < 3 || !(len > 1e-20f)) {
            n[0] = 0;
            n[1] = 1;
            n[2] = 0;
        } else {
            n[0] /= len;
            n[1] /= len;
            n[2] /= len;
        }
    }
}

void mesh_compute_uvs(BodyMesh& m) {
    if (m.positions.empty()) return;
    // Starting from reversed infinities lets the first number replace both ends. NaN coordinates
    // are tested per axis, so a vertex with a bad x still contributes its y.
    const float inf = std::numeric_limits<float>::infinity();
    float lx = inf, hx = -inf, ly = inf, hy = -inf;
    std::size_t nv = m.vertex_count();
    for (std::size_t v = 0; v < nv; ++v) {
        float x = m.positions[3 * v], y = m.positions[3 * v + 1];
        if (!std::isnan(x)) lx = std::min(lx, x), hx = std::max(hx, x);
        if (!std::isnan(y)) ly = std::min(ly, y), hy = std::max(hy, y);
    }
    const float lo[2] = {lx, ly};
    // The extent has a floor of 1e-6, so a mesh that is flat in x or y passes on a nonzero size.
    // An axis with no numbers gives -inf here and also falls back to the floor.
    const float size[2] = {hx - lx > 1e-6f ? hx - lx : 1e-6f, hy - ly > 1e-6f ? hy - ly : 1e-6f};
    m.uvs = planar_uvs(m.positions, lo, size);
}

std::size_t mesh_open_edge_count(const BodyMesh& m) {
    std::unordered_map<std::uint64_t, std::uint32_t> uses;
    for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3)
        for (int e = 0; e < 3; ++e) {
            std::uint32_t a = m.indices[t + e], b = m.indices[t + (e + 1) % 3];
            // Ordering the ends makes both directions of an edge share one key: 5 to 2 and 2 to 5
            // both become 2 in the high half and 5 in the low half.
            if (a > b) std::swap(a, b);
            ++uses[(std::uint64_t{a} << 32) | b];
        }
    std::size_t open = 0;
    // A count of one is a border and three or more is a branching edge; both are counted as open.
    for (const auto& [k, n] : uses) open += n != 2;
    return open;
}

// The corners are read from positions at once, so a, b and c must already be stored there. A
// zero-area triangle has a dot product of 0 and keeps the order a, b, c.
void push_oriented_triangle(const std::vector<float>& positions, std::vector<std::uint32_t>& indices, std::uint32_t a,
                            std::uint32_t b, std::uint32_t c, const std::array<float, 3>& dir) {
    const float* P = positions.data();
    float ux = P[3 * b] - P[3 * a], uy = P[3 * b + 1] - P[3 * a + 1], uz = P[3 * b + 2] - P[3 * a + 2];
    float vx = P[3 * c] - P[3 * a], vy = P[3 * c + 1] - P[3 * a + 1], vz = P[3 * c + 2] - P[3 * a + 2];
    float nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    if (nx * dir[0] + ny * dir[1] + nz * dir[2] >= 0) indices.insert(indices.end(), {a, b, c});
    else indices.insert(indices.end(), {a, c, b});
}

std::optional<std::pair<std::array<float, 3>, std::array<float, 3>>> mesh_bounds(const std::vector<float>& positions) {
    if (positions.empty()) return std::nullopt;
    std::array<float, 3> lo, hi;
    points_bounds(positions, lo, hi);
    return std::pair{lo, hi};
}

std::vector<std::array<float, 3>> cube_corners(float h, std::int32_t a, std::int32_t b) {
    std::vector<std::array<float, 3>> out;
    // Corner 5 is binary 101, which gives (h, -h, h).
    for (std::int32_t k = a; k < b; ++k) out.push_back({k & 1 ? h : -h, k & 2 ? h : -h, k & 4 ? h : -h});
    return out;
}

bool mesh_is_watertight(const BodyMesh& m) { return m.triangle_count() > 0 && mesh_open_edge_count(m) == 0; }

void push_triangle_vertices(std::vector<float>& out, const float a[3], const float b[3], const float c[3]) {
    out.insert(out.end(), a, a + 3);
    out.insert(out.end(), b, b + 3);
    out.insert(out.end(), c, c + 3);
}

void mesh_transform(std::vector<float>& positions, float scale, const float offset[3]) {
    for (std::size_t i = 0; i + 2 < positions.size(); i += 3)
        for (int a = 0; a < 3; ++a) positions[i + a] = positions[i + a] * scale + offset[a];
}

// Builds compressed adjacency: the neighbours of v are list[offsets[v]] up to, but not including,
// list[offsets[v + 1]], in ascending order. One triangle 0, 1, 2 with nv = 4 gives offsets 0, 2,
// 4, 6, 6 and list 1, 2, 0, 2, 0, 1; vertex 3 has an empty range.
VertexNeighbours vertex_neighbours(std::size_t nv, const std::vector<std::uint32_t>& idx) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
    pairs.reserve(idx.size() * 2);
    for (std::size_t t = 0; t + 2 < idx.size(); t += 3) {
        std::uint32_t a = idx[t], b = idx[t + 1], c = idx[t + 2];
        pairs.insert(pairs.end(), {{a, b}, {b, a}, {b, c}, {c, b}, {c, a}, {a, c}});
    }
    std::sort(pairs.begin(), pairs.end());
    // An edge shared by two triangles was entered twice. Without this step its far end would count
    // double in the neighbour means.
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    VertexNeighbours out;
    out.offsets.assign(nv + 1, 0);
    for (const auto& p : pairs)
        if (p.first < nv) ++out.offsets[p.first + 1];
    // Counts were stored one slot late, so this running sum turns them into start offsets. The
    // list below is filled from the same sorted pairs with the same filter, which keeps both in
    // step.
    for (std::size_t v = 0; v < nv; ++v) out.offsets[v + 1] += out.offsets[v];
    out.list.reserve(pairs.size());
    for (const auto& p : pairs)
        if (p.first < nv) out.list.push_back(p.second);
    return out;
}

namespace {

// Moves each vertex by the fraction k toward the mean of its neighbours, or away from it when k is
// negative. The arrays in and out must be different, since neighbours are read after earlier
// vertices have been written.
void laplacian_pass(const VertexNeighbours& nb, const std::vector<float>& in, std::vector<float>& out, float k) {
    std::size_t nv = nb.offsets.size() - 1;
    for (std::size_t v = 0; v < nv; ++v) {
        std::uint64_t b = nb.offsets[v], e = nb.offsets[v + 1];
        // A vertex without neighbours is copied, because out still holds data from an earlier pass
        // and the mean would divide by zero.
        if (b == e) {
            for (int a = 0; a < 3; ++a) out[3 * v + a] = in[3 * v + a];
            continue;
        }
        float inv = 1.0f / static_cast<float>(e - b);
        for (int a = 0; a < 3; ++a) {
            float s = 0;
            for (std::uint64_t i = b; i < e; ++i) s += in[3 * nb.list[i] + a];
            float mean = s * inv;
            out[3 * v + a] = in[3 * v + a] + k * (mean - in[3 * v + a]);
        }
    }
}

}  // namespace

// Each iteration shrinks with 0.5 and then inflates with -0.53, which removes fine bumps without
// the steady loss of volume that plain averaging causes. The second pass writes back to
// m.positions, so the result is there after each full iteration. Connectivity never changes, so
// one adjacency serves all iterations.
void taubin_smooth(BodyMesh& m, std::uint64_t iterations) {
    if (iterations == 0 || m.indices.empty()) return;
    VertexNeighbours nb = vertex_neighbours(m.vertex_count(), m.indices);
    std::vector<float> q(m.positions.size());
    m.positions.resize(m.vertex_count() * 3);
    q.resize(m.positions.size());
    for (std::uint64_t it = 0; it < iterations; ++it) {
        laplacian_pass(nb, m.positions, q, 0.5f);
        laplacian_pass(nb, q, m.positions, -0.53f);
    }
}

namespace {

// Converting an out-of-range float to an integer is undefined, so NaN and both ends are handled
// first. The literal 2147483647.0f rounds to 2^31, hence the >= test.
std::int32_t sat_i32(float v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

struct CellKey {
    std::int32_t x, y, z;
    bool operator==(const CellKey&) const = default;
};
struct CellHash {
    std::size_t operator()(const CellKey& k) const {
        // The casts to 32 bits stop negative cell numbers from sign-extending. Collisions cost
        // only time, since equality compares all three fields.
        std::uint64_t h = static_cast<std::uint32_t>(k.x) * 0x9E3779B97F4A7C15ull;
        h ^= static_cast<std::uint32_t>(k.y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
        h ^= static_cast<std::uint32_t>(k.z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
        return static_cast<std::size_t>(h);
    }
};
struct TriHash {
    std::size_t operator()(const std::array<std::uint32_t, 3>& t) const {
        return CellHash{}(CellKey{static_cast<std::int32_t>(t[0]), static_cast<std::int32_t>(t[1]),
                                  static_cast<std::int32_t>(t[2])});
    }
};

}  // namespace

// Merges all vertices in the same cube of side cell into their average. A cell that is zero,
// negative or NaN turns the pass off and returns a full copy; otherwise the result has positions
// and indices only.
BodyMesh cluster_decimate(const BodyMesh& m, float cell) {
    if (!(cell > 0) || m.indices.empty()) return m;
    std::unordered_map<CellKey, std::uint32_t, CellHash> cells;
    std::vector<std::array<float, 4>> acc;
    std::size_t nv = m.vertex_count();
    std::vector<std::uint32_t> cluster(nv);
    for (std::size_t v = 0; v < nv; ++v) {
        const float* p = &m.positions[3 * v];
        // floor, not truncation, keeps cells equal in size around zero: with cell 1, -0.2 goes to
        // cell -1 and 0.2 to cell 0, where truncation would merge them.
        CellKey k{sat_i32(std::floor(p[0] / cell)), sat_i32(std::floor(p[1] / cell)), sat_i32(std::floor(p[2] / cell))};
        // Clusters are numbered in order of first appearance, so the new vertex order follows the
        // input and not the hash order.
        auto [it, fresh] = cells.try_emplace(k, static_cast<std::uint32_t>(acc.size()));
        if (fresh) acc.push_back({0, 0, 0, 0});
        auto& a = acc[it->second];
        a[0] += p[0];
        a[1] += p[1];
        a[2] += p[2];
        a[3] += 1;
        cluster[v] = it->second;
    }
    BodyMesh out;
    out.positions.reserve(acc.size() * 3);
    for (const auto& a : acc) out.positions.insert(out.positions.end(), {a[0] / a[3], a[1] / a[3], a[2] / a[3]});
    std::unordered_set<std::array<std::uint32_t, 3>, TriHash> seen;
    for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        std::uint32_t A = cluster[m.indices[t]], B = cluster[m.indices[t + 1]], C = cluster[m.indices[t + 2]];
        // A triangle with two corners in one cluster has collapsed to a line or a point.
        if (A == B || B == C || A == C) continue;
        std::array<std::uint32_t, 3> key{A, B, C};
        // Only the lookup key is sorted. The triangle is stored as A, B, C to keep its winding,
        // and of several triangles on the same three clusters the first one stays.
        std::sort(key.begin(), key.end());
        if (!seen.insert(key).second) continue;
        out.indices.insert(out.indices.end(), {A, B, C});
    }
    return out;
}

namespace {

// The vertex on the segment between two grid points, keyed by the pair of
// point indices (smaller first, 32 bits each), for one extraction.
using EdgeVertexMap = std::unordered_map<std::uint64_t, std::uint32_t>;

// Working state of one extraction. It refers to the caller's values and geometry, which must
// outlive it, and collects the mesh and the edge map as cells are visited.
struct Extraction {
    const std::vector<float>& values;
    const GridGeometry& g;
    float iso;
    BodyMesh mesh;
    EdgeVertexMap edges;

    // Values within 1e-7 of the level become +1e-7, so no corner sits exactly on it. Corners of
    // opposite sign then always differ, which keeps the division in tetra_edge_vertex away from
    // zero.
    float shifted(std::uint64_t i) const {
        float d = values[i] - iso;
        return std::fabs(d) < 1e-7f ? 1e-7f : d;
    }
    std::array<float, 3> pos(std::uint64_t i) const {
        // Undoes x + nx * (y + ny * z): with nx = 4 and ny = 3, point 17 is x = 1, y = 1, z = 1.
        std::uint64_t x = i % g.nx, y = (i / g.nx) % g.ny, z = i / (g.nx * g.ny);
        return {static_cast<float>(x) * g.cell + g.origin[0], static_cast<float>(y) * g.cell + g.origin[1],
                static_cast<float>(z) * g.cell + g.origin[2]};
    }
    std::array<float, 3> centroid(const std::uint64_t* pts, int n) const {
        std::array<float, 3> c{0, 0, 0};
        for (int i = 0; i < n; ++i) {
            auto p = pos(pts[i]);
            for (int k = 0; k < 3; ++k) c[k] += p[k];
        }
        for (int k = 0; k < 3; ++k) c[k] /= static_cast<float>(n);
        return c;
    }
};

// The vertex on the segment between grid points a and b where the field
// crosses the level, made on first request and shared afterwards.
std::uint32_t tetra_edge_vertex(Extraction& ex, std::uint64_t a, std::uint64_t b) {
    std::uint64_t lo = std::min(a, b), hi = std::max(a, b);
    std::uint64_t key = (lo << 32) | (hi & 0xFFFFFFFFull);
    auto it = ex.edges.find(key);
    if (it != ex.edges.end()) return it->second;
    float da = ex.shifted(a), db = ex.shifted(b);
    // Linear interpolation measured from a: da = -1 and db = 3 give t = 0.25, a quarter of the way
    // to b.
    float t = da / (da - db);
    auto pa = ex.pos(a), pb = ex.pos(b);
    auto idx = static_cast<std::uint32_t>(ex.mesh.positions.size() / 3);
    for (int k = 0; k < 3; ++k) ex.mesh.positions.push_back(pa[k] + t * (pb[k] - pa[k]));
    ex.edges.emplace(key, idx);
    return idx;
}

// One tetrahedron of a cell: its corner numbers split by side, each the
// grid index of that corner of the cell.
void tetra_triangles(Extraction& ex, const std::vector<int>& inside, const std::vector<int>& outside,
                     const std::uint64_t cell[8]) {
    std::uint64_t in[4], out[4];
    int ni = 0, no = 0;
    for (int k : inside) in[ni++] = cell[k];
    for (int k : outside) out[no++] = cell[k];
    if (ni == 0 || no == 0) return;
    auto ci = ex.centroid(in, ni), co = ex.centroid(out, no);
    // Points from the inside corners to the outside ones, so the triangles face out whatever order
    // the corners came in.
    std::array<float, 3> dir{co[0] - ci[0], co[1] - ci[1], co[2] - ci[2]};
    auto vertex = [&](std::uint64_t a, std::uint64_t b) { return tetra_edge_vertex(ex, a, b); };
    std::vector<float>& P = ex.mesh.positions;
    std::vector<std::uint32_t>& I = ex.mesh.indices;
    // One corner alone on its side cuts off a tip: the three edges leaving it give one triangle.
    // The next case is the same with the lone corner outside.
    if (ni == 1) {
        std::uint32_t a = vertex(in[0], out[0]), b = vertex(in[0], out[1]), c = vertex(in[0], out[2]);
        push_oriented_triangle(P, I, a, b, c, dir);
    } else if (ni == 3) {
        std::uint32_t a = vertex(out[0], in[0]), b = vertex(out[0], in[1]), c = vertex(out[0], in[2]);
        push_oriented_triangle(P, I, a, b, c, dir);
    } else {
        // Two against two cuts a quad. Successive vertices share a grid corner, so a, b, c, d runs
        // round its border and the split along a-c is valid; swapping c and d would make the two
        // triangles cross.
        std::uint32_t a = vertex(in[0], out[0]), b = vertex(in[0], out[1]), c = vertex(in[1], out[1]),
                      d = vertex(in[1], out[0]);
        push_oriented_triangle(P, I, a, b, c, dir);
        push_oriented_triangle(P, I, a, c, d, dir);
    }
}

// Each row walks from corner 0 to corner 7 one axis at a time, and the six rows are the six axis
// orders. Opposite faces of the cell get matching diagonals, such as 1-7 and 0-6 in x, so
// neighbouring cells split their common face alike and the surface joins without cracks.
constexpr int kTetra[6][4] = {{0, 1, 3, 7}, {0, 1, 5, 7}, {0, 2, 3, 7}, {0, 2, 6, 7}, {0, 4, 5, 7}, {0, 4, 6, 7}};

}  // namespace

BodyMesh march_tetrahedra(const std::vector<float>& values, const GridGeometry& g, float iso) {
    Extraction ex{values, g, iso, {}, {}};
    if (g.nx < 2 || g.ny < 2 || g.nz < 2 || values.size() < g.points()) return {};
    const std::uint64_t sx = 1, sy = g.nx, sz = g.nx * g.ny;
    for (std::uint64_t z = 0; z + 1 < g.nz; ++z)
        for (std::uint64_t y = 0; y + 1 < g.ny; ++y)
            for (std::uint64_t x = 0; x + 1 < g.nx; ++x) {
                std::uint64_t base = x + g.nx * (y + g.ny * z);
                std::uint64_t c[8];
                std::array<float, 8> d;
                float lo = INFINITY, hi = -INFINITY;
                for (int k = 0; k < 8; ++k) {
                    c[k] = base + ((k & 1) ? sx : 0) + ((k & 2) ? sy : 0) + ((k & 4) ? sz : 0);
                    d[static_cast<std::size_t>(k)] = ex.shifted(c[k]);
                    lo = std::min(lo, d[static_cast<std::size_t>(k)]);
                    hi = std::max(hi, d[static_cast<std::size_t>(k)]);
                }
                // Cells wholly on one side have no crossing. No surface is added at the grid's
                // border, so a shape that reaches it stays open there.
                if (!(lo < 0) || hi < 0) continue;
                for (const auto& t : kTetra)
                    tetra_triangles(ex, cell_corners_inside(t, d), cell_corners_outside(t, d), c);
            }
    return std::move(ex.mesh);
}

BodyMesh body_mesh_from_field(const std::vector<float>& values, const GridGeometry& g, float iso,
                              std::uint64_t smooth, float decimate) {
    BodyMesh m = march_tetrahedra(values, g, iso);
    // Smoothing needs the extracted connectivity, and decimation drops the other attributes, so
    // normals and texture coordinates come last.
    taubin_smooth(m, smooth);
    m = cluster_decimate(m, decimate);
    mesh_compute_normals(m);
    mesh_compute_uvs(m);
    return m;
}

void vertex_field_smooth(std::vector<float>& field, const VertexNeighbours& nb, int passes) {
    for (int pass = 0; pass < passes; ++pass) {
        // The snapshot makes the result independent of vertex order. A value of 4 with neighbours
        // 0 and 2 becomes 0.5 * 1 + 0.5 * 4 = 2.5.
        std::vector<float> copy = field;
        for (std::size_t v = 0; v < field.size() && v + 1 < nb.offsets.size(); ++v) {
            std::uint64_t from = nb.offsets[v], to = nb.offsets[v + 1];
            float sum = 0, count = 0;
            for (std::uint64_t k = from; k < to && k < nb.list.size(); ++k)
                if (nb.list[k] < copy.size()) sum += copy[nb.list[k]], count += 1;
            if (count > 0) field[v] = 0.5f * (sum / count) + 0.5f * copy[v];
        }
    }
}

}  // namespace tovu::body
