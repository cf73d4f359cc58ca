#pragma once
// The library's one indexed triangle mesh: 15-float vertices (colour, uv,
// position, normal, tangent), triangles as index triples, and the bounds of
// the positions it was made with. Shape builders, text meshes and the scene
// graph all hand meshes around in this form.
#include <array>
#include <cstdint>
#include <vector>

namespace tovu::gfx {

struct GeometryVertex {
  std::array<float, 4> color{1, 1, 1, 1};
  std::array<float, 2> uv{0, 0};
  std::array<float, 3> position{0, 0, 0};
  std::array<float, 3> normal{0, 0, 0};
  std::array<float, 3> tangent{0, 0, 0};
};
static_assert(sizeof(GeometryVertex) == 15 * sizeof(float));

struct GeometryMesh {
  std::vector<GeometryVertex> vertices;
  std::vector<uint32_t> indices;  // three a triangle
  std::array<float, 3> bounds_min{0, 0, 0};
  std::array<float, 3> bounds_max{0, 0, 0};
};

struct GeometryBuilder {
  std::vector<GeometryVertex> vertices;
  std::vector<uint32_t> indices;
};

// Takes both sequences and computes the bounds; no vertices: both (0, 0, 0).
GeometryMesh geometry_mesh_new(std::vector<GeometryVertex> vertices, std::vector<uint32_t> indices);

// Appends the vertex; its index (the count before the append).
uint32_t geometry_builder_add_vertex(GeometryBuilder& b, const GeometryVertex& v);
// Appends the triple as given, unchecked.
void geometry_builder_add_triangle(GeometryBuilder& b, uint32_t i0, uint32_t i1, uint32_t i2);
// Moves the pieces into a mesh; the builder is left empty.
GeometryMesh geometry_builder_build(GeometryBuilder& b);

// Per-vertex normals from the triangles, each weighted by its area, the sign
// following the index order; a vertex no proper triangle touches gets zero.
// Triples naming a vertex that does not exist, and a trailing partial
// triple, are passed over rather than read out of bounds.
void geometry_compute_normals(GeometryMesh& mesh);
// Per-vertex tangents: the direction of increasing u, from the triangles
// whose texture coordinates are not degenerate; otherwise zero.
void geometry_compute_tangents(GeometryMesh& mesh);

}  // namespace tovu::gfx
