// The body session's read of a glTF or GLB model: the triangles of every
// mesh (positions only, in the mesh's own coordinates), the node tree with
// its local transforms, and the roots the scene starts from. Every problem
// ends the read with its own text; nothing partial is returned.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "gltf/container.h"
#include "json/value.h"

namespace tovu::gltf {

using BodyMatrix = std::array<float, 16>;  // column-major, as glTF stores it

struct BodyGltfMesh {
    std::string name;
    std::vector<float> positions;  // nine values per triangle, the file's winding
};

struct BodyGltfNode {
    std::string name;
    std::optional<std::uint64_t> mesh;
    BodyMatrix local{};
    std::vector<std::uint64_t> children;
};

struct BodyGltf {
    std::vector<BodyGltfMesh> meshes;
    std::vector<BodyGltfNode> nodes;
    std::vector<std::uint64_t> roots;
};

// Where an accessor's data lies: its buffer, the summed byte offsets and
// the view's stride when it gives one.
struct BodyGltfView {
    const Bytes* bytes = nullptr;
    std::uint64_t offset = 0;
    std::optional<std::uint64_t> stride;
};

std::variant<BodyGltf, std::string> body_gltf_read(const std::string& path);
// The same over the file's bytes already in memory; `path` names the model
// in messages and its folder holds the buffer files.
std::variant<BodyGltf, std::string> body_gltf_read_bytes(std::string_view bytes, const std::string& path);
// One world matrix per node, in node order, walked down from the roots; a
// node no root reaches keeps the identity.
std::vector<BodyMatrix> body_gltf_world_matrices(const std::vector<BodyGltfNode>& nodes,
                                                 const std::vector<std::uint64_t>& roots);
BodyMatrix body_gltf_node_local(const json::Value* node);
std::variant<BodyGltfView, std::string> body_gltf_accessor_view(const json::Value* accessor, const json::Value& doc,
                                                                const std::vector<Bytes>& buffers);
// Appends the triangle (a, b, c) of `positions` to `soup`; false when a
// corner lies beyond the positions.
bool body_gltf_push_triangle(const std::vector<float>& positions, std::uint32_t a, std::uint32_t b, std::uint32_t c,
                             std::vector<float>& soup);

}  // namespace tovu::gltf
