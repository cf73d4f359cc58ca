// The per-thread cache of unplaced shape meshes and their placement.
#include <bit>
#include <cmath>
#include <map>
#include <string>
#include <tuple>

#include "gfx/shape_mesh.h"

namespace tovu::gfx {
namespace {

using ShapeKey = std::tuple<std::string, uint32_t, uint32_t, uint32_t>;

// Each thread has its own map, so no lock is needed. Entries stay until the thread ends.
std::map<ShapeKey, ShapeMesh>& thread_cache() {
  thread_local std::map<ShapeKey, ShapeMesh> cache;
  return cache;
}

}  // namespace

std::optional<ShapeMesh> shape_mesh_cached(std::string_view name, float a, float b, float c) {
  // Comparing bits keeps the map's ordering sound even for NaN. It also makes 0.0 and -0.0
  // separate entries.
  ShapeKey key{std::string(name), std::bit_cast<uint32_t>(a), std::bit_cast<uint32_t>(b), std::bit_cast<uint32_t>(c)};
  auto& cache = thread_cache();
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  std::optional<ShapeMesh> m = shape_mesh(name, a, b, c);
  // Only successes are kept, so an unknown name is looked up again each time. The caller gets its
  // own copy and may alter it freely.
  if (m) cache.emplace(std::move(key), *m);
  return m;
}

size_t shape_mesh_cache_size() { return thread_cache().size(); }

std::optional<ShapeMesh> shape_mesh_from_name(std::string_view name, const ShapePlacement& p, float a, float b,
                                              float c) {
  std::optional<ShapeMesh> m = shape_mesh_cached(name, a, b, c);
  if (!m) return m;
  // Placing comes before the normals, so uneven scaling and rotation are already reflected in
  // them.
  place_positions(*m, p);
  std::vector<std::array<float, 3>> normals(m->positions.size(), {0.0f, 0.0f, 0.0f});
  for (const auto& t : m->triangles) {
    const auto& p0 = m->positions[t[0]];
    const auto& p1 = m->positions[t[1]];
    const auto& p2 = m->positions[t[2]];
    const float e1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    const float e2[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
    // The cross product is left unnormalised: its length is twice the triangle's area, so larger
    // triangles weigh more in the sum.
    const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    for (uint32_t i : t)
      for (int k = 0; k < 3; ++k) normals[i][k] += n[k];
  }
  for (auto& n : normals) {
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // A vertex whose sum is almost zero is left undivided.
    if (len > 0.00000001f)
      for (float& v : n) v /= len;
  }
  m->normals = std::move(normals);
  return m;
}

}  // namespace tovu::gfx
