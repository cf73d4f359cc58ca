// The stroke font: glyph table, layout and width.
#include <gtest/gtest.h>

#include "ui/stroke_font.h"

using namespace tovu::ui;

TEST(StrokeFont, LayoutWorkedValue) {
  const float size = 16;
  const auto segs = stroke_text_segments("Hi", 10, 20, 0.62f * size, size, 0.24f * size);
  ASSERT_EQ(segs.size(), 6u);
  EXPECT_FLOAT_EQ(segs[0].x0, 11.1904f);
  EXPECT_FLOAT_EQ(segs[0].y0, 20.0f);
  EXPECT_FLOAT_EQ(segs[0].x1, 11.1904f);
  EXPECT_FLOAT_EQ(segs[0].y1, 36.0f);
  // "I" starts at pen 10 + 13.76: its first segment is the stem at cell x 0.5.
  EXPECT_FLOAT_EQ(segs[3].x0, 23.76f + 0.5f * 9.92f);
}

TEST(StrokeFont, GlyphTable) {
  EXPECT_TRUE(stroke_glyph_segments(U' ').empty());
  EXPECT_EQ(stroke_glyph_segments(U'a').size(), 3u);
  EXPECT_EQ(stroke_glyph_segments(U'S').size(), 5u);
  const auto s = stroke_glyph_segments(U'S'), five = stroke_glyph_segments(U'5');
  ASSERT_EQ(s.size(), five.size());
  for (size_t i = 0; i < s.size(); ++i) EXPECT_EQ(s[i].x0, five[i].x0);
  // Characters without a row draw the box.
  for (char32_t c : {U'"', U'#', U'(', U'@', U'~', U'\n', U'\u00E9', U'\u4E2D'}) {
    const auto box = stroke_glyph_segments(c);
    ASSERT_EQ(box.size(), 4u);
    EXPECT_FLOAT_EQ(box[0].x0, 0.12f);
    EXPECT_FLOAT_EQ(box[0].y0, 0.25f);
    EXPECT_FLOAT_EQ(box[1].y1, 0.75f);
  }
  for (const auto& seg : stroke_glyph_segments(U'W')) {
    EXPECT_GE(seg.x0, 0.12f);
    EXPECT_LE(seg.x1, 0.88f);
  }
}

TEST(StrokeFont, CaseSpacesAndWidths) {
  const auto lower = stroke_text_segments("hello", 0, 0, 8, 12, 2), upper = stroke_text_segments("HELLO", 0, 0, 8, 12, 2);
  ASSERT_EQ(lower.size(), upper.size());
  for (size_t i = 0; i < lower.size(); ++i) EXPECT_EQ(lower[i].x1, upper[i].x1);
  EXPECT_TRUE(stroke_text_segments("   ", 0, 0, 8, 12, 2).empty());
  EXPECT_EQ(ui_text_width("   ", 8, 2), 3 * 8 + 2 * 2);
  EXPECT_EQ(ui_text_width("", 8, 2), 0.0f);
  EXPECT_EQ(ui_text_width("\xC3\xA9\xE4\xB8\xAD", 8, 2), 2 * 8 + 2);  // two characters, five bytes
  // A line feed draws a box and advances like any character.
  const auto lf = stroke_text_segments("a\nb", 0, 0, 10, 10, 0);
  EXPECT_EQ(lf.size(), 3u + 4u + 5u);
  EXPECT_FLOAT_EQ(lf[3].x0, 10 + 0.12f * 10);
  // Size 0 collapses to points on the line; a negative size runs leftwards.
  for (const auto& s : stroke_text_segments("AB", 5, 7, 0, 0, 0)) EXPECT_EQ(s.y0, 7.0f);
  EXPECT_LT(stroke_text_segments("AB", 0, 0, -10, -10, -2)[3].x0, 0.0f);
  EXPECT_FLOAT_EQ(ui_text_width("abcd", 0.62f * 10, 0.24f * 10), 10 * (0.86f * 4 - 0.24f));
}
