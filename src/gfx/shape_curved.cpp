// Generators of the swept, revolved and compound shapes.
#include <cmath>

#include "gfx/shape_build.h"

namespace tovu::gfx {
namespace {

constexpr float kHalfPi = 1.5707964f;

// Rings 0..rings of cols + 1 vertices (the seam vertex repeated).
void seamed_grid(ShapeMesh& m, uint32_t rings, uint32_t cols) {
  for (uint32_t r = 0; r < rings; ++r) {
    for (uint32_t c = 0; c < cols; ++c) {
      // With cols = 16 a row holds 17 vertices, so cell (1, 2) has a = 17 + 2 = 19 and b = 34 + 2
      // = 36, giving {19, 36, 20} and {20, 36, 37}. Column c + 1 needs no wrap because the seam
      // vertex is stored twice. The rows must start at index 0 of the mesh.
      const uint32_t a = r * (cols + 1) + c, b = (r + 1) * (cols + 1) + c;
      m.triangles.push_back({a, b, a + 1});
      m.triangles.push_back({a + 1, b, b + 1});
    }
  }
}

// Joins ring r to ring s of a tube whose rings store no repeated seam vertex, so the last column
// wraps by modulo: for rings 0 and 1 of 10 vertices, k = 9 gives k2 = 0 and the triangles {9, 19,
// 0} and {0, 19, 10}. The rings need not be neighbours in storage, which lets torus_mesh join its
// last ring to its first.
void tube_pair(ShapeMesh& m, uint32_t r, uint32_t s, uint32_t ring_size) {
  for (uint32_t k = 0; k < ring_size; ++k) {
    const uint32_t k2 = (k + 1) % ring_size;
    m.triangles.push_back({r * ring_size + k, s * ring_size + k, r * ring_size + k2});
    m.triangles.push_back({r * ring_size + k2, s * ring_size + k, s * ring_size + k2});
  }
}

// Rings 0..rings of cols + 1 points on the unit sphere, ring r at polar
// angle (r / rings) x span, starting at the north pole.
void sphere_rings(ShapeMesh& m, int32_t rings, int32_t cols, float span) {
  for (int32_t r = 0; r <= rings; ++r) {
    const float phi = (static_cast<float>(r) / static_cast<float>(rings)) * span;
    for (int32_t c = 0; c <= cols; ++c) {
      const float th = shape_angle(c, cols);
      // At r = 0 the sine is zero, so the whole ring collapses onto the pole and one triangle of
      // each cell in the first band has no area.
      push_position(m, std::sin(phi) * std::cos(th), std::cos(phi), std::sin(phi) * std::sin(th));
    }
  }
}

ShapeMesh sphere_mesh(float a, float b) {
  const int32_t cols = shape_count(a, 16, 3, 128), rings = shape_count(b, 12, 2, 128);
  ShapeMesh m;
  sphere_rings(m, rings, cols, kShapePi);
  seamed_grid(m, static_cast<uint32_t>(rings), static_cast<uint32_t>(cols));
  // Edges are derived from the triangle list, so this step has to follow the last triangle.
  mesh_edges_from_triangles(m);
  return m;
}

ShapeMesh dome_mesh(float a, float b) {
  const int32_t cols = shape_count(a, 24, 3, 128), bands = shape_count(b, 8, 1, 128);
  ShapeMesh m;
  sphere_rings(m, bands, cols, kHalfPi);
  const uint32_t uc = static_cast<uint32_t>(cols);
  seamed_grid(m, static_cast<uint32_t>(bands), uc);
  // The centre of the base goes in after the grid, because seamed_grid counts its rows from index
  // 0.
  const uint32_t z = push_position(m, 0.0f, 0.0f, 0.0f);
  const uint32_t e = static_cast<uint32_t>(bands) * (uc + 1);
  // e is the first vertex of the equator ring. The repeated seam vertex makes e + k + 1 valid at k
  // = uc - 1 without a wrap. Taking k + 1 before k gives the base the same sense as the wall: both
  // cross products point into the dome.
  for (uint32_t k = 0; k < uc; ++k) m.triangles.push_back({z, e + k + 1, e + k});
  mesh_edges_from_triangles(m);
  return m;
}

// Sweeps a circle of radius f along a unit-radius coil with 24 rings a turn, its centre line
// climbing from y = -1 to 1. Three turns give n = 72 steps and 73 rings; the tube's own thickness
// reaches f beyond both heights.
ShapeMesh tube_helix_mesh(float turns_in, float radius_in, float segs_in, int32_t def_turns, float def_radius) {
  const int32_t turns = shape_count(turns_in, def_turns, 1, 24);
  const float f = shape_size(radius_in, def_radius, 0.02f, 0.5f);
  const int32_t seg = shape_count(segs_in, 8, 3, 32);
  const int32_t n = 24 * turns;
  ShapeMesh m;
  for (int32_t i = 0; i <= n; ++i) {
    const float th = ((static_cast<float>(i) / 24.0f) * 2.0f) * kShapePi;
    const float y = (static_cast<float>(i) / static_cast<float>(n)) * 2.0f - 1.0f;
    for (int32_t k = 0; k < seg; ++k) {
      const float phi = shape_angle(k, seg);
      const float w = 1.0f + f * std::cos(phi);
      push_position(m, w * std::cos(th), y + f * std::sin(phi), w * std::sin(th));
    }
  }
  // The coil is open, so the last ring is not joined to the first and the ends have no caps.
  for (int32_t i = 0; i < n; ++i)
    tube_pair(m, static_cast<uint32_t>(i), static_cast<uint32_t>(i + 1), static_cast<uint32_t>(seg));
  mesh_edges_from_triangles(m);
  return m;
}

ShapeMesh arch_mesh(float a, float b) {
  const int32_t n = shape_count(a, 24, 6, 128);
  const float e = shape_size(b, 0.18f, 0.05f, 0.4f);
  ShapeMesh m;
  for (int32_t i = 0; i <= n; ++i) {
    // Half a turn in the xy plane: the centre line runs from (1, 0) over (0, 1) to (-1, 0), and
    // the tube thickens it along the radius and along z.
    const float th = (static_cast<float>(i) / static_cast<float>(n)) * kShapePi;
    for (int32_t k = 0; k < 10; ++k) {
      const float phi = shape_angle(k, 10);
      const float w = 1.0f + e * std::cos(phi);
      push_position(m, w * std::cos(th), w * std::sin(th), e * std::sin(phi));
    }
  }
  for (int32_t i = 0; i < n; ++i) tube_pair(m, static_cast<uint32_t>(i), static_cast<uint32_t>(i + 1), 10);
  mesh_edges_from_triangles(m);
  return m;
}

ShapeMesh moebius_mesh(float a, float b) {
  const int32_t r = shape_count(a, 60, 8, 240);
  const float h = 0.5f * shape_size(b, 0.3f, 0.05f, 0.6f);
  ShapeMesh m;
  for (int32_t c = 0; c <= r; ++c) {
    // The strip's cross-section turns at half the rate of the sweep. At c = r, th is a full turn
    // and beta only half, so the last pair of points lands on the first pair with its two sides
    // exchanged.
    const float th = shape_angle(c, r), beta = 0.5f * th;
    const float r1 = 1.0f - h * std::cos(beta), r2 = 1.0f + h * std::cos(beta);
    push_position(m, r1 * std::cos(th), -h * std::sin(beta), r1 * std::sin(th));
    push_position(m, r2 * std::cos(th), h * std::sin(beta), r2 * std::sin(th));
  }
  // Each step joins pair l, l + 1 to the next pair. The last l = 2r - 2 reaches index 2r + 1, the
  // final vertex. The bound is unsigned, so r must be at least 1.
  for (uint32_t l = 0; l <= 2 * static_cast<uint32_t>(r) - 2; l += 2) {
    m.triangles.push_back({l, l + 2, l + 1});
    m.triangles.push_back({l + 1, l + 2, l + 3});
  }
  mesh_edges_from_triangles(m);
  return m;
}

ShapeMesh capsule_chain_mesh(float a) {
  const int32_t links = shape_count(a, 3, 1, 12);
  const float l = static_cast<float>(links);
  ShapeMesh m;
  for (int32_t k = 0; k < links; ++k) {
    ShapeMesh link = capsule_mesh(12, 4);
    ShapePlacement p;
    // A capsule is 4 units long, and the scale is 1 / links. For three links each is 4/3 long with
    // centres at x = -2/3, 0 and 2/3, so neighbours overlap. The quarter turn about z lays the
    // capsule's y axis along x.
    p.sx = p.sy = p.sz = (2.0f / l) * 0.5f;
    p.rz = kHalfPi;
    p.tx = (2.0f / l) * (static_cast<float>(k) + 0.5f) - 1.0f;
    place_positions(link, p);
    mesh_append(m, link);
  }
  return m;
}

ShapeMesh stairs_mesh(float a) {
  const int32_t n = shape_count(a, 5, 2, 40);
  const float s = 2.0f / static_cast<float>(n);
  ShapeMesh m;
  for (int32_t i = 0; i < n; ++i) {
    // The same pair of bounds serves for y and z, so the steps are boxes climbing the diagonal.
    // With n = 5, s is 0.4: the first box spans -1 to -0.6 on both axes, the last 0.6 to 1.
    const float y0 = static_cast<float>(i) * s - 1.0f, y1 = s + y0;
    ShapeMesh step;
    step.positions = {{-1, y0, y0}, {1, y0, y0}, {1, y1, y0}, {-1, y1, y0},
                      {-1, y0, y1}, {1, y0, y1}, {1, y1, y1}, {-1, y1, y1}};
    // Corners 0 to 3 lie at z = y0 and 4 to 7 at z = y1, each set in the same order around.
    const uint32_t faces[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 3, 7}, {1, 5, 6, 2}, {4, 5, 1, 0}, {3, 2, 6, 7}};
    for (const auto& f : faces) mesh_add_polygon(step, f, 4);
    mesh_append(m, step);
  }
  return m;
}

ShapeMesh gyro_mesh(float a) {
  const int32_t rings = shape_count(a, 3, 1, 6);
  ShapeMesh m;
  for (int32_t h = 0; h < rings; ++h) {
    const float l = 1.0f - static_cast<float>(h) * (0.8f / static_cast<float>(rings));
    // Dividing the tube radius by l cancels the later scaling, so the rings shrink but keep a tube
    // of 0.06. With three rings the second has l = 0.733 and a radius of 0.0818 before scaling.
    ShapeMesh ring = torus_mesh(40, 8, 0.06f / std::max(l, 0.2f));
    ShapePlacement p;
    p.sx = p.sy = p.sz = l;
    // The torus lies in the xz plane; successive rings stay there, turn about x, or turn about z,
    // and the cycle repeats from the fourth ring.
    p.rx = h % 3 == 1 ? kHalfPi : 0.0f;
    p.rz = h % 3 == 2 ? kHalfPi : 0.0f;
    place_positions(ring, p);
    mesh_append(m, ring);
  }
  return m;
}

}  // namespace

