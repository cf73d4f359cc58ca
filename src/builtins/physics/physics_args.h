// Shared pieces of the physics built-ins (rb_, soft_, liquid_, gltf_): the
// interpreter's physics tables, handle reading and number lists.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "physics/physics_state.h"
#include "physics/vec.h"
#include "runtime/args.h"

namespace tovu::runtime {

struct Interpreter;

// The interpreter's tables and rigid world, made at the first call that
// needs them (the world with gravity (0, -9.81, 0)).
physics::PhysicsTables& physics_tables(Interpreter& in);

// A table handle: truncated toward zero, negatives and NaN 0, saturating.
std::uint64_t physics_handle(double v);
// A glTF model handle: truncated to a signed integer first, so a negative
// handle names no model.
std::uint64_t physics_model_handle(double v);

Value physics_number_list(std::initializer_list<float> xs);
Value physics_vec3_value(const physics::Vec3& v);

}  // namespace tovu::runtime
