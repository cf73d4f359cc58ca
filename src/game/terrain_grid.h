// The fixed procedural landscape of the terrain jobs: eight smooth hills on
// a world that repeats every 1440 units in x and z, with sine ripples that
// grow stronger on the hills. There is no seed: one world position always
// has one height, so neighbouring patches join without seams.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace tovu::game {

inline constexpr double kTerrainPeriod = 1440.0;
// The largest patch side a job computes: a million samples, some 34 MB of
// grid and several times that once handed to a program as numbers.
inline constexpr std::uint64_t kTerrainMaxSide = 1025;

// S x S samples, x-major: index i * S + j is the sample at x index i and
// z index j. The slope is the unit vector up and towards rising ground.
struct TerrainGrid {
    std::vector<double> heights, slope_x, slope_y, slope_z;
    double center_x = 0, center_z = 0;
    bool operator==(const TerrainGrid&) const = default;
};

// Samples per side of a patch, floor(2 * radius / step) + 2, or 0 when that
// is not positive or not a number. None when the side is unbounded or would
// need more than `max_side` samples (a zero step, a huge radius).
std::optional<std::uint64_t> terrain_grid_side(double step, double radius, std::uint64_t max_side);

// Height at periodic coordinates u, v (0..1440; the world origin is 720, 720).
double terrain_height_uv(double u, double v);
// The hills alone at u, v (what makes the ripples rough).
double terrain_hills_uv(double u, double v);

// The patch around (x, z): sample (i, j) at (x - radius + i * step,
// z - radius + j * step). Pure; sides beyond max_side give empty lists.
TerrainGrid terrain_generate_grid(double x, double z, double step, double radius,
                                  std::uint64_t max_side = kTerrainMaxSide);

}  // namespace tovu::game
