/*
 * Converts a triangle soup into a signed distance field on a regular grid, with the mask and
 * distance tools this needs. Triangles are sampled into a shell of cells, the shell is thickened
 * to close holes, and a flood from the grid border finds what lies outside. The remaining cells
 * give a signed distance, which is shifted back by the thickening, and thin pieces lost in that
 * shift are merged in again. Grids are flat arrays indexed i + nx * (j + ny * k), and the distance
 * transform runs along x, y and z in turn on squared values.
 */
#include "body/sdf.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "body/mask_kernels.h"

namespace tovu::body {

namespace {

// A NaN counts as missing, so the other value wins. Plain std::min would give a result that
// depends on argument order.
float nanmin(float a, float b) { return std::isnan(a) ? b : (std::isnan(b) ? a : std::min(a, b)); }

}  // namespace

// Computes d[q] as the minimum over p of (q - p)^2 + f[p], in linear time, from the lower envelope
// of parabolas. v holds the apex of each parabola kept and z the position where it takes over. For
// f = 0, 9, 0 the middle parabola is removed again and d is 0, 1, 0. f and d must not overlap,
// because f is still read at earlier apexes after d has been written there.
void distance_transform_1d(const float* f, float* d, std::size_t n, std::vector<std::int64_t>& v,
                           std::vector<float>& z) {
    if (n == 0) return;
    v.resize(n);
    z.resize(n + 1);
    const float inf = std::numeric_limits<float>::infinity();
    std::size_t k = 0;
    v[0] = 0;
    z[0] = -inf;
    z[1] = inf;
    auto sq = [](std::int64_t q) { return static_cast<float>(q * q); };
    for (std::size_t q = 1; q < n; ++q) {
        auto qi = static_cast<std::int64_t>(q);
        float s;
        for (;;) {
            std::int64_t vk = v[k];
            s = ((f[q] + sq(qi)) - (f[vk] + sq(vk))) / static_cast<float>(2 * (qi - vk));
            // A parabola is dropped when the new one overtakes it before its own range begins. The
            // k == 0 test keeps the first from being popped and k from wrapping, and the negated
            // comparison also stops on NaN.
            if (k == 0 || !(z[k] >= s)) break;
            --k;
        }
        ++k;
        v[k] = qi;
        z[k] = s;
        // The infinite end bound stops the scan below from running past the last parabola.
        z[k + 1] = inf;
    }
    k = 0;
    for (std::size_t q = 0; q < n; ++q) {
        while (z[k + 1] < static_cast<float>(q)) ++k;
        float dq = static_cast<float>(static_cast<std::int64_t>(q) - v[k]);
        d[q] = dq * dq + f[v[k]];
    }
}

// The size of scratch.out is the row length, so the caller must set it first. A zero length
// returns early, as the loop would never advance. Results go through scratch.out because the
// transform cannot work in place.
SdfRowScratch& sdf_row_pass(SdfRowScratch& scratch, std::span<float> rows) {
    const std::size_t n = scratch.out.size();
    if (n == 0) return scratch;
    for (std::size_t r = 0; r + n <= rows.size(); r += n) {
        float* row = rows.data() + r;
        distance_transform_1d(row, scratch.out.data(), n, scratch.apex, scratch.bounds);
        std::copy(scratch.out.begin(), scratch.out.end(), row);
    }
    return scratch;
}

// Distances come out in cells, not world units, so callers scale by the cell size. Values stay
// squared through the three passes, since each pass adds its own squared offset, and the root is
// taken once at the end.
std::vector<float> distance_transform_3d(const std::vector<std::uint8_t>& mask, const GridGeometry& g) {
    std::size_t nx = g.nx, ny = g.ny, nz = g.nz, n = nx * ny * nz;
    std::vector<float> f;
    f.reserve(n);
    mask_to_distance_seed(std::span(mask).first(std::min(mask.size(), n)), f);
    if (n == 0) return f;
    std::size_t rows = ny * nz;
    std::size_t tasks = std::min<std::size_t>(rows, 64);
    parallel_for(tasks, [&](std::size_t t) {
        SdfRowScratch scratch;
        scratch.out.resize(nx);
        // Integer division splits the rows without gap or overlap: 100 rows in 64 tasks start 0 to
        // 1, then 1 to 3. Each task has its own scratch, so no buffer is shared.
        std::size_t from = t * rows / tasks, to = (t + 1) * rows / tasks;
        sdf_row_pass(scratch, std::span<float>(f.data() + from * nx, (to - from) * nx));
    });
    std::size_t longest = std::max({nx, ny, nz});
    std::vector<float> in(longest), out(longest);
    std::vector<std::int64_t> v;
    std::vector<float> z;
    for (std::size_t k = 0; k < nz; ++k)
        for (std::size_t i = 0; i < nx; ++i) {
            // Cells along y are not adjacent in memory, so each column is gathered, transformed
            // and scattered back; the z pass does the same.
            for (std::size_t j = 0; j < ny; ++j) in[j] = f[i + nx * (j + ny * k)];
            distance_transform_1d(in.data(), out.data(), ny, v, z);
            for (std::size_t j = 0; j < ny; ++j) f[i + nx * (j + ny * k)] = out[j];
        }
    for (std::size_t j = 0; j < ny; ++j)
        for (std::size_t i = 0; i < nx; ++i) {
            for (std::size_t k = 0; k < nz; ++k) in[k] = f[i + nx * (j + ny * k)];
            distance_transform_1d(in.data(), out.data(), nz, v, z);
            for (std::size_t k = 0; k < nz; ++k) f[i + nx * (j + ny * k)] = out[k];
        }
    parallel_for(nz, [&](std::size_t k) {
        for (std::size_t i = k * nx * ny; i < (k + 1) * nx * ny; ++i) f[i] = std::sqrt(f[i]);
    });
    return f;
}

// One transform runs from the mask and one from its complement, so cells on both sides get a
// distance. Each parallel task fills one z slab of the result.
std::vector<float> signed_distance_from_mask(const std::vector<std::uint8_t>& inside, const GridGeometry& g) {
    Mask outside = mask_not(inside);
    std::vector<float> din = distance_transform_3d(inside, g);
    std::vector<float> dout = distance_transform_3d(outside, g);
    std::vector<float> out(inside.size());
    std::size_t slab = g.nx * g.ny;
    parallel_for(g.nz, [&](std::size_t k) { signed_distance_combine(inside, din, dout, g.cell, k * slab, (k + 1) * slab, out); });
    return out;
}

void dilate_mask(std::vector<std::uint8_t>& mask, const GridGeometry& g, std::uint64_t steps) {
    std::size_t nx = g.nx, ny = g.ny, nz = g.nz;
    std::vector<std::uint8_t> snap;
    for (std::uint64_t s = 0; s < steps; ++s) {
        // Reading from a snapshot limits growth to one cell a step; otherwise a newly set cell
        // would spread along the scan within the same pass. With six neighbours, a lone cell away
        // from the border grows to 7 cells, then 25.
        snap = mask;
        for (std::size_t k = 0; k < nz; ++k)
            for (std::size_t j = 0; j < ny; ++j)
                for (std::size_t i = 0; i < nx; ++i) {
                    std::size_t c = i + nx * (j + ny * k);
                    if (snap[c]) continue;
                    if ((i > 0 && snap[c - 1]) || (i + 1 < nx && snap[c + 1]) || (j > 0 && snap[c - nx]) ||
                        (j + 1 < ny && snap[c + nx]) || (k > 0 && snap[c - nx * ny]) || (k + 1 < nz && snap[c + nx * ny]))
                        mask[c] = 1;
                }
    }
}

// Each pass blurs along x, y and z with weights 1/4, 1/2, 1/4. They sum to 1, so a constant field
// is unchanged. At the border a cell stands in for its missing neighbour, and reading from the
// copy s keeps the parallel slabs independent.
void smooth_field(std::vector<float>& f, const GridGeometry& g, std::uint64_t passes) {
    std::size_t nx = g.nx, ny = g.ny, nz = g.nz;
    if (nx * ny * nz == 0) return;
    std::vector<float> s;
    const std::size_t n[3] = {nx, ny, nz};
    const std::size_t stride[3] = {1, nx, nx * ny};
    for (std::uint64_t p = 0; p < passes; ++p)
        for (int axis = 0; axis < 3; ++axis) {
            s = f;
            parallel_for(nz, [&](std::size_t k) {
                for (std::size_t j = 0; j < ny; ++j)
                    for (std::size_t i = 0; i < nx; ++i) {
                        std::size_t c = i + nx * (j + ny * k);
                        std::size_t coord = axis == 0 ? i : axis == 1 ? j : k;
                        std::size_t prev = coord > 0 ? c - stride[axis] : c;
                        std::size_t next = coord + 1 < n[axis] ? c + stride[axis] : c;
                        f[c] = (0.5f * s[c] + 0.25f * s[prev]) + 0.25f * s[next];
                    }
            });
        }
}

std::vector<float> mesh_to_sdf_grid(const std::vector<float>& soup, const GridGeometry& g, std::uint64_t seal) {
    std::size_t nx = g.nx, ny = g.ny, nz = g.nz, total = nx * ny * nz;
    if (total == 0) return {};
    std::vector<std::uint8_t> shell(total, 0);
    const float h = g.cell;
    for (std::size_t t = 0; t + 8 < soup.size(); t += 9) {
        const float* A = &soup[t];
        const float* B = &soup[t + 3];
        const float* C = &soup[t + 6];
        auto len = [](const float* p, const float* q) {
            float x = p[0] - q[0], y = p[1] - q[1], z = p[2] - q[2];
            return std::sqrt(x * x + y * y + z * z);
        };
        float L = std::fmax(std::fmax(len(A, B), len(B, C)), len(C, A));
        // Steps of at most 0.45 cell along the longest edge keep the samples dense enough to leave
        // no gaps in the shell. An edge of 1 with h = 0.1 gives 23 steps.
        float steps = std::ceil(L / (0.45f * h));
        std::uint64_t sn = steps > 0 ? (steps >= 1.8e19f ? UINT64_MAX : static_cast<std::uint64_t>(steps)) : 0;
        // At least one step marks the corners even of a degenerate triangle; the upper limit
        // bounds the work for a huge one.
        sn = std::clamp<std::uint64_t>(sn, 1, 4096);
        for (std::uint64_t i = 0; i <= sn; ++i)
            for (std::uint64_t j = 0; j <= sn - i; ++j) {
                float a = static_cast<float>(i) / static_cast<float>(sn), b = static_cast<float>(j) / static_cast<float>(sn);
                std::int64_t c[3];
                bool ok = true;
                for (int ax = 0; ax < 3; ++ax) {
                    float p = (1 - a - b) * A[ax] + a * B[ax] + b * C[ax];
                    float q = std::round((p - g.origin[ax]) / h);
                    // The negated test also rejects NaN, which must not reach the integer cast.
                    // Samples outside the grid are skipped.
                    if (!(q >= 0) || q >= static_cast<float>(ax == 0 ? nx : ax == 1 ? ny : nz)) {
                        ok = false;
                        break;
                    }
                    c[ax] = static_cast<std::int64_t>(q);
                }
                if (ok) shell[static_cast<std::size_t>(c[0]) + nx * (static_cast<std::size_t>(c[1]) + ny * static_cast<std::size_t>(c[2]))] = 1;
            }
    }
    // The thin shell is kept for the stray test further down, while the copy is thickened so that
    // holes narrower than about twice seal cells close.
    std::vector<std::uint8_t> sealed = shell;
    dilate_mask(sealed, g, seal);
    std::vector<std::uint8_t> outside(total, 0);
    std::vector<std::uint32_t> stack;
    auto visit = [&](std::size_t c) {
        if (!sealed[c] && !outside[c]) {
            // Marking a cell when it is pushed, not when popped, keeps it from entering the stack
            // twice.
            outside[c] = 1;
            stack.push_back(static_cast<std::uint32_t>(c));
        }
    };
    for (std::size_t k = 0; k < nz; ++k)
        for (std::size_t j = 0; j < ny; ++j) {
            bool face_row = k == 0 || k + 1 == nz || j == 0 || j + 1 == ny;
            for (std::size_t i = 0; i < nx; ++i)
                if (face_row || i == 0 || i + 1 == nx) visit(i + nx * (j + ny * k));
        }
    while (!stack.empty()) {
        std::size_t c = stack.back();
        stack.pop_back();
        // Undoes the flat index: with nx = 4 and ny = 3, cell 17 is i = 1, j = 1, k = 1.
        std::size_t i = c % nx, j = (c / nx) % ny, k = c / (nx * ny);
        if (i > 0) visit(c - 1);
        if (i + 1 < nx) visit(c + 1);
        if (j > 0) visit(c - nx);
        if (j + 1 < ny) visit(c + nx);
        if (k > 0) visit(c - nx * ny);
        if (k + 1 < nz) visit(c + nx * ny);
    }
    Mask inside = mask_not(outside);
    std::vector<float> field = signed_distance_from_mask(inside, g);
    // Takes back the thickening: seal 3 with h = 0.01 raises the field by 0.035.
    float off = (static_cast<float>(seal) + 0.5f) * h;
    for (float& v : field) v += off;
    Mask interior;
    interior.reserve(total);
    mask_and_not(inside, sealed, interior);
    // Growing the enclosed space by one cell more than the seal brings it back to the walls around
    // it. Shell cells it does not reach border no enclosed space, such as an open sheet, and the
    // shift above would erase them.
    dilate_mask(interior, g, seal + 1);
    Mask stray;
    stray.reserve(total);
    mask_and_not(shell, interior, stray);
    bool any = std::find(stray.begin(), stray.end(), 1) != stray.end();
    if (any) {
        std::vector<float> d = distance_transform_3d(stray, g);
        // Stray cells join as blobs of radius 0.75 cell: with h = 0.01, such a cell gets at most
        // -0.0075. The minimum acts as a union of the two shapes.
        for (std::size_t i = 0; i < total; ++i) field[i] = nanmin(field[i], (d[i] - 0.75f) * h);
    }
    smooth_field(field, g, 1);
    return field;
}

}  // namespace tovu::body
