// Mesh exports: Wavefront OBJ text, binary STL and GLB with a humanoid skin.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "body/bytes_le.h"
#include "body/mesh.h"
#include "body/skeleton.h"
#include "json/value.h"

namespace tovu::body {

Bytes mesh_obj_write(const BodyMesh& m);
Bytes mesh_stl_write(const BodyMesh& m);

struct SkinWeights {
    std::vector<std::uint32_t> joints;  // four joint bytes per vertex, nearest bone's first
    std::vector<std::array<float, 4>> weights;
};
SkinWeights mesh_skin_weights(const BodySkeleton& s, const std::vector<float>& positions);
float segment_point_distance(const Vec3& p, const Vec3& a, const Vec3& b);

// Appends one data block (aligned to 4 bytes) to the buffer, a buffer view
// over it and an accessor of that view; the accessor's index.
std::int64_t gltf_add_accessor(json::Value& views, json::Value& accessors, Bytes& buffer, const Bytes& data,
                               std::optional<int> target, int component, std::size_t count, const char* type,
                               const json::Value* min, const json::Value* max);

// A GLB file; with a skeleton, a skin "t_pose" of its joints.
Bytes body_gltf_write(const BodyMesh& m, const BodySkeleton* skeleton);

}  // namespace tovu::body
