// The geometry the scene built-ins draw or answer without a camera: nine
// wire shapes, closed solids made of their three-cycles, a mesh's boundary
// edges and its bounding box.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "game/ttm1_mesh.h"

namespace tovu::game {

using ShapePoint = std::array<float, 3>;

struct WireShape {
    std::vector<ShapePoint> vertices;
    std::vector<std::array<std::uint32_t, 2>> edges;
};

struct SolidShape {
    std::vector<ShapePoint> vertices;
    std::vector<std::array<std::uint32_t, 3>> triangles;
};

// Kinds 1 tetrahedron, 2 octahedron, 3 icosahedron, 4 torus, 5 sphere,
// 6 circle, 7 star, 8 grid; any other kind a cube. `segments` is used as
// given (callers clamp it).
WireShape wire_shape(std::int32_t kind, std::int32_t segments);
// Kind 0 is the twelve-triangle cube; other kinds are the 12-segment wire
// shape's triangles (kind 9 as kind 2).
SolidShape solid_shape(std::int32_t kind);

// Boundary edges (used by exactly one triangle, ends compared at 1/20
// unit) of every part (part < 0) or one part; at most `max_edges` edges,
// six numbers each. A part out of range gives none.
std::vector<float> mesh_open_edges(const GameMesh& mesh, std::int64_t part, std::uint64_t max_edges);
// Min x, y, z then max x, y, z over the positions (NaN coordinates skipped);
// +inf and -inf when there are none.
std::array<float, 6> mesh_bounds(const GameMesh& mesh, std::int64_t part);

}  // namespace tovu::game
