// glTF models for simulation: the primitives of each glTF mesh merged into
// one vertex and one index list, the node tree and scene roots, and room
// for four skinning joints a vertex. Models are posed through the biped rig
// of autorig.h by linear blend skinning; the skin and animation lists and
// their sampling are kept for models that carry them (the import leaves
// them empty).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "physics/vec.h"

namespace tovu::physics {

struct SkinVertex {
    std::array<float, 4> weights{1, 0, 0, 0};
    std::array<float, 2> uv{0, 0};
    std::array<std::uint16_t, 4> joints{0, 0, 0, 0};
    Vec3 position;
    Vec3 normal{0, 1, 0};
};

struct GltfMesh {
    std::optional<std::uint64_t> material;
    std::string name;
    std::vector<SkinVertex> vertices;
    std::vector<std::uint32_t> indices;
};

struct GltfNode {
    std::optional<std::uint64_t> mesh;
    Mat4 matrix = kMat4Identity;
    std::string name;
    std::vector<std::uint64_t> children;
};

struct GltfJoint {
    Mat4 inverse_bind = kMat4Identity;
    std::uint64_t node = 0;
};

struct GltfSkin {
    std::string name;
    std::vector<GltfJoint> joints;
};

struct GltfChannel {
    std::vector<float> times;
    std::vector<std::array<float, 4>> values;
    std::uint64_t node = 0;
    std::uint8_t interpolation = 0;  // 1 step, anything else linear
    std::uint8_t path = 0;           // 0 translation, 1 rotation, 2 scale, 3 morph weights
};

struct GltfAnimation {
    std::string name;
    std::vector<GltfChannel> channels;
    float duration = 0;
};

struct RigBone {
    std::string name;
    Vec3 head, tail;
    std::int64_t parent = -1;
};

struct GltfModel {
    std::vector<GltfMesh> meshes;
    std::vector<GltfNode> nodes;
    std::vector<GltfSkin> skins;
    std::vector<GltfAnimation> animations;
    std::vector<std::uint64_t> roots;
    std::vector<RigBone> bones;
};

// Most vertices and indices one model may hold; a file asking for more is
// refused before its lists grow.
inline constexpr std::uint64_t kMaxModelVertices = std::uint64_t{1} << 22;
inline constexpr std::uint64_t kMaxModelIndices = std::uint64_t{3} << 22;

using GltfImport = std::variant<GltfModel, std::string>;

// Reads a .gltf (external or embedded buffers) or .glb file; the failure
// is the reader's text.
GltfImport gltf_import_mesh(const std::string& path);
// The same from bytes in memory, relative buffer uris read beside `base`.
GltfImport gltf_import_bytes(std::string_view bytes, const std::string& base);

// The stored positions of every vertex, one list per mesh.
std::vector<std::vector<Vec3>> gltf_rest_positions(const GltfModel& model);
// Posed positions of every vertex, one list per mesh.
std::vector<std::vector<Vec3>> gltf_pose_apply(const GltfModel& model, const std::vector<float>& pose);
std::vector<Mat4> pose_skin_matrices(const GltfModel& model, const std::vector<float>& pose);
std::array<float, 4> channel_sample(const GltfChannel& channel, float t);
Mat4 node_animated_local(const GltfModel& model, std::uint64_t node, std::uint64_t animation, float t);
std::vector<Mat4> skin_joint_matrices(const GltfModel& model, std::uint64_t skin, const std::vector<Mat4>& world);
GltfModel quad_test_model();

// The index count of every mesh summed, divided by 3.
std::uint64_t gltf_triangle_count(const GltfModel& model);
// The drawing colour of a mesh, 0xRRGGBB, chosen by words in its name.
std::uint32_t gltf_mesh_colour(const std::string& name);

// Fits the 20-bone biped to the model's bounding box and binds every
// vertex to its four nearest bones; answers 20, or 0 (nothing changed)
// when the box is not finite.
std::uint32_t gltf_autorig(GltfModel& model);

}  // namespace tovu::physics
