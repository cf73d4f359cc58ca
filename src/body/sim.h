// The rest shape (a signed-distance grid of the figure or of a model) and
// the body simulation: a wave grid cut from it, coupled to the membrane.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "body/membrane.h"
#include "body/params.h"
#include "body/skeleton.h"
#include "body/wave_grid.h"

namespace tovu::body {

struct BodyRestShape {
    std::vector<float> sdf;
    BodySkeleton skeleton;
    GridGeometry geometry;
    std::uint64_t up = 1;
    float dt = 0;
};

struct BodySim {
    WaveGrid grid;
    MembraneState membrane;
    std::vector<std::uint32_t> surface_cells;
    std::vector<float> drive;
    GridGeometry acoustic_geometry;
    std::uint64_t total_steps = 1, mem_every = 1;
    MembraneParams mp;
    std::uint64_t reinit_every = 1, membrane_updates = 0;
    float mem_dt = 0, reinit_band = 6;
    bool drive_energy = true;
};

inline constexpr std::uint64_t kRestGridLimit = 80'000'000;

std::variant<BodyRestShape, std::string> body_rest_shape_build(const ParamMap& p, const std::vector<float>* soup);
std::variant<BodySim, std::string> body_wave_grid_setup(const ParamMap& p, const std::vector<BodySource>& sources,
                                                       const BodyRestShape& rest);
// Steps in chunks of mem_every until done or the budget (milliseconds) is spent.
void body_sim_advance(BodySim& s, float budget_ms);

GridSlice body_sim_slice(const BodySim& s, std::uint64_t axis, float t);
// The field at points, normalised over the surface cells.
std::vector<float> body_sim_surface_field(const BodySim& s, const std::vector<float>& points, bool energy);

// Milliseconds on a monotonic clock.
double monotonic_ms();

}  // namespace tovu::body
