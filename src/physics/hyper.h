// Hyperbolic geometry in the Poincare ball: points of Euclidean length
// below 1; the flat floor is the plane y = 0 inside the ball, floor
// positions (x, z) lifted to (x, 0, z).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "physics/vec.h"

namespace tovu::physics {

using FloorPos = std::array<float, 2>;

// Most points hyper_tessellate keeps; a pass that would pass it stops there.
inline constexpr std::size_t kMaxTessellation = std::size_t{1} << 20;

Vec3 zadedi_add(Vec3 a, Vec3 b);
float hyper_distance(Vec3 u, Vec3 v);
float hyper_distance_scaled(float s, Vec3 u, Vec3 v);
Vec3 hyper_exp(Vec3 x, Vec3 v);
Vec3 hyper_log(Vec3 x, Vec3 y);
Vec3 hyper_transport(Vec3 a, Vec3 b, Vec3 v);
std::array<FloorPos, 5> hyper_directions();
std::vector<Vec3> hyper_translate_points(Vec3 q, const std::vector<FloorPos>& points);
std::array<Vec3, 5> hyper_neighbours(Vec3 q, const std::array<FloorPos, 5>& directions);
std::vector<Vec3> hyper_tessellate(std::uint32_t iterations);

}  // namespace tovu::physics
