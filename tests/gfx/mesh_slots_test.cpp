// Baked-mesh slots: numbers handed out in order, freed ones reused last in,
// first out, and the mesh cache releasing everything it holds once full.
#include <gtest/gtest.h>

#include <vector>

#include "gfx/context.h"

using namespace tovu::gfx;

namespace {
std::vector<BakedTriangle> mesh_of(uint32_t colour, size_t n = 1) {
  BakedTriangle t;
  t.colour = colour;
  return std::vector<BakedTriangle>(n, t);
}
}  // namespace

TEST(MeshSlots, FreshContextNumbersFromZeroAndReusesTheLastFreed) {
  GfxContext ctx = gfx_context_new();
  EXPECT_EQ(mesh_store(ctx, mesh_of(1)), 0u);
  EXPECT_EQ(mesh_store(ctx, mesh_of(2)), 1u);
  for (uint32_t c = 3; c <= 6; ++c) mesh_store(ctx, mesh_of(c));
  ctx.free_slots = {3, 5};
  EXPECT_EQ(mesh_store(ctx, mesh_of(50)), 5u);
  EXPECT_EQ(mesh_store(ctx, mesh_of(30)), 3u);
  EXPECT_EQ(mesh_store(ctx, mesh_of(70)), 6u);
  EXPECT_EQ(ctx.mesh_slots[5][0].colour, 50u);
  EXPECT_EQ(ctx.mesh_slots[3][0].colour, 30u);
}

TEST(MeshSlots, AFreeNumberBeyondTheSlotsIsNotHandedOut) {
  GfxContext ctx = gfx_context_new();
  ctx.free_slots = {9};
  EXPECT_EQ(mesh_store(ctx, mesh_of(1)), 0u);
  EXPECT_EQ(ctx.mesh_slots.size(), 1u);
}

TEST(MeshCache, TheInsertionAfter256ReleasesEveryCachedSlot) {
  GfxContext ctx = gfx_context_new();
  for (uint64_t k = 0; k < 256; ++k) mesh_cache_insert(ctx, k, mesh_store(ctx, mesh_of(7, 3)));
  EXPECT_EQ(ctx.mesh_cache.size(), 256u);
  EXPECT_TRUE(ctx.free_slots.empty());
  // Updating a key that is there is no insertion.
  mesh_cache_insert(ctx, 17, 17);
  EXPECT_EQ(ctx.mesh_cache.size(), 256u);
  EXPECT_TRUE(ctx.free_slots.empty());

  const uint32_t slot = mesh_store(ctx, mesh_of(9));
  mesh_cache_insert(ctx, 1000, slot);
  EXPECT_EQ(ctx.mesh_cache.size(), 1u);
  EXPECT_EQ(ctx.mesh_cache.at(1000), slot);
  EXPECT_EQ(ctx.free_slots.size(), 256u);
  for (uint32_t n = 0; n < 256; ++n) EXPECT_TRUE(ctx.mesh_slots[n].empty()) << n;
  EXPECT_EQ(ctx.mesh_slots[slot].size(), 1u);  // the newcomer keeps its mesh
}

TEST(MeshCache, ASlotSharedByTwoKeysIsFreedOnce) {
  GfxContext ctx = gfx_context_new();
  const uint32_t shared = mesh_store(ctx, mesh_of(1));
  mesh_cache_insert(ctx, 0, shared);
  for (uint64_t k = 1; k < 256; ++k) mesh_cache_insert(ctx, k, k == 1 ? shared : mesh_store(ctx, mesh_of(2)));
  mesh_cache_insert(ctx, 999, mesh_store(ctx, mesh_of(3)));
  EXPECT_EQ(ctx.free_slots.size(), 255u);
  // Two meshes stored afterwards never land in one slot.
  const uint32_t a = mesh_store(ctx, mesh_of(4)), b = mesh_store(ctx, mesh_of(5));
  EXPECT_NE(a, b);
}
