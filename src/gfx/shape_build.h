#pragma once
// Internal to the shape builder: the shared angle step and the generators
// of the curved and compound shapes.
#include <cstdint>
#include <optional>
#include <string_view>

#include "gfx/shape_mesh.h"

namespace tovu::gfx {

inline constexpr float kShapePi = 3.1415927f;

// ((k / n) x 2) x pi in single precision.
float shape_angle(int64_t k, int64_t n);
uint32_t push_position(ShapeMesh& m, float x, float y, float z);

// Sphere, dome, capsule, torus, helix, spring, arch, Moebius strip, capsule
// chain, stairs and gyro; none for any other name.
std::optional<ShapeMesh> curved_shape_mesh(std::string_view name, float a, float b, float c);

}  // namespace tovu::gfx
