/*
 * Records the state that gfx_context_new() hands out before anything has been drawn or set. Each
 * test builds its own context and compares fields with literal values: the camera, the draw and
 * shading settings, the flags, the input state, the lights and meshes, and the post pass. Changing
 * one of these defaults therefore means changing the matching number here. The pixel and depth
 * buffers start empty, while the settings already hold values.
 */
#include "gfx/context.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace tovu::gfx;

TEST(GfxContextDefaults, CameraLooksDownTheAxisOfA1080pFrame) {
  // Copied by value, since the context is a temporary that is gone after this statement.
  const ViewCamera c = gfx_context_new().camera;
  const std::vector<float> got = {c.yaw_cos,   c.yaw_sin,     c.pitch_cos, c.pitch_sin, c.centre_x, c.centre_y,
                                  c.focal,     c.depth_offset, c.pos_x,    c.pos_y,     c.pos_z,    c.roll_cos,
                                  c.roll_sin,  c.warp_radius, c.warp_bend, c.warp_cx,   c.warp_cy,  c.warp_cz};
  // Matched to got by position, so both lists must keep one order. The centre is half of 1920 x
  // 1080, and with focal 1080 and depth offset 5 a point one unit right at depth 0 lands 1080 / 5
  // = 216 pixels from it.
  const std::vector<float> want = {1, 0, 1, 0, 960, 540, 1080, 5, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(got, want);
}

TEST(GfxContextDefaults, SettingsAndFlags) {
  const GfxContext ctx = gfx_context_new();
  EXPECT_FALSE(ctx.window);
  EXPECT_TRUE(ctx.canvas.pixels.empty());
  EXPECT_EQ(ctx.canvas.width, 0u);
  EXPECT_EQ(ctx.canvas.height, 0u);
  EXPECT_TRUE(ctx.depth.empty());
  EXPECT_TRUE(ctx.frame_blur_pixels.empty());
  EXPECT_TRUE(ctx.draw_list.commands.empty());
  EXPECT_EQ(ctx.draw_list.opacity, 1.0f);
  EXPECT_EQ(ctx.draw_list.blend, 0);
  EXPECT_EQ(ctx.lens_guard, 0.0f);
  EXPECT_EQ(ctx.ambient, 0.15f);
  EXPECT_EQ(ctx.colour, 0xFFFFFFu);
  EXPECT_EQ(ctx.user_opacity, 1.0f);
  EXPECT_EQ(ctx.user_blend, 0);
  EXPECT_FALSE(ctx.has_fixed_normal);
  EXPECT_EQ(ctx.mesh_hue_angle, 0.0f);
  EXPECT_EQ(ctx.mesh_tint_gain, 1.0f);
  EXPECT_TRUE(ctx.drawn_segments.empty());
  // The table is empty but already has its buckets; the library may round their number up, hence
  // at least 1024.
  EXPECT_GE(ctx.drawn_segments.bucket_count(), 1024u);
  EXPECT_EQ(ctx.flat_shade, 0);
  EXPECT_EQ(ctx.shade_mode, 2);
  const ShadeSettings& s = ctx.shading;
  EXPECT_EQ(s.bands, 4u);
  EXPECT_EQ((std::vector<float>{s.base_weight, s.shadow_r, s.shadow_g, s.shadow_b, s.rim_strength, s.rim_r, s.rim_g,
                                s.rim_b}),
            (std::vector<float>{0.22f, 0.10f, 0.13f, 0.30f, 0.60f, 0.45f, 0.85f, 1.0f}));
  EXPECT_EQ(s.sky_fill, 1);
  EXPECT_EQ(ctx.fog_colour, 0u);
  EXPECT_EQ(ctx.fog_start, 0.0f);
  EXPECT_EQ(ctx.fog_end, 0.0f);
  EXPECT_EQ(ctx.frame_blur, 0.0f);
  const ShadowSettings& sh = ctx.shadows;
  EXPECT_EQ((std::vector<float>{sh.base_radius, sh.radius_growth, sh.base_opacity, sh.opacity_fade, sh.softness}),
            (std::vector<float>{14.0f, 0.6f, 0.55f, 0.012f, 0.45f}));
  // Flags: only the pending depth clear and perceptual gradients start on.
  EXPECT_FALSE(ctx.anti_alias);
  EXPECT_FALSE(ctx.depth_test);
  EXPECT_TRUE(ctx.clear_depth_pending);
  EXPECT_FALSE(ctx.post_done);
  EXPECT_FALSE(ctx.linear_light);
  EXPECT_TRUE(ctx.perceptual_gradients);
  EXPECT_FALSE(ctx.font_anti_alias);
  // Input: no capture, no delta, no anchor yet.
  EXPECT_FALSE(ctx.mouse_capture);
  EXPECT_EQ(ctx.mouse_dx, 0.0f);
  EXPECT_EQ(ctx.mouse_dy, 0.0f);
  // NAN equals nothing, itself included, so EXPECT_EQ could not check this.
  EXPECT_TRUE(std::isnan(ctx.mouse_last_x));
  EXPECT_TRUE(std::isnan(ctx.mouse_last_y));
  for (size_t k = 0; k < 256; ++k) {
    EXPECT_EQ(ctx.key_prev_down[k], 0);
    EXPECT_EQ(ctx.key_first_down[k], 0.0);
    EXPECT_EQ(ctx.key_last_repeat[k], 0.0);
  }
}

TEST(GfxContextDefaults, LightsMeshesAndMaterialStartEmpty) {
  const GfxContext ctx = gfx_context_new();
  EXPECT_TRUE(ctx.lights.empty());
  EXPECT_FLOAT_EQ(ctx.ambient, 0.15f);
  EXPECT_TRUE(ctx.mesh_slots.empty());
  EXPECT_FALSE(ctx.mesh_being_baked.has_value());
  EXPECT_FALSE(ctx.material.has_value());
  // The context holds no material yet, so the defaults are read from a fresh one.
  const ShadingMaterial m;
  EXPECT_EQ(m.albedo, 0xFFFFFFu);
  EXPECT_EQ(m.subsurface_color, 0xFFC8A0u);
  EXPECT_EQ(m.toon_bands, 3u);
  EXPECT_FLOAT_EQ(m.ior, 1.5f);
}

TEST(GfxContextDefaults, PostPassStartsWithTheFourToneBandsAndEveryStepOff) {
  const PostPassSettings p = gfx_context_new().post;
  // Stops the test on a wrong count, because the lines below index into bands.
  ASSERT_EQ(p.bands.size(), 4u);
  EXPECT_FLOAT_EQ(p.bands[0].level, 0.08f);
  EXPECT_FLOAT_EQ(p.bands[1].threshold, 0.25f);
  EXPECT_FLOAT_EQ(p.bands[2].threshold, 0.6f);
  EXPECT_EQ(p.outline_thickness, 0.0f);
  EXPECT_EQ(p.occlusion_strength, 0.0f);
  EXPECT_EQ(p.bloom_strength, 0.0f);
  EXPECT_EQ(p.smoothing, 0);
  EXPECT_FLOAT_EQ(p.softness, 0.32f);
}
