// Two-dye grid liquids: a small periodic 2-D fluid whose dyes weigh on the
// flow (the second at 0.55 of the first) and sink under gravity; a few
// relaxation sweeps keep it nearly incompressible and semi-Lagrangian
// advection carries velocity and dyes. Cell (x, y) is index x + y * width,
// y grows downwards like the canvas; velocities are cells per second.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace tovu::physics {

struct LiquidGrid {
    std::uint64_t width = 2, height = 2;
    std::vector<float> u, v;
    std::vector<float> dye_a, dye_b;
    std::vector<float> scratch_a, scratch_b;
    std::vector<float> pressure, divergence;
    std::vector<std::uint64_t> x_prev, x_next, y_prev, y_next;
    float gravity_x = 0, gravity_y = 60;
    float phase = 0;
    std::array<float, 3> color_a{40, 110, 235}, color_b{240, 175, 45};
    bool wrap = true;
    bool rainbow = false;
    bool tables_wrap = true;
};

// Largest side and largest cell count of a grid; liquid_new refuses more
// (about 60 bytes a cell).
inline constexpr std::uint64_t kMaxLiquidSide = 8192;
inline constexpr std::uint64_t kMaxLiquidCells = std::uint64_t{1} << 22;

// Sides below 3 become 2. The caller checks the limits above first.
LiquidGrid liquid_new(std::uint64_t width, std::uint64_t height);
// True when liquid_new may build a grid of these sides.
bool liquid_size_allowed(std::uint64_t width, std::uint64_t height);
void liquid_step(LiquidGrid& grid, float dt);
// Steps every grid with the same dt, the grids in parallel on the shared
// worker pool; each grid's result is the one liquid_step gives.
void liquid_step_all(std::vector<LiquidGrid>& grids, float dt);
void liquid_splat(LiquidGrid& grid, float x, float y, std::int32_t dye, float amount, float radius);
float liquid_mix(const LiquidGrid& grid);
float liquid_sample(const LiquidGrid& grid, const std::vector<float>& field, float x, float y);
void liquid_project(LiquidGrid& grid);
struct NeighbourTables {
    std::vector<std::uint64_t> prev, next;
};
NeighbourTables liquid_neighbours(std::uint64_t count, bool wrap);
double liquid_dye_a_total(const LiquidGrid& grid);
double liquid_dye_b_total(const LiquidGrid& grid);
float liquid_dye_a_at(const LiquidGrid& grid, std::uint64_t x, std::uint64_t y);
float liquid_dye_b_at(const LiquidGrid& grid, std::uint64_t x, std::uint64_t y);

// The colour 0xRRGGBB of cell (min(x, width - 1), min(y, height - 1)):
// the background 0x05060E where it holds almost no dye, else the two dye
// colours mixed over the background, or a drifting hue in rainbow mode.
std::uint32_t liquid_draw_fields(const LiquidGrid& grid, std::uint64_t x, std::uint64_t y);

// A point and the outward normal of the surface a grid is wrapped around:
// shape 0 a flat square, 2 a cylinder, 3 a cone, 4 a bowl, anything else a
// sphere; u and v in 0..1.
struct SurfacePoint {
    std::array<float, 3> point, normal;
};
SurfacePoint liquid_surface_point(std::int32_t shape, float u, float v, std::array<float, 3> centre, float radius,
                                  float height);

}  // namespace tovu::physics