ShapeMesh torus_mesh(float ring_segments, float tube_segments, float tube_radius) {
  const int32_t big = shape_count(ring_segments, 32, 3, 256), small = shape_count(tube_segments, 12, 3, 128);
  const float g = shape_size(tube_radius, 0.35f, 0.02f, 0.9f);
  // The centre circle shrinks as the tube grows, keeping the outer radius at 1: g = 0.35 gives h =
  // 0.65 and a hole of radius 0.3. Above g = 0.5 the tube crosses the axis.
  const float h = 1.0f - g;
  ShapeMesh m;
  for (int32_t j = 0; j < big; ++j) {
    const float th = shape_angle(j, big);
    for (int32_t k = 0; k < small; ++k) {
      const float phi = shape_angle(k, small);
      const float w = h + g * std::cos(phi);
      push_position(m, w * std::cos(th), g * std::sin(phi), w * std::sin(th));
    }
  }
  for (int32_t j = 0; j < big; ++j)
    tube_pair(m, static_cast<uint32_t>(j), static_cast<uint32_t>((j + 1) % big), static_cast<uint32_t>(small));
  mesh_edges_from_triangles(m);
  return m;
}

ShapeMesh capsule_mesh(float segments, float bands) {
  const int32_t seg = shape_count(segments, 16, 3, 128), half = shape_count(bands, 6, 1, 64);
  ShapeMesh m;
  // Ring 0 is the pole at y = 2, ring half is the widest ring at y = 1, and ring 2 x half is the
  // pole at y = -2. The rings after the middle one use the lower centre, y = -1.
  for (int32_t r = 0; r <= 2 * half; ++r) {
    float phi, y;
    if (r <= half) {
      phi = ((static_cast<float>(r) / static_cast<float>(half)) * kShapePi) * 0.5f;
      y = 1.0f + std::cos(phi);
    } else {
      phi = ((static_cast<float>(r - half) / static_cast<float>(half)) * kShapePi) * 0.5f + kHalfPi;
      y = -1.0f + std::cos(phi);
    }
    for (int32_t c = 0; c <= seg; ++c) {
      const float th = shape_angle(c, seg);
      push_position(m, std::sin(phi) * std::cos(th), y, std::sin(phi) * std::sin(th));
    }
  }
  seamed_grid(m, static_cast<uint32_t>(2 * half), static_cast<uint32_t>(seg));
  mesh_edges_from_triangles(m);
  return m;
}

// The meaning of a, b and c depends on the shape: the torus takes ring segments, tube segments and
// tube radius, while helix and spring take turns, tube radius and tube segments.
std::optional<ShapeMesh> curved_shape_mesh(std::string_view name, float a, float b, float c) {
  if (name == "sphere") return sphere_mesh(a, b);
  if (name == "dome") return dome_mesh(a, b);
  if (name == "capsule") return capsule_mesh(a, b);
  if (name == "torus" || name == "ring") return torus_mesh(a, b, c);
  if (name == "helix") return tube_helix_mesh(a, b, c, 3, 0.15f);
  if (name == "spring") return tube_helix_mesh(a, b, c, 6, 0.12f);
  if (name == "arch") return arch_mesh(a, b);
  if (name == "zadedi") return moebius_mesh(a, b);
  if (name == "capsule_chain") return capsule_chain_mesh(a);
  if (name == "stairs") return stairs_mesh(a);
  if (name == "gyro") return gyro_mesh(a);
  return std::nullopt;
}

}  // namespace tovu::gfx
