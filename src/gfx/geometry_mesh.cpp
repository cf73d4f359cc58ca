/*
 * Assembles indexed meshes and derives per-vertex data from their triangles. Vertices and indices
 * gathered in a builder move into a mesh, whose bounds are measured in that step and not refreshed
 * by later edits. The normal and tangent passes share one scheme: add each usable triangle's
 * vector to its three corners, then normalise the sums into the mesh. Neither pass reads the
 * other's result, so they can run in either order.
 */
#include "gfx/geometry_mesh.h"

#include <cmath>
#include <limits>
#include <utility>

namespace tovu::gfx {
namespace geomesh {

using GeoVec3 = std::array<float, 3>;

GeoVec3 sub(const GeoVec3& a, const GeoVec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// v scaled to unit length, or zero when its length is zero or its square
// does not fit a float.
GeoVec3 unit_or_zero(const GeoVec3& v) {
  // A zero length makes r infinite and an overflowing square makes it 0, so the test below needs
  // both halves; a NaN fails isfinite as well.
  const float r = 1.0f / std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (std::isfinite(r) && r > 0.0f) return {v[0] * r, v[1] * r, v[2] * r};
  return {0, 0, 0};
}

// Calls add(i0, i1, i2) for every whole triple whose indices all exist.
template <class Add>
void each_triangle(const GeometryMesh& mesh, Add add) {
  const size_t n = mesh.vertices.size();
  // Adding to k, not subtracting from the size, keeps an empty list from wrapping around. Seven
  // indices give triples at 0 and 3.
  for (size_t k = 0; k + 2 < mesh.indices.size(); k += 3) {
    const uint32_t i0 = mesh.indices[k], i1 = mesh.indices[k + 1], i2 = mesh.indices[k + 2];
    if (i0 >= n || i1 >= n || i2 >= n) continue;
    add(i0, i1, i2);
  }
}

}  // namespace geomesh

GeometryMesh geometry_mesh_new(std::vector<GeometryVertex> vertices, std::vector<uint32_t> indices) {
  GeometryMesh m;
  if (!vertices.empty()) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    m.bounds_min = {inf, inf, inf};
    m.bounds_max = {-inf, -inf, -inf};
    for (const GeometryVertex& v : vertices) {
      for (int a = 0; a < 3; ++a) {
        // fmin and fmax ignore a NaN operand, so a NaN coordinate leaves the bounds gathered so
        // far unchanged.
        m.bounds_min[a] = std::fmin(m.bounds_min[a], v.position[a]);
        m.bounds_max[a] = std::fmax(m.bounds_max[a], v.position[a]);
      }
    }
  }
  m.vertices = std::move(vertices);
  m.indices = std::move(indices);
  return m;
}

uint32_t geometry_builder_add_vertex(GeometryBuilder& b, const GeometryVertex& v) {
  const auto index = static_cast<uint32_t>(b.vertices.size());
  b.vertices.push_back(v);
  return index;
}

void geometry_builder_add_triangle(GeometryBuilder& b, uint32_t i0, uint32_t i1, uint32_t i2) {
  b.indices.insert(b.indices.end(), {i0, i1, i2});
}

GeometryMesh geometry_builder_build(GeometryBuilder& b) {
  GeometryMesh m = geometry_mesh_new(std::move(b.vertices), std::move(b.indices));
  // A moved-from vector has unspecified contents; clearing makes the next added vertex index 0
  // again.
  b.vertices.clear();
  b.indices.clear();
  return m;
}

void geometry_compute_normals(GeometryMesh& mesh) {
  std::vector<geomesh::GeoVec3> acc(mesh.vertices.size(), {0, 0, 0});
  geomesh::each_triangle(mesh, [&](uint32_t i0, uint32_t i1, uint32_t i2) {
    const geomesh::GeoVec3& p0 = mesh.vertices[i0].position;
    const geomesh::GeoVec3 e1 = geomesh::sub(mesh.vertices[i1].position, p0);
    const geomesh::GeoVec3 e2 = geomesh::sub(mesh.vertices[i2].position, p0);
    // Left unnormalised on purpose of the weighting: the cross product's length is twice the
    // triangle's area.
    const geomesh::GeoVec3 n = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                             e1[0] * e2[1] - e1[1] * e2[0]};
    for (uint32_t i : {i0, i1, i2})
      for (int a = 0; a < 3; ++a) acc[i][a] += n[a];
  });
  for (size_t i = 0; i < acc.size(); ++i) mesh.vertices[i].normal = geomesh::unit_or_zero(acc[i]);
}

void geometry_compute_tangents(GeometryMesh& mesh) {
  std::vector<geomesh::GeoVec3> acc(mesh.vertices.size(), {0, 0, 0});
  geomesh::each_triangle(mesh, [&](uint32_t i0, uint32_t i1, uint32_t i2) {
    const GeometryVertex &v0 = mesh.vertices[i0], &v1 = mesh.vertices[i1], &v2 = mesh.vertices[i2];
    const geomesh::GeoVec3 e1 = geomesh::sub(v1.position, v0.position), e2 = geomesh::sub(v2.position, v0.position);
    const float du1 = v1.uv[0] - v0.uv[0], dv1 = v1.uv[1] - v0.uv[1];
    const float du2 = v2.uv[0] - v0.uv[0], dv2 = v2.uv[1] - v0.uv[1];
    // Twice the signed area in uv space. Near zero the division below would blow up; the return
    // leaves out this triangle, not the rest.
    const float det = du1 * dv2 - du2 * dv1;
    if (std::fabs(det) < 1e-8f) return;
    const float r = 1.0f / det;
    geomesh::GeoVec3 t;
    // Solves e1 = du1*T + dv1*B and e2 = du2*T + dv2*B for T. With e1 = (2, 0, 0) and uv steps (1,
    // 0) and (0, 1), det is 1 and T is (2, 0, 0).
    for (int a = 0; a < 3; ++a) t[a] = (e1[a] * dv2 - e2[a] * dv1) * r;
    for (uint32_t i : {i0, i1, i2})
      for (int a = 0; a < 3; ++a) acc[i][a] += t[a];
  });
  for (size_t i = 0; i < acc.size(); ++i) mesh.vertices[i].tangent = geomesh::unit_or_zero(acc[i]);
}

}  // namespace tovu::gfx
