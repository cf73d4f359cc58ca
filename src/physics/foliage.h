// Seeded plants for game scenes: a recursive branching tree as six-sided
// tubes with a leaf card at every tip, a wind sway that bends the mesh in
// place, and a scatter of plant instances around a point. The same seed
// always gives the same plants.
#pragma once

#include <cstdint>
#include <vector>

#include "physics/vec.h"

namespace tovu::physics {

struct TreeParams {
    std::uint64_t seed = 1;
    float trunk_length = 2;
    float trunk_radius = 0.1f;
    std::uint32_t branch_count = 3;
    std::uint32_t max_depth = 4;
    float radius_ratio = 0.6f;
    float spread = 0.6f;
    float leaf_size = 0.3f;
    float flex = 1;
};

struct BranchSegment {
    Vec3 start, end;
    float radius = 0;
    std::uint32_t depth = 0;
    float sway = 0;
};

struct FoliageMesh {
    std::vector<Vec3> branch_positions;
    std::vector<Vec3> branch_normals;
    std::vector<std::uint32_t> branch_indices;
    std::vector<Vec3> leaf_positions;
    std::vector<Vec3> leaf_normals;
    std::vector<std::uint32_t> leaf_indices;
    std::vector<float> branch_weights;
};

struct FoliageInstance {
    Vec3 position;
    float scale = 0.15f, tilt = 0, yaw = 0;
};

// The xorshift generator the plants draw from.
struct FoliageRng {
    std::uint64_t state;
    explicit FoliageRng(std::uint64_t seed) : state(seed ^ 0xDEADBEEFCAFEBABEull) {}
    float next();
};

// Most segments one tree grows and most instances one scatter places:
// deeper trees stop growing new levels at the limit, larger counts are
// lowered to it.
inline constexpr std::uint64_t kMaxTreeSegments = std::uint64_t{1} << 18;
inline constexpr std::uint32_t kMaxScatter = std::uint32_t{1} << 20;

std::vector<BranchSegment> tree_grow(const TreeParams& params, Vec3 start, Vec3 direction, float radius,
                                     std::uint32_t depth, float sway, FoliageRng& rng);
FoliageMesh tree_mesh_build(const TreeParams& params);
// Stops at the shorter of branch_positions and branch_weights.
void foliage_sway(const TreeParams& params, FoliageMesh& mesh, float wind_x, float wind_z, float strength,
                  float time);
std::vector<FoliageInstance> foliage_scatter(Vec3 centre, float radius, std::uint32_t count, std::uint64_t seed);

}  // namespace tovu::physics
