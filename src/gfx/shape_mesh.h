#pragma once
// The 24 named 3-D shapes: their names, the indexed meshes the generators
// build around the origin (y up), the per-thread cache of unplaced meshes,
// placement with per-vertex normals, and the near-plane polygon clip the
// shape drawers use.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tovu::gfx {

struct ShapeMesh {
  std::vector<std::array<float, 3>> positions;
  std::vector<std::array<uint32_t, 3>> triangles;
  std::vector<std::array<uint32_t, 2>> edges;
  std::vector<std::array<float, 3>> normals;  // empty until placed
};

// Translation, scale, then rotation angles about X, Y and Z (radians).
struct ShapePlacement {
  float tx = 0, ty = 0, tz = 0;
  float sx = 1, sy = 1, sz = 1;
  float rx = 0, ry = 0, rz = 0;
};

// The canonical name of a shape name in any of its spellings (exact bytes).
std::optional<std::string_view> shape_kind_from_name(std::string_view name);

// Every accepted shape name with its canonical name, each shape's names in a
// run that starts with the canonical one.
struct ShapeNameRow {
  std::string_view name;
  std::string_view canonical;
};
std::span<const ShapeNameRow> shape_name_rows();

// The unplaced mesh of a canonical name (or a Latin alias); none otherwise.
std::optional<ShapeMesh> shape_mesh(std::string_view name, float a, float b, float c);

// Mesh-building operations shared by the generators.
void mesh_add_polygon(ShapeMesh& m, const uint32_t* q, size_t n);
void mesh_edges_from_triangles(ShapeMesh& m);
void mesh_append(ShapeMesh& dst, const ShapeMesh& src);
// Scales, rotates about X, Y, Z and translates every position.
void place_positions(ShapeMesh& m, const ShapePlacement& p);

// The 12 unit corners and 20 outward-wound faces of the icosahedron that
// both icosphere builders subdivide.
ShapeMesh icosahedron_base();
// The point of the unit sphere halfway between two of its points.
std::array<float, 3> icosphere_midpoint(const std::array<float, 3>& p, const std::array<float, 3>& q);
// One icosphere level: every triangle split in four through its edges'
// midpoints, each edge's midpoint appended once, in the order first met.
void icosphere_subdivide(std::vector<std::array<float, 3>>& positions,
                         std::vector<std::array<uint32_t, 3>>& triangles);

// Generators reached on their own (parameters clamped inside).
ShapeMesh torus_mesh(float ring_segments, float tube_segments, float tube_radius);
ShapeMesh capsule_mesh(float segments, float bands);

// Shape parameters: a count used only above 0.5 (rounded, clamped), a size
// used only above 0.000001 (clamped); the default otherwise.
int32_t shape_count(float v, int32_t def, int32_t lo, int32_t hi);
float shape_size(float v, float def, float lo, float hi);

// A copy of the cached unplaced mesh (built and kept on first use, per
// thread, keyed by name and the parameters' bit patterns).
std::optional<ShapeMesh> shape_mesh_cached(std::string_view name, float a, float b, float c);
// The cached mesh placed, with one unit normal per position.
std::optional<ShapeMesh> shape_mesh_from_name(std::string_view name, const ShapePlacement& p, float a, float b,
                                              float c);
// Entries of the calling thread's cache (for tests).
size_t shape_mesh_cache_size();

// One Sutherland-Hodgman pass against depth > t over vertices of six
// attributes and a depth; gives the attributes of the clipped polygon.
std::vector<std::array<float, 6>> clip_polygon_near(const std::vector<std::array<float, 7>>& poly, float t);

}  // namespace tovu::gfx
