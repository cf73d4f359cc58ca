// Evenly spaced spots on the near-vertical faces of a mesh, each with a
// position and the outward normal (the side its vertex normals face): places
// to hang torches, posters or decals.
#pragma once

#include <cstdint>
#include <vector>

#include "game/ttm1_mesh.h"

namespace tovu::game {

// Six numbers per spot: x, y, z, nx, ny, nz, in the order found. `part`
// below 0 walks every part; one out of range walks none. A spot sits `drop`
// below its face's top edge, on faces at least 1.2 x drop tall, and none
// lies within `spacing` (raised to at least 1) of an earlier one.
std::vector<float> find_wall_spots(const GameMesh& mesh, std::int64_t part, float spacing, float drop);

}  // namespace tovu::game
