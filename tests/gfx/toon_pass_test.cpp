// The toon post pass: tone banding through the ramp, keep markers, outlines
// at depth edges, occlusion and bloom thresholds, smoothing, and the ramp
// itself.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "gfx/toon_pass.h"

using namespace tovu::gfx;

namespace {

struct ToonFrame {
  std::vector<uint32_t> px;
  std::vector<float> depth;
  size_t w, h;
  ToonFrame(size_t width, size_t height, uint32_t fill, float d)
      : px(width * height, fill), depth(width * height, d), w(width), h(height) {}
  void run(const PostPassSettings& s) { toon_post_pass(s, px, depth, w, h); }
};

}  // namespace

TEST(ToonPass, ToneStepDefaults) {
  struct Case {
    uint32_t in, out;
  } cases[] = {
      {0x808080, 0x7F7F7F},             // L 128 lies in the 0.5 band
      {0x000000, 0x000000},             // below L 1.5: unchanged
      {0x01808080, 0x808080},           // a kept pixel only loses its marker
  };
  for (const Case& c : cases) {
    ToonFrame f(4, 4, c.in, 1.0f);
    f.run({});
    EXPECT_EQ(f.px[5], c.out) << std::hex << c.in;
  }
  PostPassSettings none;
  none.bands.clear();
  ToonFrame f(4, 4, 0x01808080, 1.0f);
  f.px[0] = 0x808080;
  f.run(none);
  EXPECT_EQ(f.px[0], 0x808080u);
  EXPECT_EQ(f.px[5], 0x808080u);
}

TEST(ToonPass, RampSteppedSoftAndLinear) {
  PostPassSettings s;
  EXPECT_FLOAT_EQ(tone_ramp_eval(s, 0.502f), 0.5f);
  EXPECT_FLOAT_EQ(tone_ramp_eval(s, -1.0f), 0.08f);
  EXPECT_FLOAT_EQ(tone_ramp_eval(s, 2.0f), 1.0f);
  EXPECT_FLOAT_EQ(tone_ramp_eval(s, 0.25f), 0.29f);  // the soft edge's middle
  s.softness = 0.0f;
  EXPECT_FLOAT_EQ(tone_ramp_eval(s, 0.2499f), 0.08f);
  s.linear = 1;
  EXPECT_NEAR(tone_ramp_eval(s, 0.425f), 0.75f, 1e-6f);
  s.bands.clear();
  EXPECT_FLOAT_EQ(tone_ramp_eval(s, 0.3f), 0.3f);
  tone_ramp_add(s, 0.5f, 0.2f);
  tone_ramp_add(s, 0.1f, 0.9f);
  tone_ramp_add(s, -2.0f, 7.0f);
  ASSERT_EQ(s.bands.size(), 3u);
  EXPECT_EQ(s.bands[0].threshold, 0.0f);
  EXPECT_EQ(s.bands[0].level, 1.0f);
  EXPECT_EQ(s.bands[1].level, 0.9f);
  s.softness = 0.9f;
  s.highlight_keep = 0.1f;
  s.curve_on = 1;
  tone_ramp_reset(s);
  ASSERT_EQ(s.bands.size(), 4u);
  const float edges[] = {0.0f, 0.25f, 0.6f, 1.0f}, levels[] = {0.08f, 0.5f, 1.0f, 1.0f};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(s.bands[i].threshold, edges[i]);
    EXPECT_EQ(s.bands[i].level, levels[i]);
  }
  EXPECT_EQ(s.softness, 0.32f);
  EXPECT_EQ(s.highlight_keep, 0.65f);
  EXPECT_EQ(s.curve_on, 0u);
  EXPECT_EQ(s.linear, 0u);
}

TEST(ToonPass, OutlinesPaintDepthEdges) {
  // A surface square in the middle of an empty (infinite-depth) frame.
  ToonFrame f(16, 16, 0x000000, std::numeric_limits<float>::infinity());
  for (size_t y = 6; y < 10; ++y)
    for (size_t x = 6; x < 10; ++x) f.depth[y * 16 + x] = 2.0f;
  PostPassSettings s;
  s.bands.clear();  // outlines alone
  s.outline_thickness = 0.2f;  // raised to 0.5
  s.outline_colour = 0xFF0000;
  f.px.assign(256, 0x000000);
  for (size_t y = 6; y < 10; ++y)
    for (size_t x = 6; x < 10; ++x) f.px[y * 16 + x] = 0x404040;
  f.run(s);
  // Thickness 0.5 covers an edge pixel's own centre by half.
  EXPECT_EQ(f.px[6 * 16 + 6], 0x9F2020u);
  EXPECT_EQ(f.px[0], 0x000000u);           // no surface, no outline
  EXPECT_EQ(f.px[7 * 16 + 7], 0x404040u);  // inside: no depth jump
  s.outline_thickness = 2.0f;
  for (size_t y = 6; y < 10; ++y)
    for (size_t x = 6; x < 10; ++x) f.px[y * 16 + x] = 0x404040;
  f.run(s);
  EXPECT_EQ(f.px[6 * 16 + 6], 0xFF0000u);  // full coverage at the centre
}

