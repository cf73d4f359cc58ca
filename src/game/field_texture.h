// Field textures: a smooth, slowly drifting scalar field painted as a
// heat-map with contour lines, disturbed by point sources and marked with
// coloured spots. Scenes use them as animated floor and panel art.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "game/game_state.h"

namespace tovu::game {

struct FieldPaint {
    std::uint32_t side = 128;  // n x n texels; see field_texture_side
    double x0 = 0, y0 = 0;     // field position of the left and top edges
    double extent = 64;        // field units across the texture
    double time = 0;           // drift time
    std::vector<std::array<double, 4>> sources;  // x, y, strength, reach
    double contrast = 1.35;
    double gamma = 0.85;       // raised to at least 0.05 when painting
    double frequency = 9;      // contour lines per field unit; at least 1
    std::vector<std::array<double, 4>> spots;    // x, y, radius, 0xRRGGBB
    double base_alpha = 1;     // clamped to 0..1 when painting
};

// A requested side (negative and NaN as 0, saturating) clamped to 8..512 and
// rounded up to a power of two.
std::uint32_t field_texture_side(double requested);

// Numbers read four at a time; a trailing group of fewer is dropped.
std::vector<std::array<double, 4>> field_groups_of_four(const std::vector<double>& xs);

// One 0xAARRGGBB texel at column c, row r of a texture painted with `p`.
std::uint32_t field_texel(const FieldPaint& p, std::uint32_t c, std::uint32_t r);

// Every texel, rows computed in parallel on the shared worker pool.
GameImage paint_field_texture(const FieldPaint& p);

}  // namespace tovu::game
