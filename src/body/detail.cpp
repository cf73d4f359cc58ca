/*
 * Refines a body mesh and presses fine relief into it. mesh_detail_apply splits each triangle into
 * four per pass, pulling new vertices onto the zero surface of the distance field, then moves
 * vertices along their normals. The offset of a vertex is a groove near the closest crease sample
 * plus noise that fades where the vertex value is small. Crease samples sit in a hashed grid, so a
 * vertex looks at 27 cells instead of whole curves. The normals are computed twice, first as
 * directions for the move and then for the moved surface.
 */
#include "body/detail.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tovu::body {

namespace {

// Converting an out-of-range float to int is undefined in C++, so large values saturate and NaN
// becomes 0.
std::int32_t to_i32(float f) {
    if (std::isnan(f)) return 0;
    if (f >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
    if (f <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(f);
}

// Hashes a lattice corner to a value in -1..1. The arithmetic is unsigned because it has to wrap.
// The same corner gives the same value from every cell that touches it, which keeps the noise
// continuous; corner (0, 0, 0) hashes to 0 and so gives -1.
float corner_value(std::int32_t a, std::int32_t b, std::int32_t c) {
    std::uint32_t h = static_cast<std::uint32_t>(a) * 0x9E3779B1u ^ static_cast<std::uint32_t>(b) * 0x85EBCA6Bu ^
                      static_cast<std::uint32_t>(c) * 0xC2B2AE35u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return static_cast<float>(h) * (1.0f / 4294967296.0f) * 2 - 1;
}

float value_noise(float X, float Y, float Z) {
    float fx0 = std::floor(X), fy0 = std::floor(Y), fz0 = std::floor(Z);
    std::int32_t ix = to_i32(fx0), iy = to_i32(fy0), iz = to_i32(fz0);
    float fx = X - fx0, fy = Y - fy0, fz = Z - fz0;
    // This easing has zero slope at 0 and 1, so the noise shows no kinks at cell borders: 0.25
    // becomes 2.5 * 0.0625 = 0.15625.
    float sx = (3 - 2 * fx) * fx * fx, sy = (3 - 2 * fy) * fy * fy, sz = (3 - 2 * fz) * fz * fz;
    auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
    float zs[2];
    for (int k = 0; k < 2; ++k) {
        float ys[2];
        for (int j = 0; j < 2; ++j)
            ys[j] = lerp(corner_value(ix, iy + j, iz + k), corner_value(ix + 1, iy + j, iz + k), sx);
        zs[k] = lerp(ys[0], ys[1], sy);
    }
    return lerp(zs[0], zs[1], sz);
}

// Takes up to three Newton steps from the midpoint toward the zero of the distance field. Without
// a field that covers the grid, the plain midpoint is returned.
std::array<float, 3> projected_midpoint(const float* a, const float* b, const std::vector<float>& sdf,
                                        const GridGeometry& g) {
    std::array<float, 3> p{(a[0] + b[0]) * 0.5f, (a[1] + b[1]) * 0.5f, (a[2] + b[2]) * 0.5f};
    if (sdf.empty() || g.points() == 0 || sdf.size() < g.points()) return p;
    float h = g.cell, s = 0.5f * h;
    auto f = [&](float x, float y, float z) {
        return grid_sample_clamped(g.nx, g.ny, g.nz, sdf, (x - g.origin[0]) / h, (y - g.origin[1]) / h,
                                   (z - g.origin[2]) / h);
    };
    for (int it = 0; it < 3; ++it) {
        float d = f(p[0], p[1], p[2]);
        // The two samples are half a cell either side, one cell apart, hence the division by h.
        float gx = (f(p[0] + s, p[1], p[2]) - f(p[0] - s, p[1], p[2])) / h;
        float gy = (f(p[0], p[1] + s, p[2]) - f(p[0], p[1] - s, p[2])) / h;
        float gz = (f(p[0], p[1], p[2] + s) - f(p[0], p[1], p[2] - s)) / h;
        float g2 = gx * gx + gy * gy + gz * gz;
        // Stops where the gradient is too flat to give a direction or the surface is over four
        // cells away. Otherwise a distance of 0.02 with gradient (2, 0, 0) moves x by 2 * 0.02 / 4
        // = 0.01.
        if (g2 < 1e-6f || std::fabs(d) > 4 * h) break;
        p[0] -= gx * d / g2;
        p[1] -= gy * d / g2;
        p[2] -= gz * d / g2;
    }
    return p;
}

}  // namespace

// Negative coordinates work through the mask: -1 becomes 0x1FFFFF.
std::uint64_t CreaseSampleGrid::key(std::int32_t x, std::int32_t y, std::int32_t z) {
    // 21 bits a coordinate; cells far apart may share a bucket, which only
    // costs distance tests.
    auto b = [](std::int32_t v) { return static_cast<std::uint64_t>(static_cast<std::uint32_t>(v) & 0x1FFFFFu); };
    return b(x) | (b(y) << 21) | (b(z) << 42);
}

// Cells are three widths wide and samples are aimed one width apart. A width of 0.002 and a length
// of 0.05 over two segments give 0.025 / 0.002 = 12.5, so 13 points per segment. The cell floor
// keeps later divisions by it valid at width 0.
CreaseSampleGrid crease_sample_grid(const std::vector<CreaseCurve>& curves, float width) {
    CreaseSampleGrid g;
    g.cell = std::max(3 * width, 1e-4f);
    for (const CreaseCurve& c : curves) {
        double segs = static_cast<double>(std::max<std::size_t>(c.segments.size(), 1));
        double n = std::ceil(static_cast<double>(c.length) / segs / (static_cast<double>(g.cell) / 3));
        // Written as a negation so that a NaN count also becomes 2.
        if (!(n >= 2)) n = 2;
        n = std::min(n, 400.0);
        std::vector<float> pts = crease_curve_sample(c, static_cast<std::int64_t>(n));
        for (std::size_t i = 0; i + 2 < pts.size(); i += 3) {
            float x = pts[i], y = pts[i + 1], z = pts[i + 2];
            g.cells[CreaseSampleGrid::key(to_i32(std::floor(x / g.cell)), to_i32(std::floor(y / g.cell)),
                                          to_i32(std::floor(z / g.cell)))]
                .push_back({x, y, z, c.weight});
        }
    }
    return g;
}

float detail_vertex_displacement(const std::array<float, 3>& p, float value, const CreaseSampleGrid& grid,
                                 const DetailSettings& s) {
    float c = grid.cell;
    std::int32_t cx = to_i32(std::floor(p[0] / c)), cy = to_i32(std::floor(p[1] / c)), cz = to_i32(std::floor(p[2] / c));
    float best = std::numeric_limits<float>::infinity(), w = 0;
    bool found = false;
    // Looking one cell to each side finds any sample nearer than one cell edge. The crease weight
    // comes from the nearest sample.
    for (int i = -1; i <= 1; ++i)
        for (int j = -1; j <= 1; ++j)
            for (int k = -1; k <= 1; ++k) {
                auto it = grid.cells.find(CreaseSampleGrid::key(cx + i, cy + j, cz + k));
                if (it == grid.cells.end()) continue;
                for (const CreaseSample& q : it->second) {
                    float dx = p[0] - q.x, dy = p[1] - q.y, dz = p[2] - q.z;
                    float d = std::sqrt(dx * dx + dy * dy + dz * dz);
                    if (d < best) {
                        best = d;
                        w = q.weight;
                        found = true;
                    }
                }
            }
    float groove = 0;
    // At width 0 this test fails, so the divisions by width are not reached.
    if (found && best < 3.5f * s.width) {
        float a = best / s.width, b = (best - 2.2f * s.width) / (0.9f * s.width);
        // A dip with a raised lip: at the centre it is close to -w * depth, and at 2.2 widths out
        // about +0.34 * w * depth.
        groove = -(std::exp(-a * a) - 0.35f * std::exp(-b * b)) * w * s.depth;
    }
    float noise = 0, amp = 1, freq = 1;
    for (int o = 0; o < 3; ++o) {
        float X = 17.0f * static_cast<float>(o) + p[0] * s.noise_freq * freq;
        noise += amp * value_noise(X, p[1] * s.noise_freq * freq, p[2] * s.noise_freq * freq);
        amp *= 0.5f;
        freq *= 2;
    }
    // The amplitudes 1, 0.5 and 0.25 sum to 1.75, so this brings the noise back to -1..1.
    noise /= 1.75f;
    // The noise is off at value 0 and full from a magnitude of 1; a magnitude of 0.25 gives 0.2
    // and so 40 percent.
    float av = std::fabs(value), fade = av / (av + 1);
    return groove + noise * std::min(2 * fade, 1.0f) * s.noise_amp;
}

BodyMesh mesh_detail_apply(const BodyMesh& mesh, const std::vector<float>& values, const std::vector<float>& sdf,
                           const GridGeometry& g, const std::vector<CreaseCurve>& curves, const DetailSettings& s) {
    BodyMesh m;
    m.positions = mesh.positions;
    std::size_t nv0 = m.positions.size() / 3;
    // Triangles with an index past the vertices are dropped here, because the code below indexes
    // without checks.
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3)
        if (mesh.indices[t] < nv0 && mesh.indices[t + 1] < nv0 && mesh.indices[t + 2] < nv0)
            m.indices.insert(m.indices.end(), &mesh.indices[t], &mesh.indices[t] + 3);
    std::vector<float> val = values;
    val.resize(nv0, 0.0f);
    // The size is tested before a pass, and a pass multiplies it by four, so 400000 triangles can
    // still grow to 1.6 million.
    for (std::uint64_t pass = 0; pass < s.subdivisions && m.indices.size() < 1200003; ++pass) {
        std::unordered_map<std::uint64_t, std::uint32_t> edges;
        std::vector<std::uint32_t> next;
        next.reserve(m.indices.size() * 4);
        // Neighbouring triangles must get the same new vertex, or the displaced surface would tear
        // along their edge. val grows together with the positions, so both keep the same indexing.
        auto mid = [&](std::uint32_t a, std::uint32_t b) {
            std::uint64_t key = (std::uint64_t{std::min(a, b)} << 32) | std::max(a, b);
            auto it = edges.find(key);
            if (it != edges.end()) return it->second;
            auto p = projected_midpoint(&m.positions[3 * std::size_t{a}], &m.positions[3 * std::size_t{b}], sdf, g);
            auto id = static_cast<std::uint32_t>(m.positions.size() / 3);
            m.positions.insert(m.positions.end(), p.begin(), p.end());
            val.push_back((val[a] + val[b]) * 0.5f);
            edges.emplace(key, id);
            return id;
        };
        for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
            std::uint32_t a = m.indices[t], b = m.indices[t + 1], c = m.indices[t + 2];
            std::uint32_t ab = mid(a, b), bc = mid(b, c), ca = mid(c, a);
            // Three corner triangles and the middle one, all wound like the original so that the
            // normals keep their side.
            next.insert(next.end(), {a, ab, ca, ab, b, bc, ca, bc, c, ab, bc, ca});
        }
        m.indices = std::move(next);
    }
    mesh_compute_normals(m);
    CreaseSampleGrid grid = crease_sample_grid(curves, s.width);
    std::size_t nv = m.positions.size() / 3;
    std::size_t nd = std::min(nv, val.size());
    std::vector<float> d(nd, 0.0f);
    // Each task writes its own slot, and positions move only after all offsets are known, so the
    // result does not depend on thread order.
    parallel_for(nd, [&](std::size_t i) {
        d[i] = detail_vertex_displacement({m.positions[3 * i], m.positions[3 * i + 1], m.positions[3 * i + 2]}, val[i],
                                          grid, s);
    });
    for (std::size_t i = 0; i < std::min(nd, m.normals.size() / 3); ++i)
        for (int k = 0; k < 3; ++k) m.positions[3 * i + k] += m.normals[3 * i + k] * d[i];
    mesh_compute_normals(m);
    mesh_compute_uvs(m);
    return m;
}

}  // namespace tovu::body