TEST(ToonPass, OcclusionBloomAndSmoothingThresholds) {
  // Small canvases skip the neighbourhood steps.
  PostPassSettings s;
  s.bands.clear();
  s.occlusion_strength = 1.0f;
  s.bloom_strength = 1.0f;
  s.bloom_threshold = 0.99f;
  s.smoothing = 1;
  ToonFrame tiny(3, 3, 0xFFFFFF, 1.0f);
  tiny.run(s);
  EXPECT_EQ(tiny.px[4], 0xFFFFFFu);
  // A nearer block darkens the farther floor around it.
  ToonFrame f(32, 32, 0x808080, 10.0f);
  for (size_t y = 12; y < 20; ++y)
    for (size_t x = 12; x < 20; ++x) f.depth[y * 32 + x] = 5.0f;
  PostPassSettings occ;
  occ.bands.clear();
  occ.occlusion_strength = 1.0f;
  f.run(occ);
  EXPECT_LT(f.px[16 * 32 + 22] & 0xFF, 0x80u);
  EXPECT_EQ(f.px[0], 0x808080u);
  // Bloom at threshold 0.99 lights only near-white areas.
  ToonFrame b(96, 96, 0x404040, 1.0f);
  for (size_t y = 40; y < 56; ++y)
    for (size_t x = 40; x < 56; ++x) b.px[y * 96 + x] = 0xFFFFFF;
  PostPassSettings bl;
  bl.bands.clear();
  bl.bloom_strength = 1.0f;
  bl.bloom_threshold = 0.99f;
  b.run(bl);
  EXPECT_GT(b.px[48 * 96 + 58] & 0xFF, 0x40u);
  EXPECT_EQ(b.px[0], 0x404040u);
  // Smoothing softens a hard luma edge.
  ToonFrame e(8, 8, 0x000000, 1.0f);
  for (size_t y = 0; y < 8; ++y)
    for (size_t x = 4; x < 8; ++x) e.px[y * 8 + x] = 0xFFFFFF;
  PostPassSettings sm;
  sm.bands.clear();
  sm.smoothing = 1;
  e.run(sm);
  EXPECT_GT(e.px[3 * 8 + 3] & 0xFF, 0u);
  EXPECT_LT(e.px[3 * 8 + 4] & 0xFF, 0xFFu);
  EXPECT_EQ(e.px[0], 0u);
}

TEST(ToonPass, WithoutDepthOnlyOcclusionAndOutlinesAreSkipped) {
  // Outlines and occlusion are on, but the depth buffer is one value short:
  // the tone step runs alone.
  PostPassSettings s;
  s.outline_thickness = 2;
  s.occlusion_strength = 1;
  for (size_t depth_len : {size_t{0}, size_t{63}}) {
    std::vector<uint32_t> px(64, 0x808080);
    std::vector<float> depth(depth_len, 1.0f);
    toon_post_pass(s, px, depth, 8, 8);
    EXPECT_EQ(px, std::vector<uint32_t>(64, 0x7F7F7F)) << depth_len;
  }
  // A canvas shorter than the frame is left alone.
  std::vector<uint32_t> px(15, 0x808080);
  toon_post_pass({}, px, {}, 4, 4);
  EXPECT_EQ(px, std::vector<uint32_t>(15, 0x808080));
}

TEST(ToonPass, TonePassOnlyNeedsNoDepth) {
  // Outlines and occlusion are on, but the tone step alone runs.
  PostPassSettings s;
  s.outline_thickness = 2;
  s.occlusion_strength = 1;
  std::vector<uint32_t> px(6 * 3, 0x808080);
  px[4] = 0x01404040;
  tone_pass_only(px, 6, 3, s);
  EXPECT_EQ(px[0], 0x7F7F7Fu);
  EXPECT_EQ(px[4], 0x404040u);  // marker cleared, colour kept
  EXPECT_EQ(px[17], 0x7F7F7Fu);
  std::vector<uint32_t> short_px(17, 0x808080);
  tone_pass_only(short_px, 6, 3, s);
  EXPECT_EQ(short_px, std::vector<uint32_t>(17, 0x808080));
  tone_pass_only(px, 0, 3, s);
}
