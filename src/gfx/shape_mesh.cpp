// The shape builder's dispatch, parameter rules and shared operations, and
// the faceted shapes: the Platonic solids, the icosphere, the extruded
// polygons, the pyramid and the cone.
#include "gfx/shape_mesh.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>

#include "gfx/shape_build.h"
#include "platform/number_cast.h"

namespace tovu::gfx {

// Gives the angle of step k out of n around a full turn, in radians: k = 1 and n = 4 make 0.25,
// then 0.5, then half of pi.
float shape_angle(int64_t k, int64_t n) {
  return ((static_cast<float>(k) / static_cast<float>(n)) * 2.0f) * kShapePi;
}

// The negated test also sends NaN to the default. With default 4 and range 3 to 128, an input of 0
// gives 4, 1 gives 3, 4.6 gives 5 and 1000 gives 128.
int32_t shape_count(float v, int32_t def, int32_t lo, int32_t hi) {
  if (!(v > 0.5f)) return def;
  const int32_t n = platform::saturate_i32(std::round(static_cast<double>(v)));
  return std::clamp(n, lo, hi);
}

// Zero, negatives and NaN mean "use the default", so a lower bound of 0 is approached only by tiny
// positive values. For the frustum, b = 0 gives 0.5 while b = 0.00001 is kept.
float shape_size(float v, float def, float lo, float hi) {
  if (!(v > 0.000001f)) return def;
  return std::clamp(v, lo, hi);
}

uint32_t push_position(ShapeMesh& m, float x, float y, float z) {
  m.positions.push_back({x, y, z});
  return static_cast<uint32_t>(m.positions.size() - 1);
}

// Fans the polygon out from q[0] but records only its outline as edges, so the fan's diagonals
// stay out of the wireframe. Five corners give three triangles and five edges. An edge shared by
// two polygons is recorded once for each of them.
void mesh_add_polygon(ShapeMesh& m, const uint32_t* q, size_t n) {
  for (size_t j = 2; j < n; ++j) m.triangles.push_back({q[0], q[j - 1], q[j]});
  for (size_t i = 0; i < n; ++i) m.edges.push_back({q[i], q[(i + 1) % n]});
}

// Appends each undirected edge once, in the order first met. The set knows nothing of edges
// already in the mesh, so callers with edges from elsewhere clear them first.
void mesh_edges_from_triangles(ShapeMesh& m) {
  std::set<std::pair<uint32_t, uint32_t>> seen;
  for (const auto& t : m.triangles) {
    const uint32_t e[3][2] = {{t[0], t[1]}, {t[1], t[2]}, {t[2], t[0]}};
    for (const auto& p : e) {
      const auto key = std::minmax(p[0], p[1]);
      if (seen.insert(key).second) m.edges.push_back({key.first, key.second});
    }
  }
}

// The base is read before the positions grow, so src's vertex 0 maps to dst's old size: with 8
// positions in dst, triangle (0, 1, 2) becomes (8, 9, 10). Normals are not carried over, and src
// must be a different mesh from dst.
void mesh_append(ShapeMesh& dst, const ShapeMesh& src) {
  const uint32_t base = static_cast<uint32_t>(dst.positions.size());
  dst.positions.insert(dst.positions.end(), src.positions.begin(), src.positions.end());
  for (const auto& t : src.triangles) dst.triangles.push_back({t[0] + base, t[1] + base, t[2] + base});
  for (const auto& e : src.edges) dst.edges.push_back({e[0] + base, e[1] + base});
}

// Scaling comes first and so acts along the mesh's own axes. With sx = 2, rz a quarter turn and tx
// = 5, the point (1, 0, 0) goes to (2, 0, 0), then (0, 2, 0), then (5, 2, 0). Normals are left
// alone and have to be computed afterwards.
void place_positions(ShapeMesh& m, const ShapePlacement& p) {
  const float s1 = std::sin(p.rx), c1 = std::cos(p.rx);
  const float s2 = std::sin(p.ry), c2 = std::cos(p.ry);
  const float s3 = std::sin(p.rz), c3 = std::cos(p.rz);
  for (auto& v : m.positions) {
    const float x1 = v[0] * p.sx, y1 = v[1] * p.sy, z1 = v[2] * p.sz;
    const float y2 = c1 * y1 - s1 * z1, z2 = c1 * z1 + s1 * y1;
    const float x3 = c2 * x1 + s2 * z2, z3 = c2 * z2 - s2 * x1;
    const float x4 = c3 * x3 - s3 * y2, y4 = c3 * y2 + s3 * x3;
    v = {x4 + p.tx, y4 + p.ty, z3 + p.tz};
  }
}

namespace {

void add_faces(ShapeMesh& m, std::initializer_list<std::initializer_list<uint32_t>> faces) {
  for (const auto& f : faces) mesh_add_polygon(m, f.begin(), f.size());
}

// The cube spans -1 to 1 on each axis. Its edges come from the quads, not from the triangles,
// which would add a diagonal to every face; the 12 edges are therefore each listed twice.
ShapeMesh cube_mesh() {
  ShapeMesh m;
  for (const auto& p : {std::array<float, 3>{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, 1},
                        {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}})
    m.positions.push_back(p);
  add_faces(m, {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 3, 7}, {1, 5, 6, 2}, {4, 5, 1, 0}, {3, 2, 6, 7}});
  return m;
}

ShapeMesh tetrahedron_mesh() {
  ShapeMesh m;
  m.positions = {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}};
  add_faces(m, {{0, 1, 2}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}});
  // add_faces has already listed every edge twice, once per neighbouring face. Clearing and
  // rebuilding leaves 6 single edges, and no diagonals can appear because the faces are triangles.
  m.edges.clear();
  mesh_edges_from_triangles(m);
  return m;
}

