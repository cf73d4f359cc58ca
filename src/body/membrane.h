// The body's surface as a level set that the sound field moves: the
// per-cell update (tension, drive, pull to the rest shape), sub-stepping,
// and reinitialisation toward a distance function near the surface.
#pragma once

#include <span>
#include <vector>

#include "body/grid.h"

namespace tovu::body {

struct MembraneState {
    std::vector<float> field;  // current, negative inside
    std::vector<float> aux;    // the rest shape
    std::vector<float> next;
    GridGeometry geometry;
};

// The name the deformation code gives the membrane's level-set state.
using Rozuziro = MembraneState;

struct MembraneParams {
    float tension = 0.5f, coupling = 1, threshold = 0, stiffness = 1, relief = 0.008f, band = 6;
};

// Takes the distance field, reinitialises it (12 sweeps, band of 8 cells)
// and keeps the result as the rest shape.
MembraneState membrane_new(const GridSpec& g, std::vector<float> distance);
void membrane_reinit(MembraneState& m, std::uint64_t iterations, float band_cells);
void membrane_advance(MembraneState& m, const MembraneParams& p, float span, const GridSpec& drive_geometry,
                      const std::vector<float>& drive);
// (min(0, least rest - field), max(0, largest)) over cells within 2 cells of the rest surface.
std::pair<float, float> membrane_displacement_range(const MembraneState& m);

// What one sub-step of the advance reads.
struct MembraneUpdateContext {
    const MembraneState& membrane;
    const MembraneParams& params;
    const GridSpec& drive_grid;
    const std::vector<float>& drive;
    float dt, rate, pull, band;  // band in world units
};
// z slice k of the next field (nx * ny values) from the current field.
void membrane_update_chunk(const MembraneUpdateContext& c, std::size_t k, std::span<float> out);

// What one reinitialisation sweep reads.
struct MembraneReinitContext {
    const GridSpec& grid;
    const float* phi;
    const float* phi0;  // the field as it was before the first sweep
    float band, dt;     // world units
};
void membrane_reinit_chunk(const MembraneReinitContext& c, std::size_t k, std::span<float> out);

}  // namespace tovu::body
