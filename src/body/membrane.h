// The body's surface as a level set that the sound field moves: the
// per-cell update (tension, drive, pull to the rest shape), sub-stepping,
// and reinitialisation toward a distance function near the surface.
#pragma once

#include <vector>

#include "body/grid.h"

namespace tovu::body {

struct MembraneState {
    std::vector<float> field;  // current, negative inside
    std::vector<float> aux;    // the rest shape
    std::vector<float> next;
    GridGeometry geometry;
};

struct MembraneParams {
    float tension = 0.5f, coupling = 1, threshold = 0, stiffness = 1, relief = 0.008f, band = 6;
};

MembraneState level_set_new(const GridGeometry& g, std::vector<float> distance);
void level_set_reinit(MembraneState& m, std::uint64_t passes, float band_cells);
void membrane_advance(MembraneState& m, const MembraneParams& p, float span, const GridGeometry& drive_geometry,
                      const std::vector<float>& drive);
// (min(0, least rest - field), max(0, largest)) over cells within 2 cells of the rest surface.
std::pair<float, float> membrane_displacement_range(const MembraneState& m);

}  // namespace tovu::body
