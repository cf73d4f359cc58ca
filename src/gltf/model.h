// A glTF or GLB model flattened into coloured triangle parts in world
// space: node transforms applied, one colour per triangle (texture,
// vertex colours or base colour), texture coordinates per corner.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "gltf/container.h"

namespace tovu::gltf {

struct Part {
    std::string name;
    std::string mesh_name;               // the glTF mesh's own name ("" when it has none)
    std::vector<float> xs, ys, zs;       // one entry per used vertex, in order of first use
    std::vector<std::uint32_t> indices;  // three per kept triangle
    std::vector<std::uint32_t> face_colors;  // 0xRRGGBB per triangle
    std::vector<float> corner_uvs;       // u and 1 - v per corner
};

struct Texture {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // rows from the top
};

// Decodes image bytes into RGBA, or nothing when they cannot be read.
using ImageDecoder = std::function<std::optional<Texture>(std::string_view bytes)>;

// A node's name ("" when it has none) and where its world matrix puts the origin.
struct NodeOrigin {
    std::string name;
    float origin[3] = {0, 0, 0};
};

struct ReadOptions {
    ImageDecoder decode_image;               // none: textures are unusable
    FileReader read_file = &read_beside;     // buffers and images beside the model
    std::vector<NodeOrigin>* node_origins = nullptr;  // when given, every node in document order
    // Triangles of a blended or masked material that are nearly transparent
    // are not drawn; a reader after the shape alone keeps them.
    bool drop_see_through = true;
};

using ReadResult = std::variant<std::vector<Part>, std::string>;

// The failure of a file in which no node places a triangle mesh.
inline constexpr std::string_view kNoTriangleMeshes = "the file has no triangle meshes";

// Reads the model file at `path` (backslashes already turned into "/").
ReadResult read_glb(const std::string& path, const ReadOptions& options);
// The same from bytes already in memory, relative uris read from `base`.
ReadResult read_glb_bytes(std::string_view bytes, const std::string& base, const ReadOptions& options);

}  // namespace tovu::gltf
