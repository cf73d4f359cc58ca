#include "gfx/light_buffer.h"

#include <gtest/gtest.h>

#include "gfx/pictogram.h"

using namespace tovu::gfx;

TEST(LightBuffer, SpreadReadsUpdatedNeighbours) {
  // Row 1 holds 0, L, 0, 0. The horizontal pass gives 0.5, 0.25, 0.125,
  // 0.0625 (each cell reads its left neighbour's new value); the vertical
  // pass then hands half of each to the row above, which reads the old
  // value below, and a quarter down to row 1.
  LightBuffer b = light_buffer_new(4, 3);
  b.blue = {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0};
  light_buffer_spread(b, 1.0f);
  EXPECT_FLOAT_EQ(b.blue[0], 0.25f);
  EXPECT_FLOAT_EQ(b.blue[1], 0.125f);
  EXPECT_FLOAT_EQ(b.blue[2], 0.0625f);
  EXPECT_FLOAT_EQ(b.blue[3], 0.03125f);
  EXPECT_FLOAT_EQ(b.blue[4], 0.125f);
  EXPECT_FLOAT_EQ(b.blue[8], 0.0625f);
  // Strength 0 changes nothing; a one-pixel-wide buffer only scales.
  LightBuffer same = light_buffer_new(2, 1);
  same.green = {0.4f, 0.7f};
  light_buffer_spread(same, 0.0f);
  EXPECT_EQ(same.green, (std::vector<float>{0.4f, 0.7f}));
  LightBuffer thin = light_buffer_new(1, 1);
  thin.red = {0.8f};
  light_buffer_spread(thin, 0.25f);
  EXPECT_FLOAT_EQ(thin.red[0], 0.8f * 0.75f * 0.75f);
}

TEST(LightBuffer, WriteLevelsAndAdd) {
  LightBuffer b = light_buffer_new(3, 1);
  b.red = {0.3f, 0.8f, 0.0f};
  std::vector<uint32_t> px = {0x111111, 0x111111, 0x111111};
  light_buffer_write(b, px, 2);
  // Dark planes of a lit pixel posterise to the lowest band too.
  EXPECT_EQ(px[0], 0x3F3F3Fu);
  EXPECT_EQ(px[1], 0xBF3F3Fu);
  EXPECT_EQ(px[2], 0x111111u);  // unlit pixels keep their colour
  b.red = {0.25f, 0.6f, 0.1f};
  light_buffer_write(b, px, 3);
  EXPECT_EQ(px[0] >> 16, 127u);
  EXPECT_EQ(px[1] >> 16, 255u);
  EXPECT_EQ(px[2] >> 16, 20u);
  std::vector<uint32_t> add = {0xF00010, 0x000000, 0x123456};
  b.red = {0.5f, -1.0f, 0.0f};
  light_buffer_add(b, add);
  EXPECT_EQ(add[0], 0xFF0010u);
  EXPECT_EQ(add[1], 0u);
  EXPECT_EQ(add[2], 0x123456u);
  light_buffer_resize(b, 2, 2);
  EXPECT_EQ(b.red.size(), 4u);
  EXPECT_EQ(b.red[3], 0.0f);
}

TEST(Pictogram, Categories) {
  struct Case {
    uint64_t kind;
    const char* word;
  } cases[] = {{0, "texture"}, {14, "texture"}, {15, "math"}, {20, "audio"}, {22, "music"}, {27, "crypto"},
               {32, "physics"}, {35, "geometry"}, {38, "math"}, {39, "system"}, {41, "ai"}, {45, "ui"},
               {47, "text"}, {48, "geometry"}, {55, "scene"}, {57, "input"}, {61, "system"}, {62, "code"},
               {255, "code"}, {256, "texture"}, {317, "system"}};
  for (const Case& c : cases) EXPECT_EQ(pictogram_category(c.kind), c.word) << c.kind;
}

TEST(Pictogram, Elements) {
  PictogramStyle s{10, 100, 50, "#abc"};
  EXPECT_EQ(pictogram_bar_rect(s, 1),
            "<rect x=\"99.40\" y=\"47.50\" width=\"1.20\" height=\"3.00\" rx=\"1\" fill=\"#abc\" opacity=\"0.68\"/>");
  EXPECT_EQ(pictogram_dot_circle(s, 2, 1),
            "<circle cx=\"102.50\" cy=\"47.50\" r=\"1.40\" fill=\"#abc\" opacity=\"0.6\"/>");
}