ShapeMesh octahedron_mesh() {
  ShapeMesh m;
  m.positions = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  add_faces(m, {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4}, {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}});
  m.edges.clear();
  mesh_edges_from_triangles(m);
  return m;
}

}  // namespace

// The squares of s and l add up to 1, which puts the corners on the unit sphere. Edges are left
// empty because subdividing would make them stale; the caller derives them once the triangles are
// final.
ShapeMesh icosahedron_base() {
  const float s = 0.525731087f, l = 0.850650787f;
  ShapeMesh m;
  m.positions = {{-s, l, 0}, {s, l, 0},  {-s, -l, 0}, {s, -l, 0}, {0, -s, l},  {0, s, l},
                 {0, -s, -l}, {0, s, -l}, {l, 0, -s},  {l, 0, s},  {-l, 0, -s}, {-l, 0, s}};
  m.triangles = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
                 {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
                 {3, 8, 9},  {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
  return m;
}

// Averages the points and pushes the result back out to length 1. The two points must not be
// opposite each other, as their average would have no length to divide by.
std::array<float, 3> icosphere_midpoint(const std::array<float, 3>& p, const std::array<float, 3>& q) {
  float x = (p[0] + q[0]) * 0.5f, y = (p[1] + q[1]) * 0.5f, z = (p[2] + q[2]) * 0.5f;
  const float len = std::sqrt(x * x + y * y + z * z);
  return {x / len, y / len, z / len};
}

// Existing vertices keep their indices and new ones go at the end. One pass takes the base from 12
// positions and 20 triangles to 42 and 80, one new position for each of the 30 edges.
void icosphere_subdivide(std::vector<std::array<float, 3>>& positions,
                         std::vector<std::array<uint32_t, 3>>& triangles) {
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> mids;
  auto mid = [&](uint32_t i, uint32_t j) {
    // Neighbouring triangles walk a shared edge in opposite directions. The sorted key makes both
    // find the same midpoint, which keeps the surface joined.
    const auto key = std::minmax(i, j);
    if (auto it = mids.find(key); it != mids.end()) return it->second;
    positions.push_back(icosphere_midpoint(positions[i], positions[j]));
    const auto n = static_cast<uint32_t>(positions.size() - 1);
    mids.emplace(key, n);
    return n;
  };
  std::vector<std::array<uint32_t, 3>> next;
  next.reserve(triangles.size() * 4);
  for (const auto& t : triangles) {
    const uint32_t ab = mid(t[0], t[1]), bc = mid(t[1], t[2]), ca = mid(t[2], t[0]);
    // The three corner triangles and the middle one keep the winding of the triangle they replace.
    next.push_back({t[0], ab, ca});
    next.push_back({t[1], bc, ab});
    next.push_back({t[2], ca, bc});
    next.push_back({ab, bc, ca});
  }
  triangles = std::move(next);
}

namespace {

ShapeMesh icosphere_mesh(float a) {
  // Zero or less means one level, and the top level of 4 gives 5120 triangles.
  const int32_t level = shape_count(a, 1, 0, 4);
  ShapeMesh m = icosahedron_base();
  for (int32_t l = 0; l < level; ++l) icosphere_subdivide(m.positions, m.triangles);
  mesh_edges_from_triangles(m);
  return m;
}

ShapeMesh dodecahedron_mesh() {
  // The factor k is one over the square root of 3. It brings both kinds of corner, (1, 1, 1) and
  // (0, g, G), to the unit sphere, since g and G squared also add up to 3.
  const float g = 0.618034005f, G = 1.61803401f, k = 0.577350259f;
  const float pts[20][3] = {{1, 1, 1},  {1, 1, -1}, {1, -1, 1}, {1, -1, -1}, {-1, 1, 1},  {-1, 1, -1}, {-1, -1, 1},
                            {-1, -1, -1}, {0, g, G}, {0, g, -G}, {0, -g, G},  {0, -g, -G}, {g, G, 0},   {g, -G, 0},
                            {-g, G, 0},  {-g, -G, 0}, {G, 0, g},  {G, 0, -g},  {-G, 0, g},  {-G, 0, -g}};
  ShapeMesh m;
  for (const auto& p : pts) m.positions.push_back({p[0] * k, p[1] * k, p[2] * k});
  add_faces(m, {{0, 8, 10, 2, 16}, {0, 16, 17, 1, 12}, {0, 12, 14, 4, 8}, {1, 9, 5, 14, 12},
                {1, 17, 3, 11, 9}, {2, 10, 6, 15, 13}, {2, 13, 3, 17, 16}, {3, 13, 15, 7, 11},
                {4, 14, 5, 19, 18}, {4, 18, 6, 10, 8}, {5, 9, 11, 7, 19}, {6, 18, 19, 7, 15}});
  return m;
}

// kFan spans a cap from an existing ring point and adds no vertices; kCentre adds a bottom and a
// top centre after the ring, at indices 2n and 2n + 1.
enum class Caps { kFan, kCentre };

// n ring points at radius r(k); bottom vertex 2k, top vertex 2k + 1.
template <class Radius>
ShapeMesh extruded(int32_t n, Radius&& r, float top_scale, Caps caps, bool top_cap) {
  ShapeMesh m;
  const uint32_t un = static_cast<uint32_t>(n);
  for (int32_t k = 0; k < n; ++k) {
    const float th = shape_angle(k, n), rk = r(k);
    const float c = std::cos(th), s = std::sin(th);
    push_position(m, rk * c, -1.0f, rk * s);
    push_position(m, top_scale * rk * c, 1.0f, top_scale * rk * s);
  }
  for (uint32_t k = 0; k < un; ++k) {
    // The last side wraps to ring point 0, so the seam needs no duplicate vertices.
    const uint32_t j = (k + 1) % un;
    m.triangles.push_back({2 * k, 2 * k + 1, 2 * j});
    m.triangles.push_back({2 * j, 2 * k + 1, 2 * j + 1});
    m.edges.push_back({2 * k, 2 * j});
    m.edges.push_back({2 * k + 1, 2 * j + 1});
    m.edges.push_back({2 * k, 2 * k + 1});
  }
  // Only the fan style looks at top_cap; the centre style builds both caps regardless.
  if (caps == Caps::kFan) {
    if (top_cap)
      for (uint32_t j = 2; j < un; ++j) m.triangles.push_back({1, 2 * j - 1, 2 * j + 1});
    // The bottom fan starts at the last ring point and counts down: n = 6 gives (10, 8, 6), (10,
    // 6, 4), (10, 4, 2) and (10, 2, 0).
    for (uint32_t j = 2; j < un; ++j)
      m.triangles.push_back({2 * (un - 1), 2 * (un - 1 - (j - 1)), 2 * (un - 1 - j)});
  } else {
    const uint32_t bottom = push_position(m, 0.0f, -1.0f, 0.0f);
    const uint32_t top = push_position(m, 0.0f, 1.0f, 0.0f);
    for (uint32_t k = 0; k < un; ++k) {
      const uint32_t j = (k + 1) % un;
      m.triangles.push_back({bottom, 2 * j, 2 * k});
      m.triangles.push_back({top, 2 * k + 1, 2 * j + 1});
    }
  }
  return m;
}

// The apex (0, 1, 0), then n base points on the unit circle at y = -1; the
// sides (apex, k, k + 1) with the base edges and the slant edges.
ShapeMesh apex_over_ring(int32_t n) {
  const uint32_t un = static_cast<uint32_t>(n);
  ShapeMesh m;
  push_position(m, 0.0f, 1.0f, 0.0f);
  for (int32_t k = 0; k < n; ++k) push_position(m, std::cos(shape_angle(k, n)), -1.0f, std::sin(shape_angle(k, n)));
  for (uint32_t k = 0; k < un; ++k) {
    // Index 0 is the apex, so base point k sits at k + 1. For n = 4 the last side is (0, 4, 1).
    const uint32_t j = (k + 1) % un;
    m.triangles.push_back({0, k + 1, j + 1});
    m.edges.push_back({k + 1, j + 1});
    m.edges.push_back({0, k + 1});
  }
  return m;
}

ShapeMesh pyramid_mesh(float a) {
  const int32_t n = shape_count(a, 4, 3, 128);
  const uint32_t un = static_cast<uint32_t>(n);
  ShapeMesh m = apex_over_ring(n);
  // The base reuses the ring points: a four-sided pyramid keeps 5 positions and gains (4, 3, 2)
  // and (4, 2, 1).
  for (uint32_t j = 2; j < un; ++j) m.triangles.push_back({un, un - (j - 1), un - j});
  return m;
}

// The cone's base triangles follow each side triangle in the list.
ShapeMesh cone_mesh(float a) {
  const int32_t n = shape_count(a, 24, 3, 256);
  const uint32_t un = static_cast<uint32_t>(n);
  ShapeMesh sides = apex_over_ring(n);
  ShapeMesh m;
  // Positions and edges move over whole, while the side triangles stay behind to be interleaved
  // with the base below.
  m.positions = std::move(sides.positions);
  m.edges = std::move(sides.edges);
  const uint32_t centre = push_position(m, 0.0f, -1.0f, 0.0f);
  for (uint32_t k = 0; k < un; ++k) {
    const uint32_t j = (k + 1) % un;
    m.triangles.push_back(sides.triangles[k]);
    m.triangles.push_back({centre, j + 1, k + 1});
  }
  return m;
}

}  // namespace

// Matching is by exact bytes, and parameters a shape has no use for are ignored. Names not handled
// here go on to curved_shape_mesh, the only branch that receives c.
std::optional<ShapeMesh> shape_mesh(std::string_view name, float a, float b, float c) {
  if (name == "cube" || name == "box") return cube_mesh();
  if (name == "tetrahedron" || name == "d4") return tetrahedron_mesh();
  if (name == "octahedron" || name == "d8") return octahedron_mesh();
  if (name == "icosahedron" || name == "d20") {
    ShapeMesh m = icosahedron_base();
    mesh_edges_from_triangles(m);
    return m;
  }
  if (name == "dodecahedron" || name == "d12") return dodecahedron_mesh();
  if (name == "icosphere") return icosphere_mesh(a);
  if (name == "razuv")
    return extruded(shape_count(a, 6, 3, 128), [](int32_t) { return 1.0f; }, 1.0f, Caps::kFan, true);
  if (name == "star_razuv") {
    const float q = shape_size(b, 0.5f, 0.1f, 0.95f);
    // Two ring points per star tip: a = 5 gives 10 points alternating between radius 1 and q.
    return extruded(2 * shape_count(a, 5, 3, 32), [q](int32_t k) { return k % 2 == 0 ? 1.0f : q; }, 1.0f,
                    Caps::kFan, true);
  }
  if (name == "frustum") {
    const float f = shape_size(b, 0.5f, 0.0f, 1.0f);
    // At a top scale of 0.001 or less the upper ring is almost a point, so its cap is left out.
    return extruded(shape_count(a, 24, 3, 256), [](int32_t) { return 1.0f; }, f, Caps::kFan, f > 0.001f);
  }
  if (name == "cylinder")
    return extruded(shape_count(a, 24, 3, 256), [](int32_t) { return 1.0f; }, 1.0f, Caps::kCentre, true);
  if (name == "gear" || name == "cog") {
    const float d = shape_size(b, 0.25f, 0.02f, 0.6f);
    // Each tooth takes four ring points, two at radius 1 and two at 1 - d. The defaults give 48
    // points and a root radius of 0.75.
    return extruded(4 * shape_count(a, 12, 3, 96), [d](int32_t k) { return k % 4 < 2 ? 1.0f : 1.0f - d; }, 1.0f,
                    Caps::kCentre, true);
  }
  if (name == "pyramid") return pyramid_mesh(a);
  if (name == "cone") return cone_mesh(a);
  return curved_shape_mesh(name, a, b, c);
}

std::vector<std::array<float, 6>> clip_polygon_near(const std::vector<std::array<float, 7>>& poly, float t) {
  std::vector<std::array<float, 6>> out;
  out.reserve(poly.size() + 1);
  const size_t n = poly.size();
  for (size_t i = 0; i < n; ++i) {
    const auto& p = poly[i];
    const auto& q = poly[(i + 1) % n];
    // A vertex exactly at depth t counts as outside.
    const bool in_p = p[6] > t, in_q = q[6] > t;
    if (in_p) out.push_back({p[0], p[1], p[2], p[3], p[4], p[5]});
    if (in_p != in_q) {
      // The ends lie on different sides of t, so the divisor cannot be zero. Depths 1 and 3 with t
      // = 2 give u = 0.5, the middle of the edge.
      const float u = (t - p[6]) / (q[6] - p[6]);
      std::array<float, 6> v;
      for (int k = 0; k < 6; ++k) v[k] = p[k] + u * (q[k] - p[k]);
      out.push_back(v);
    }
  }
  return out;
}

}  // namespace tovu::gfx
