/*
 * Keeps the shared drawing state of a GfxContext in step: clearing the canvas, remembering drawn
 * 3-D segments, queueing shapes in the current colour, and storing baked meshes. Slots are handed
 * out by mesh_store, named by keys in the cache, and returned to the free stack by
 * mesh_cache_flush.
 */
#include "gfx/context.h"

#include <algorithm>

namespace tovu::gfx {

SegmentKey segment_key(const std::array<float, 3>& p, const std::array<float, 3>& q) {
  auto quantise = [](const std::array<float, 3>& v) {
    std::array<int32_t, 3> out;
    // Coordinates 1.0 and 1.005 both become 64 and share a key, while 1.01 gives 64.64 and becomes
    // 65.
    for (int i = 0; i < 3; ++i) out[i] = sat_i32(std::round(static_cast<double>(v[i]) * 64.0));
    return out;
  };
  std::array<int32_t, 3> a = quantise(p), b = quantise(q);
  if (b < a) std::swap(a, b);
  return {a, b};
}

void canvas_clear(GfxContext& ctx, uint32_t colour) {
  std::fill(ctx.canvas.pixels.begin(), ctx.canvas.pixels.end(), colour);
  ctx.clear_depth_pending = true;
  ctx.drawn_segments.clear();
}

bool note_drawn_segment(GfxContext& ctx, const std::array<float, 3>& p, const std::array<float, 3>& q) {
  const SegmentKey key = segment_key(p, q);
  // A segment already in a full set does not empty it, since inserting it would not make the set
  // grow.
  if (ctx.drawn_segments.size() >= ctx.drawn_segment_limit && !ctx.drawn_segments.contains(key))
    ctx.drawn_segments.clear();
  return ctx.drawn_segments.insert(key).second;
}

void depth_triangle_current(GfxContext& ctx, float x0, float y0, float x1, float y1, float x2, float y2, float depth) {
  depth_triangle(ctx.draw_list, depth, ctx.colour, x0, y0, x1, y1, x2, y2);
}

void depth_line_current(GfxContext& ctx, float x0, float y0, float x1, float y1, float depth) {
  queue_depth_segment(ctx.draw_list, depth, ctx.colour, x0, y0, x1, y1);
}

uint32_t mesh_store(GfxContext& ctx, std::vector<BakedTriangle> mesh) {
  if (!ctx.free_slots.empty()) {
    const uint32_t n = ctx.free_slots.back();
    ctx.free_slots.pop_back();
    // A freed number outside the table is dropped, and the mesh is appended instead.
    if (n < ctx.mesh_slots.size()) {
      ctx.mesh_slots[n] = std::move(mesh);
      return n;
    }
  }
  ctx.mesh_slots.push_back(std::move(mesh));
  return static_cast<uint32_t>(ctx.mesh_slots.size() - 1);
}

void mesh_cache_flush(GfxContext& ctx) {
  std::unordered_set<uint32_t> released;  // two keys may share a slot: free it once
  for (const auto& [k, n] : ctx.mesh_cache) {
    // A key may name a slot that was never made: it is not handed out.
    if (n >= ctx.mesh_slots.size() || !released.insert(n).second) continue;
    // The slot itself stays in the table, empty, so the numbers of the other slots do not shift.
    ctx.mesh_slots[n].clear();
    ctx.free_slots.push_back(n);
  }
  ctx.mesh_cache.clear();
}

void mesh_cache_insert(GfxContext& ctx, uint64_t key, uint32_t slot) {
  constexpr size_t kMeshCacheLimit = 256;
  // Replacing the slot of a known key never flushes. The flush comes before the store, so the new
  // entry survives it.
  if (ctx.mesh_cache.size() >= kMeshCacheLimit && !ctx.mesh_cache.contains(key)) mesh_cache_flush(ctx);
  ctx.mesh_cache[key] = slot;
}

}  // namespace tovu::gfx
