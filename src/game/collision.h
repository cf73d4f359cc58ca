// Collision sets: a mesh's triangles frozen in world space and indexed by a
// uniform grid of cubic cells, with ray and sphere queries over them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "game/ttm1_mesh.h"

namespace tovu::game {

using Vec3f = std::array<float, 3>;
using Mat3f = std::array<float, 9>;  // row-major

// A rotation by `angle` radians about the vertical (y) axis.
Mat3f rotation_about_y(float angle);

struct RayHit {
    float t = -1;
    Vec3f normal{0, 0, 0};
};

struct SpherePush {
    Vec3f centre{0, 0, 0};
    Vec3f normal{0, 0, 0};
    std::uint32_t hits = 0;
    float depth = 0;
};

class CollisionSet {
public:
    // World corners are scale * (rotation * p) + translation. part < 0
    // takes every part; an index past the parts gives an empty set.
    // Degenerate triangles are dropped. A triangle is entered in every cell
    // its box touches, up to kMaxCellsPerTriangle (beyond that it is kept
    // out of the grid and found by every query).
    static CollisionSet build(const GameMesh& mesh, std::int64_t part, const Vec3f& translation, float scale,
                              const Mat3f& rotation, float cell);

    std::size_t triangle_count() const { return tris_.size(); }
    float cell_size() const { return cell_; }

    RayHit ray(const Vec3f& origin, const Vec3f& direction, float max_distance);
    SpherePush sphere(const Vec3f& centre, float radius);
    // The candidate triangles of a world box, each once, in order of first
    // encounter; every triangle when the box spans too many cells.
    const std::vector<std::uint32_t>& query(const Vec3f& lo, const Vec3f& hi);

    static constexpr std::uint64_t kMaxCellsPerTriangle = 1u << 16;
    // Most cells one query walks before it takes every triangle instead.
    static constexpr std::uint64_t kMaxWalkedCells = 1u << 16;

private:
    struct CellKey {
        std::int32_t x, y, z;
        bool operator==(const CellKey&) const = default;
    };
    struct CellHash {
        std::size_t operator()(const CellKey& k) const {
            return (static_cast<std::size_t>(static_cast<std::uint32_t>(k.x)) * 73856093u) ^
                   (static_cast<std::size_t>(static_cast<std::uint32_t>(k.y)) * 19349663u) ^
                   (static_cast<std::size_t>(static_cast<std::uint32_t>(k.z)) * 83492791u);
        }
    };

    std::vector<std::array<Vec3f, 3>> tris_;
    std::vector<Vec3f> normals_;
    std::vector<std::uint32_t> stamps_;
    std::vector<std::uint32_t> everywhere_;  // triangles too large for the grid
    std::unordered_map<CellKey, std::vector<std::uint32_t>, CellHash> cells_;
    float cell_ = 8;
    std::uint32_t query_stamp_ = 0;
    std::vector<std::uint32_t> candidates_;
};

// Index pairs (i, j) of circles of group A and group B that overlap
// strictly, in order of i then j.
std::vector<std::uint32_t> overlapping_circles(const std::vector<float>& ax, const std::vector<float>& ay,
                                               const std::vector<float>& ar, const std::vector<float>& bx,
                                               const std::vector<float>& by, const std::vector<float>& br);

}  // namespace tovu::game
