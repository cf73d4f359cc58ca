// The body's triangle mesh and the passes that follow its extraction:
// normals, planar texture coordinates, adjacency, Taubin smoothing and
// vertex-cluster decimation.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "body/grid.h"

namespace tovu::body {

struct BodyMesh {
    std::vector<float> positions;  // 3 per vertex
    std::vector<float> normals;    // 3 per vertex
    std::vector<float> uvs;        // 2 per vertex
    std::vector<std::uint32_t> indices;  // 3 per triangle, each below the vertex count
    std::size_t vertex_count() const { return positions.size() / 3; }
    std::size_t triangle_count() const { return indices.size() / 3; }
};

void mesh_compute_normals(BodyMesh& m);
// u from x, v from y over the mesh's bounds.
void mesh_compute_uvs(BodyMesh& m);
// The smallest and largest corner over the complete triples (NaN skipped);
// none for an empty list.
std::optional<std::pair<std::array<float, 3>, std::array<float, 3>>> mesh_bounds(const std::vector<float>& positions);
// Corners a..b-1 of the cube of half size h about the origin: bit 0 of the
// corner number picks +x, bit 1 +y, bit 2 +z (the mesher's cell numbering).
std::vector<std::array<float, 3>> cube_corners(float h, std::int32_t a, std::int32_t b);
// Undirected edges used by a number of triangles other than two.
std::size_t mesh_open_edge_count(const BodyMesh& m);
// Triangles, and every edge shared by exactly two of them.
bool mesh_is_watertight(const BodyMesh& m);
// Appends the nine coordinates of the corners a, b, c in that order.
void push_triangle_vertices(std::vector<float>& out, const float a[3], const float b[3], const float c[3]);
// Appends a, b, c, or a, c, b, whichever turns the normal toward dir.
void push_oriented_triangle(const std::vector<float>& positions, std::vector<std::uint32_t>& indices, std::uint32_t a,
                            std::uint32_t b, std::uint32_t c, const std::array<float, 3>& dir);
// Every position becomes position * scale + offset.
void mesh_transform(std::vector<float>& positions, float scale, const float offset[3]);

struct VertexNeighbours {
    std::vector<std::uint64_t> offsets;
    std::vector<std::uint32_t> list;
};
VertexNeighbours vertex_neighbours(std::size_t vertex_count, const std::vector<std::uint32_t>& indices);
// Each pass: every vertex with neighbours becomes half its value and half
// its neighbours' mean, all read from the previous pass.
void vertex_field_smooth(std::vector<float>& field, const VertexNeighbours& nb, int passes);
void taubin_smooth(BodyMesh& m, std::uint64_t iterations);
BodyMesh cluster_decimate(const BodyMesh& m, float cell);

// Marching tetrahedra of a field (negative inside) at the iso level;
// positions and indices only, triangles facing out.
BodyMesh march_tetrahedra(const std::vector<float>& values, const GridGeometry& g, float iso);
// Extraction, smoothing, decimation, normals and texture coordinates.
BodyMesh body_mesh_from_field(const std::vector<float>& values, const GridGeometry& g, float iso,
                              std::uint64_t smooth, float decimate);

}  // namespace tovu::body
