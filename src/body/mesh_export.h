// Mesh exports: Wavefront OBJ text, binary STL and GLB with a humanoid skin.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "body/bytes_le.h"
#include "body/mesh.h"
#include "body/skeleton.h"

namespace tovu::body {

Bytes mesh_obj_write(const BodyMesh& m);
Bytes mesh_stl_write(const BodyMesh& m);

struct SkinWeights {
    std::vector<std::uint32_t> joints;  // four joint bytes per vertex, nearest bone's first
    std::vector<std::array<float, 4>> weights;
};
SkinWeights mesh_skin_weights(const BodySkeleton& s, const std::vector<float>& positions);
float segment_point_distance(const Vec3& p, const Vec3& a, const Vec3& b);

// A GLB file; with a skeleton, a skin "t_pose" of its joints.
Bytes body_gltf_write(const BodyMesh& m, const BodySkeleton* skeleton);

}  // namespace tovu::body
