/*
 * Simulates two dyes carried by a flow on a grid, each field a flat list with cell (x, y) at x + y
 * * width. liquid_new must size the fields first; liquid_splat then adds dye and liquid_step moves
 * everything on by dt. A step lets the dye push the velocity, makes the velocity nearly
 * divergence-free with liquid_project, and carries velocity and then dye along it with
 * liquid_advect. The scratch fields hold the old values during those passes. liquid_mix and the
 * functions after it only read the dyes.
 */
#include "physics/liquid.h"

#include <algorithm>
#include <cmath>

#include "gfx/worker_pool.h"

namespace tovu::physics {

namespace {

void liquid_build_tables(LiquidGrid& g) {
    NeighbourTables x = liquid_neighbours(g.width, g.wrap), y = liquid_neighbours(g.height, g.wrap);
    g.x_prev = std::move(x.prev);
    g.x_next = std::move(x.next);
    g.y_prev = std::move(y.prev);
    g.y_next = std::move(y.next);
    // Remembers the mode the tables were built for, so liquid_project can rebuild them after
    // g.wrap has changed.
    g.tables_wrap = g.wrap;
}

// One advection pass: dst(x, y) = sample of src at (x - du dt, y - dv dt).
void liquid_advect(const LiquidGrid& g, const std::vector<float>& src, std::vector<float>& dst,
                   const std::vector<float>& du, const std::vector<float>& dv, float dt) {
    for (std::uint64_t y = 0; y < g.height; ++y)
        for (std::uint64_t x = 0; x < g.width; ++x) {
            const std::size_t i = x + y * g.width;
            // Looking backwards gives each cell exactly one value. dst must not be src, because
            // samples read neighbours that an in-place pass would already have overwritten.
            dst[i] = liquid_sample(g, src, static_cast<float>(x) - du[i] * dt, static_cast<float>(y) - dv[i] * dt);
        }
}

}  // namespace

bool liquid_size_allowed(std::uint64_t width, std::uint64_t height) {
    width = std::max<std::uint64_t>(width, 2);
    height = std::max<std::uint64_t>(height, 2);
    // The sides are tested before the product, which could otherwise wrap: 2^32 by 2^32 is 0 in 64
    // bits.
    return width <= kMaxLiquidSide && height <= kMaxLiquidSide && width * height <= kMaxLiquidCells;
}

NeighbourTables liquid_neighbours(std::uint64_t n, bool wrap) {
    NeighbourTables t;
    t.prev.resize(n);
    t.next.resize(n);
    for (std::uint64_t i = 0; i < n; ++i) {
        if (wrap) {
            // Adding n before subtracting 1 keeps the unsigned value from wrapping at i = 0. For n
            // = 4 the cell before 0 is 3; without wrap it is 0 itself.
            t.prev[i] = (i + n - 1) % n;
            t.next[i] = (i + 1) % n;
        } else {
            t.prev[i] = i > 0 ? i - 1 : 0;
            t.next[i] = std::min(i + 1, n - 1);
        }
    }
    return t;
}

LiquidGrid liquid_new(std::uint64_t width, std::uint64_t height) {
    LiquidGrid g;
    // Sides of 0 and 1 are raised to 2, the same minimum liquid_size_allowed assumes.
    g.width = width < 3 ? 2 : width;
    g.height = height < 3 ? 2 : height;
    const std::size_t cells = g.width * g.height;
    for (std::vector<float>* f : {&g.u, &g.v, &g.dye_a, &g.dye_b, &g.scratch_a, &g.scratch_b, &g.pressure, &g.divergence})
        f->assign(cells, 0.0f);
    liquid_build_tables(g);
    return g;
}

float liquid_sample(const LiquidGrid& g, const std::vector<float>& f, float x, float y) {
    const float w = static_cast<float>(g.width), h = static_cast<float>(g.height);
    // A NaN must go before the casts to integer below, which are undefined for it.
    if (std::isnan(x)) x = 0;
    if (std::isnan(y)) y = 0;
    if (g.wrap) {
        x = std::fmod(x, w);
        // fmod keeps the sign, so at width 4 a coordinate of -0.5 needs the width added to become
        // 3.5.
        if (x < 0) x += w;
        y = std::fmod(y, h);
        if (y < 0) y += h;
        if (std::isnan(x)) x = 0;  // an infinite coordinate
        if (std::isnan(y)) y = 0;
    } else {
        // Stopping just short of the last column leaves a right-hand neighbour: at width 4, x is
        // at most 2.999, between columns 2 and 3.
        x = std::clamp(x, 0.0f, w - 1.001f);
        y = std::clamp(y, 0.0f, h - 1.001f);
    }
    const std::uint64_t x0 = std::min(static_cast<std::uint64_t>(std::floor(x)), g.width - 1);
    const std::uint64_t y0 = std::min(static_cast<std::uint64_t>(std::floor(y)), g.height - 1);
    const std::uint64_t x1 = g.wrap ? (x0 + 1) % g.width : std::min(x0 + 1, g.width - 1);
    const std::uint64_t y1 = g.wrap ? (y0 + 1) % g.height : std::min(y0 + 1, g.height - 1);
    const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    const float f00 = f[x0 + y0 * g.width], f10 = f[x1 + y0 * g.width];
    const float f01 = f[x0 + y1 * g.width], f11 = f[x1 + y1 * g.width];
    const float top = f00 + (f10 - f00) * fx;
    const float bottom = f01 + (f11 - f01) * fx;
    return top + (bottom - top) * fy;
}

void liquid_project(LiquidGrid& g) {
    if (g.wrap != g.tables_wrap) liquid_build_tables(g);
    const std::uint64_t w = g.width;
    for (std::uint64_t y = 0; y < g.height; ++y) {
        const std::uint64_t up = g.y_prev[y] * w, down = g.y_next[y] * w, row = y * w;
        for (std::uint64_t x = 0; x < w; ++x) {
            // Stored negated and halved, so that the sweeps below can add it directly to the four
            // neighbouring pressures.
            g.divergence[row + x] =
                -0.5f * (g.u[row + g.x_next[x]] - g.u[row + g.x_prev[x]] + g.v[down + x] - g.v[up + x]);
            g.pressure[row + x] = 0;
        }
    }
    // Pressures are updated in place, so later cells already use this sweep's values. Eight sweeps
    // from zero reduce the divergence but do not remove it entirely.
    for (int sweep = 0; sweep < 8; ++sweep)
        for (std::uint64_t y = 0; y < g.height; ++y) {
            const std::uint64_t up = g.y_prev[y] * w, down = g.y_next[y] * w, row = y * w;
            for (std::uint64_t x = 0; x < w; ++x)
                g.pressure[row + x] = (g.divergence[row + x] + g.pressure[row + g.x_prev[x]] +
                                       g.pressure[row + g.x_next[x]] + g.pressure[up + x] + g.pressure[down + x]) *
                                      0.25f;
        }
    for (std::uint64_t y = 0; y < g.height; ++y) {
        const std::uint64_t up = g.y_prev[y] * w, down = g.y_next[y] * w, row = y * w;
        for (std::uint64_t x = 0; x < w; ++x) {
            // Subtracting the pressure slope is what cancels the divergence; it waits for the
            // sweeps to finish.
            g.u[row + x] -= 0.5f * (g.pressure[row + g.x_next[x]] - g.pressure[row + g.x_prev[x]]);
            g.v[row + x] -= 0.5f * (g.pressure[down + x] - g.pressure[up + x]);
        }
    }
}

void liquid_step(LiquidGrid& g, float dt) {
    g.phase += 0.25f * dt;
    const std::size_t cells = g.u.size();
    for (std::size_t i = 0; i < cells; ++i) {
        // The second dye pulls with 0.55 of the first one's weight: one unit of each gives 1.55.
        const float b = g.dye_a[i] + 0.55f * g.dye_b[i];
        g.u[i] += g.gravity_x * b * dt;
        g.v[i] += g.gravity_y * b * dt;
        // Damping is per step, whatever dt is: 100 steps leave about 45% of the speed.
        g.u[i] *= 0.992f;
        g.v[i] *= 0.992f;
    }
    liquid_project(g);
    g.scratch_a = g.u;
    g.scratch_b = g.v;
    liquid_advect(g, g.scratch_a, g.u, g.scratch_a, g.scratch_b, dt);
    // Uses the copies, since g.u already holds new values and both components must be traced
    // through the same old flow.
    liquid_advect(g, g.scratch_b, g.v, g.scratch_a, g.scratch_b, dt);
    // Advection brings divergence back, so the flow is corrected again before it carries the dye.
    liquid_project(g);
    g.scratch_a = g.dye_a;
    liquid_advect(g, g.scratch_a, g.dye_a, g.u, g.v, dt);
    g.scratch_b = g.dye_b;
    liquid_advect(g, g.scratch_b, g.dye_b, g.u, g.v, dt);
    for (std::size_t i = 0; i < cells; ++i) {
        g.dye_a[i] = std::max(g.dye_a[i] * 0.9995f, 0.0f);
        g.dye_b[i] = std::max(g.dye_b[i] * 0.9995f, 0.0f);
    }
}

void liquid_step_all(std::vector<LiquidGrid>& grids, float dt) {
    if (grids.size() <= 1) {
        for (LiquidGrid& g : grids) liquid_step(g, dt);
        return;
    }
    // Each task touches only its own grid, so the steps need no locking between them.
    gfx::shared_pool().run(grids.size(), [&](std::size_t i) { liquid_step(grids[i], dt); });
}

void liquid_splat(LiquidGrid& g, float x, float y, std::int32_t dye, float amount, float radius) {
    const float r = std::max(radius, 0.5f);
    // The box is clipped to the grid and does not wrap round, even when g.wrap is set. Clipping in
    // double comes before the casts to unsigned, which cannot take negative values.
    const double lo_x = std::max(std::floor(static_cast<double>(x) - r), 0.0);
    const double hi_x = std::min(std::ceil(static_cast<double>(x) + r), static_cast<double>(g.width - 1));
    const double lo_y = std::max(std::floor(static_cast<double>(y) - r), 0.0);
    const double hi_y = std::min(std::ceil(static_cast<double>(y) + r), static_cast<double>(g.height - 1));
    // Comparisons written so that a NaN centre or radius gives an empty box.
    if (!(lo_x <= hi_x) || !(lo_y <= hi_y)) return;
    std::vector<float>& field = dye == 1 ? g.dye_b : g.dye_a;
    for (auto j = static_cast<std::uint64_t>(lo_y); j <= static_cast<std::uint64_t>(hi_y); ++j)
        for (auto i = static_cast<std::uint64_t>(lo_x); i <= static_cast<std::uint64_t>(hi_x); ++i) {
            const float dx = static_cast<float>(i) - x, dy = static_cast<float>(j) - y;
            const float d2 = dx * dx + dy * dy;
            if (!(d2 <= r * r)) continue;
            // The amount falls off linearly to 0 at the rim: with radius 4, a cell at distance 1
            // gets 0.75 of it.
            field[i + j * g.width] += (1.0f - std::sqrt(d2) / r) * amount;
        }
}

// The share of dyed cells that hold both dyes above the threshold: 50 shared cells out of 200 dyed
// give 0.25. A grid with no dyed cell gives 0.
float liquid_mix(const LiquidGrid& g) {
    std::uint64_t either = 0, both = 0;
    for (std::size_t i = 0; i < g.dye_a.size(); ++i) {
        const bool a = g.dye_a[i] > 0.02f, b = g.dye_b[i] > 0.02f;
        either += a || b;
        both += a && b;
    }
    if (either == 0) return 0;
    return std::min(static_cast<float>(both) / static_cast<float>(either), 1.0f);
}

double liquid_dye_a_total(const LiquidGrid& g) {
    // Summed in double so that small cells are not lost against a large total.
    double s = 0;
    for (float x : g.dye_a) s += x;
    return s;
}

double liquid_dye_b_total(const LiquidGrid& g) {
    double s = 0;
    for (float x : g.dye_b) s += x;
    return s;
}

float liquid_dye_a_at(const LiquidGrid& g, std::uint64_t x, std::uint64_t y) {
    // Coordinates past the edge read the nearest edge cell.
    return g.dye_a[std::min(x, g.width - 1) + std::min(y, g.height - 1) * g.width];
}

float liquid_dye_b_at(const LiquidGrid& g, std::uint64_t x, std::uint64_t y) {
    return g.dye_b[std::min(x, g.width - 1) + std::min(y, g.height - 1) * g.width];
}

}  // namespace tovu::physics
