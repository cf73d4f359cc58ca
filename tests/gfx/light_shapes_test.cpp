// Additive light shapes, their gradient triangles, and the soft sprite.
#include <gtest/gtest.h>

#include "gfx/light_shapes.h"

using namespace tovu::gfx;

// The shapes are centred at z 3, and the expected counts are whole triangles: 28 for a beam, 60
// for a pool. A radius of 0.01 or an intensity of 0.004 queues nothing.
TEST(LightShapes, BeamAndPoolQueueAdditiveTriangles) {
  struct Case {
    const char* what;
    bool pool;
    float radius, intensity, fog_end;
    size_t commands;
  } cases[] = {
      {"beam", false, 1.0f, 1.0f, 0.0f, 28},
      {"pool", true, 1.0f, 1.0f, 0.0f, 60},
      {"beam too small", false, 0.01f, 1.0f, 0.0f, 0},
      {"pool too faint", true, 1.0f, 0.004f, 0.0f, 0},
      {"beyond the fog end", false, 1.0f, 1.0f, 2.0f, 0},
  };
  for (const Case& c : cases) {
    GfxContext ctx = gfx_context_new();
    ctx.user_blend = 2;
    ctx.user_opacity = 0.5f;
    // A fog end of 2 lies nearer than z 3, so the whole shape is dropped; 0 in the other rows cuts
    // nothing off.
    ctx.fog_end = c.fog_end;
    if (c.pool)
      light_pool(ctx, {0, 0, 3}, c.radius, {1, 0.5f, 0}, c.intensity);
    else
      light_beam(ctx, {0, -1, 3}, 1.0f, c.radius, {1, 0.5f, 0}, c.intensity);
    ASSERT_EQ(ctx.draw_list.commands.size(), c.commands) << c.what;
    for (const DrawCmd& d : ctx.draw_list.commands) {
      // The user's blend 2 and opacity 0.5 must not leak into the light's own triangles.
      EXPECT_EQ(d.blend, 1u) << c.what;
      EXPECT_EQ(d.opacity, 1.0f) << c.what;
      EXPECT_EQ(d.bands, 0u);
    }
    if (c.commands) {
      EXPECT_EQ(ctx.draw_list.blend, 2u) << c.what;  // the user's settings come back
      EXPECT_EQ(ctx.draw_list.opacity, 0.5f) << c.what;
    }
  }
}

TEST(LightShapes, GradientTriangleClipsAndPacks) {
  GfxContext ctx = gfx_context_new();
  draw_gradient_triangle_3d(ctx, {0, 0, -9, 1, 0, 0}, {1, 0, -9, 1, 0, 0}, {0, 1, -9, 1, 0, 0});
  EXPECT_TRUE(ctx.draw_list.commands.empty());
  // One corner behind the camera and two before it leave a four-sided piece, hence two triangles.
  draw_gradient_triangle_3d(ctx, {0, 0, -9, 1, 0, 0}, {1, 0, 0, 2, 0.5f, -1}, {0, 1, 0, 0, 1, 0});
  ASSERT_EQ(ctx.draw_list.commands.size(), 2u);
  // The colour (2, 0.5, -1) is clamped to (1, 0.5, 0), and 127.5 is cut to 0x7F.
  EXPECT_EQ(ctx.draw_list.commands[0].vertex_colour[1], 0xFF7F00u);
}

TEST(LightShapes, SoftSpriteFallsOffFromTheCentre) {
  const auto img = sprite_falloff_table();
  ASSERT_EQ(img->width, 64u);
  ASSERT_EQ(img->pixels.size(), 4096u);
  EXPECT_EQ(img->pixels[32 * 64 + 32] >> 24, 255u);
  // The corner is fully transparent yet still white: the falloff lives in alpha alone.
  EXPECT_EQ(img->pixels[0], 0x00FFFFFFu);
  EXPECT_EQ(img->pixels[32 * 64 + 32] & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(sprite_falloff_table(), img);
}
