/*
 * Generates the vertices and triangles of simple solids from their dimensions and hands both lists
 * to geometry_mesh_new, which measures the bounds. Round shapes other than the icosphere, which
 * subdivides a base solid, are laid out in rings, and their triangles are stitched by arithmetic
 * on the ring length. That arithmetic depends on the exact order in which vertices are pushed, so
 * the two must change together. Where the normal breaks, as at a rim, a position is stored once
 * for each surface that meets there.
 */
#include "gfx/geometry_shapes.h"

#include <algorithm>
#include <cmath>

#include "gfx/shape_mesh.h"

namespace tovu::gfx {
namespace geoshape {

using GeoVec3 = std::array<float, 3>;

// At k == n the angle is a full turn, so the seam vertex lands on the first one up to float
// rounding, while frac gives it a texture coordinate of 1 instead of 0.
float step_angle(uint32_t k, uint32_t n) { return (static_cast<float>(k) * 6.2831855f) / static_cast<float>(n); }
float frac(uint32_t k, uint32_t n) { return static_cast<float>(k) / static_cast<float>(n); }

// Colour is not a parameter: it stays at the GeometryVertex default of all ones.
GeometryVertex vertex(std::array<float, 2> uv, GeoVec3 position, GeoVec3 normal, GeoVec3 tangent) {
  GeometryVertex v;
  v.uv = uv;
  v.position = position;
  v.normal = normal;
  v.tangent = tangent;
  return v;
}

GeoVec3 scaled(const GeoVec3& v, float s) { return {v[0] * s, v[1] * s, v[2] * s}; }

// A zero vector gives infinity; geometry_icosphere tests for that at its poles.
float inv_length(const GeoVec3& v) { return 1.0f / std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

void tri(std::vector<uint32_t>& ix, uint32_t a, uint32_t b, uint32_t c) { ix.insert(ix.end(), {a, b, c}); }

}  // namespace geoshape

using geoshape::GeoVec3;

// Vertex order: 0 is the apex, 1 the base centre, then s + 1 side vertices from index 2, then s +
// 1 base vertices from s + 3. With s = 3 the side ring is 2..5, the base ring 6..9, and the mesh
// has 10 vertices.
GeometryMesh geometry_cone(float r, float height, uint32_t s) {
  s = std::max<uint32_t>(s, 3);
  const float hy = height / 2.0f;
  std::vector<GeometryVertex> v;
  std::vector<uint32_t> ix;
  v.push_back(geoshape::vertex({0.5f, 0}, {0, hy, 0}, {0, 1, 0}, {1, 0, 0}));
  v.push_back(geoshape::vertex({0.5f, 0.5f}, {0, -hy, 0}, {0, -1, 0}, {1, 0, 0}));
  for (uint32_t k = 0; k <= s; ++k) {
    const float t = geoshape::step_angle(k, s), c = std::cos(t), sn = std::sin(t);
    // The side normal leans up by the slope: (height * c, r, height * sn) over its length. For r =
    // 3 and height = 4 the length is 5, so the vertex at angle 0 gets (0.8, 0.6, 0).
    const float inv = 1.0f / std::sqrt((height * sn) * (height * sn) + (height * c) * (height * c) + r * r);
    v.push_back(geoshape::vertex({geoshape::frac(k, s), 1}, {r * c, -hy, r * sn},
                                 {height * c * inv, r * inv, height * sn * inv}, {-sn, 0, c}));
  }
  // The rim is written a second time because the base needs a downward normal and a disc-shaped uv
  // mapping.
  for (uint32_t k = 0; k <= s; ++k) {
    const float t = geoshape::step_angle(k, s), c = std::cos(t), sn = std::sin(t);
    v.push_back(geoshape::vertex({c * 0.5f + 0.5f, sn * 0.5f + 0.5f}, {r * c, -hy, r * sn}, {0, -1, 0}, {1, 0, 0}));
  }
  // j + 1 reaches s + 2, the seam vertex, so the last triangle closes the ring without a modulo.
  for (uint32_t j = 2; j <= s + 1; ++j) geoshape::tri(ix, 0, j, j + 1);
  for (uint32_t j = s + 3; j <= 2 * s + 2; ++j) geoshape::tri(ix, 1, j + 1, j);
  return geometry_mesh_new(std::move(v), std::move(ix));
}

GeometryMesh geometry_cube(float h) {
  struct Face {
    GeoVec3 n, u, w;
  };
  // In each row u cross w equals n, which makes both triangles of the face wind with its normal. A
  // changed row must keep that relation.
  constexpr Face faces[6] = {
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},   {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
      {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},  {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
  };
  std::vector<GeometryVertex> v;
  std::vector<uint32_t> ix;
  for (uint32_t f = 0; f < 6; ++f) {
    const Face& fc = faces[f];
    auto corner = [&](float su, float sw) {
      GeoVec3 p;
      // Steps from the centre out to the face, then along its two axes. On the first face with h =
      // 2, corner(1, -1) is (2, -2, 2).
      for (int a = 0; a < 3; ++a) p[a] = h * (fc.n[a] + su * fc.u[a] + sw * fc.w[a]);
      return p;
    };
    // Four vertices a face and none shared between faces, 24 in total, so that every face keeps
    // its own flat normal.
    const uint32_t b = 4 * f;
    v.push_back(geoshape::vertex({0, 0}, corner(-1, -1), fc.n, fc.u));
    v.push_back(geoshape::vertex({1, 0}, corner(1, -1), fc.n, fc.u));
    v.push_back(geoshape::vertex({1, 1}, corner(1, 1), fc.n, fc.u));
    v.push_back(geoshape::vertex({0, 1}, corner(-1, 1), fc.n, fc.u));
    geoshape::tri(ix, b, b + 1, b + 2);
    geoshape::tri(ix, b, b + 2, b + 3);
  }
  return geometry_mesh_new(std::move(v), std::move(ix));
}

GeometryMesh geometry_plane(float h, uint32_t n) {
  n = std::max<uint32_t>(n, 1);
  const float step = 2.0f * h / static_cast<float>(n);
  std::vector<GeometryVertex> v;
  std::vector<uint32_t> ix;
  for (uint32_t j = 0; j <= n; ++j)
    for (uint32_t i = 0; i <= n; ++i)
      v.push_back(geoshape::vertex({geoshape::frac(i, n), geoshape::frac(j, n)},
                                   {step * static_cast<float>(i) - h, 0, step * static_cast<float>(j) - h}, {0, 1, 0},
                                   {1, 0, 0}));
  for (uint32_t j = 0; j < n; ++j) {
    for (uint32_t i = 0; i < n; ++i) {
      // A row holds n + 1 vertices, so q + n + 1 is the neighbour one step along z. With n = 2,
      // cell (1, 1) has q = 4 and gives triangles (4, 7, 5) and (5, 7, 8).
      const uint32_t q = j * (n + 1) + i;
      geoshape::tri(ix, q, q + n + 1, q + 1);
      geoshape::tri(ix, q + 1, q + n + 1, q + n + 2);
    }
  }
  return geometry_mesh_new(std::move(v), std::move(ix));
}

GeometryMesh geometry_torus(float big_r, float r, uint32_t big_m, uint32_t m) {
  big_m = std::max<uint32_t>(big_m, 3);
  m = std::max<uint32_t>(m, 3);
  std::vector<GeometryVertex> v;
  std::vector<uint32_t> ix;
  for (uint32_t i = 0; i <= big_m; ++i) {
    const float th = geoshape::step_angle(i, big_m), ct = std::cos(th), st = std::sin(th);
    for (uint32_t j = 0; j <= m; ++j) {
      const float ph = geoshape::step_angle(j, m), cp = std::cos(ph), sp = std::sin(ph);
      // Direction from the centre of the tube to its surface. The position adds it, scaled by r,
      // to the point at distance big_r on the main ring: with big_r = 3 and r = 1, x at th = 0
      // runs from 4 on the outside to 2 on the inside.
      const GeoVec3 d = {ct * cp, sp, st * cp};
      v.push_back(geoshape::vertex({geoshape::frac(i, big_m), geoshape::frac(j, m)},
                                   {r * d[0] + big_r * ct, r * d[1], r * d[2] + big_r * st},
                                   geoshape::scaled(d, geoshape::inv_length(d)), {-st, 0, ct}));
    }
  }
  for (uint32_t i = 0; i < big_m; ++i) {
    for (uint32_t j = 0; j < m; ++j) {
      // Each step of i stored m + 1 vertices, the last one being the tube's seam. With m = 3, i =
      // 1 and j = 2, q is 6 and the triangles are (6, 7, 10) and (7, 11, 10).
      const uint32_t q = i * (m + 1) + j;
      geoshape::tri(ix, q, q + 1, q + m + 1);
      geoshape::tri(ix, q + 1, q + m + 2, q + m + 1);
    }
  }
  return geometry_mesh_new(std::move(v), std::move(ix));
}

GeometryMesh geometry_uv_sphere(float r, uint32_t stacks, uint32_t slices) {
  stacks = std::max<uint32_t>(stacks, 2);
  slices = std::max<uint32_t>(slices, 3);
  std::vector<GeometryVertex> v;
  std::vector<uint32_t> ix;
  // The first and last rows put slices + 1 vertices on a pole, alike in position but each with its
  // own u and tangent. One of the two triangles in a cell touching a pole therefore has
  // practically no area.
  for (uint32_t i = 0; i <= stacks; ++i) {
    const float ph = (static_cast<float>(i) * 3.1415927f) / static_cast<float>(stacks);
    const float sp = std::sin(ph), cp = std::cos(ph);
    for (uint32_t j = 0; j <= slices; ++j) {
      const float th = geoshape::step_angle(j, slices), ct = std::cos(th), st = std::sin(th);
      // The unit direction doubles as the normal; the tangent depends on th alone and so keeps
      // unit length even at the poles.
      const GeoVec3 d = {sp * ct, cp, sp * st};
      v.push_back(geoshape::vertex({geoshape::frac(j, slices), geoshape::frac(i, stacks)}, geoshape::scaled(d, r), d,
                                   {-st, 0, ct}));
    }
  }
  for (uint32_t i = 0; i < stacks; ++i) {
    for (uint32_t j = 0; j < slices; ++j) {
      const uint32_t q = i * (slices + 1) + j;
      geoshape::tri(ix, q, q + slices + 1, q + 1);
      geoshape::tri(ix, q + 1, q + slices + 1, q + slices + 2);
    }
  }
  return geometry_mesh_new(std::move(v), std::move(ix));
}

GeometryMesh geometry_pyramid(float b, float height) {
  const float hy = height / 2.0f;
  const GeoVec3 c[4] = {{-b, -hy, -b}, {b, -hy, -b}, {b, -hy, b}, {-b, -hy, b}};
  const GeoVec3 apex = {0, hy, 0};
  std::vector<GeometryVertex> v;
  std::vector<uint32_t> ix;
  for (uint32_t k = 1; k <= 4; ++k) {
    // The modulo wraps the last side round: k = 4 joins c[3] to c[0].
    const GeoVec3 &p = c[k - 1], &q = c[k % 4];
    const GeoVec3 e1 = {q[0] - p[0], q[1] - p[1], q[2] - p[2]}, e2 = {apex[0] - p[0], apex[1] - p[1], apex[2] - p[2]};
    const GeoVec3 n = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    const GeoVec3 unit = geoshape::scaled(n, geoshape::inv_length(n));
    // Every side owns three vertices, apex included, so its normal is not shared with the
    // neighbouring sides and the faces shade flat.
    const uint32_t base = static_cast<uint32_t>(v.size());
    v.push_back(geoshape::vertex({0.5f, 0}, apex, unit, {1, 0, 0}));
    v.push_back(geoshape::vertex({0, 1}, p, unit, {1, 0, 0}));
    v.push_back(geoshape::vertex({1, 1}, q, unit, {1, 0, 0}));
    geoshape::tri(ix, base, base + 1, base + 2);
  }
  const std::array<float, 2> uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int k = 0; k < 4; ++k) v.push_back(geoshape::vertex(uvs[k], c[k], {0, -1, 0}, {1, 0, 0}));
  // The four sides pushed 4 * 3 = 12 vertices, so the base corners are 12..15. These literals must
  // follow any change to the loop above.
  geoshape::tri(ix, 12, 14, 13);
  geoshape::tri(ix, 12, 15, 14);
  return geometry_mesh_new(std::move(v), std::move(ix));
}

GeometryMesh geometry_cylinder(float r, float height, uint32_t s) {
  s = std::max<uint32_t>(s, 3);
  const float hy = height / 2.0f;
  std::vector<GeometryVertex> v;
  std::vector<uint32_t> ix;
  for (uint32_t k = 0; k <= s; ++k) {
    const float t = geoshape::step_angle(k, s), c = std::cos(t), sn = std::sin(t), u = geoshape::frac(k, s);
    // The wall is stored as top and bottom pairs, so even indices lie on the upper rim and odd
    // ones on the lower; the loop below steps by 2 for that reason.
    v.push_back(geoshape::vertex({u, 0}, {r * c, hy, r * sn}, {c, 0, sn}, {-sn, 0, c}));
    v.push_back(geoshape::vertex({u, 1}, {r * c, -hy, r * sn}, {c, 0, sn}, {-sn, 0, c}));
  }
  for (uint32_t k = 0; k < s; ++k) {
    const uint32_t q = 2 * k;
    geoshape::tri(ix, q, q + 2, q + 1);
    geoshape::tri(ix, q + 1, q + 2, q + 3);
  }
  // Appends a centre vertex followed by its ring of s + 1 and returns the centre's index. With s =
  // 3 the wall takes 0..7, the top centre is 8 and the bottom centre 13.
  auto cap = [&](float y, float ny) {
    const auto centre = static_cast<uint32_t>(v.size());
    v.push_back(geoshape::vertex({0.5f, 0.5f}, {0, y, 0}, {0, ny, 0}, {1, 0, 0}));
    for (uint32_t k = 0; k <= s; ++k) {
      const float t = geoshape::step_angle(k, s), c = std::cos(t), sn = std::sin(t);
      v.push_back(geoshape::vertex({c * 0.5f + 0.5f, sn * 0.5f + 0.5f}, {r * c, y, r * sn}, {0, ny, 0}, {1, 0, 0}));
    }
    return centre;
  };
  const uint32_t top = cap(hy, 1);
  // The two caps list their ring vertices in opposite order, so each winds with its own normal, up
  // here and down below.
  for (uint32_t j = top + 1; j <= top + s; ++j) geoshape::tri(ix, top, j + 1, j);
  const uint32_t bottom = cap(-hy, -1);
  for (uint32_t j = bottom + 1; j <= bottom + s; ++j) geoshape::tri(ix, bottom, j, j + 1);
  return geometry_mesh_new(std::move(v), std::move(ix));
}

GeometryMesh geometry_icosphere(float radius, uint32_t subdivisions) {
  const ShapeMesh base = icosahedron_base();
  // These positions are later used unchanged as normals and as input to asin, so they must have
  // unit length; the radius is applied to the stored position at the end.
  std::vector<GeoVec3> unit = base.positions;
  std::vector<std::array<uint32_t, 3>> faces = base.triangles;
  for (uint32_t level = 0; level < subdivisions; ++level) icosphere_subdivide(unit, faces);
  std::vector<GeometryVertex> v;
  v.reserve(unit.size());
  for (const GeoVec3& d : unit) {
    // Horizontal and perpendicular to d. On the y axis it is the zero vector, its inverse length
    // is infinite, and the tangent becomes zero instead of NaN.
    const GeoVec3 t = {-d[2], 0, d[0]};
    const float r = geoshape::inv_length(t);
    const GeoVec3 tangent = std::isfinite(r) && r > 0 ? geoshape::scaled(t, r) : GeoVec3{0, 0, 0};
    // The clamp keeps a y that rounding pushed past 1 from turning asin into NaN. For d = (1, 0,
    // 0) the coordinates are (0.5, 0.5); v runs from 0 at the lowest point to 1 at the highest.
    v.push_back(geoshape::vertex(
        {std::atan2(d[2], d[0]) / 6.2831855f + 0.5f, std::asin(std::clamp(d[1], -1.0f, 1.0f)) / 3.1415927f + 0.5f},
        geoshape::scaled(d, radius), d, tangent));
  }
  std::vector<uint32_t> ix;
  ix.reserve(faces.size() * 3);
  for (const auto& f : faces) ix.insert(ix.end(), f.begin(), f.end());
  return geometry_mesh_new(std::move(v), std::move(ix));
}

}  // namespace tovu::gfx
