// TTM1 game meshes: named parts, each an indexed triangle list with
// positions, texture coordinates and normals.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tovu::game {

struct MeshPart {
    std::string name;
    std::vector<std::array<float, 3>> positions;
    std::vector<std::array<float, 2>> uvs;
    std::vector<std::array<float, 3>> normals;
    std::vector<std::array<std::uint32_t, 3>> triangles;  // every index below the vertex count
};

struct GameMesh {
    std::vector<MeshPart> parts;
};

// Parses TTM1 bytes; `path` only names the file in the "not an TTM1 mesh"
// text. Counts are checked against the bytes that are left before anything
// is reserved; a short read gives "truncated". Triangles naming a vertex
// past the part's count are dropped.
std::variant<GameMesh, std::string> parse_ttm1(std::string_view bytes, std::string_view path);
// Reads and parses the file at `path`; a read failure gives the path, ": "
// and the system's reason.
std::variant<GameMesh, std::string> read_ttm1_file(const std::string& path);

// The first part named exactly `name`, else the first whose name contains
// it; -1 when neither.
std::int64_t find_part(const GameMesh& mesh, std::string_view name);

}  // namespace tovu::game
