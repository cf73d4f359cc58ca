// Retained widget records, the command palette and the layout split.
#include <gtest/gtest.h>

#include "ui/retained.h"

using namespace tovu::ui;

TEST(Retained, Palette) {
  PaletteRecord p;
  p.items = {{"open", "Open File"}, {"save", "Save"}, {"reopen", "Reopen"}, {"quit", "Quit"}, {"opts", "Options"}};
  // A query of spaces filters nothing out.
  p.query = "  ";
  EXPECT_EQ(p.filtered().size(), 5u);
  // Matching ignores case and looks inside the text, so Reopen is found too, in item order.
  p.query = "Ope";
  ASSERT_EQ(p.filtered().size(), 2u);
  EXPECT_EQ(p.filtered()[1]->id, "reopen");
  p.query.clear();
  // Selection wraps both ways: back from 0 to 4, then on to 0.
  p.select_previous();
  EXPECT_EQ(p.selected, 4u);
  p.select_next();
  EXPECT_EQ(p.selected, 0u);
  p.open = true;
  p.query = "zzz";
  // Without a match there is nothing to return, and the palette stays open.
  EXPECT_FALSE(p.confirm());
  EXPECT_TRUE(p.open);
  p.query = "sav";
  EXPECT_EQ(p.confirm(), std::optional<std::string>("save"));
  EXPECT_FALSE(p.open);
  EXPECT_TRUE(p.query.empty());
  EXPECT_TRUE(draw_palette(p, {0, 0, 200, 200}, 1, 2).fills.empty());
}

TEST(Retained, LayoutSplit) {
  // The gap is 10 and the padding 5: (100 - 2 * 5 - 2 * 10) / 3 = 23.333, and the second cell
  // starts at 5 + 23.333 + 10.
  const auto row = layout_split({0, 0, 100, 40}, 3, {10, 5, 0});
  ASSERT_EQ(row.size(), 3u);
  EXPECT_NEAR(row[0].w, 23.333f, 1e-3);
  EXPECT_NEAR(row[1].x, 38.333f, 1e-3);
  EXPECT_NEAR(row[2].x, 71.667f, 1e-3);
  EXPECT_EQ(row[0].h, 30.0f);
  EXPECT_TRUE(layout_split({0, 0, 100, 40}, 0, {}).empty());
  // The gaps alone exceed the height, so the cells shrink to 0 rather than go negative.
  for (const Rect& r : layout_split({0, 0, 100, 40}, 3, {200, 0, 1})) EXPECT_EQ(r.h, 0.0f);
  const auto col = layout_split({0, 0, 100, 40}, 2, {0, 0, 1});
  EXPECT_EQ(col[1].y, 20.0f);
}

TEST(Retained, RecordDrawings) {
  const auto t = draw_toggle({true}, {0, 0, 40, 20}, 0x00FF00, 0x333333);
  EXPECT_EQ(t.fills[0].colour, 0x00FF00u);
  EXPECT_EQ(t.fills[1].points[0].x, 40 - 16 - 2.0f);
  EXPECT_EQ(draw_divider({0, 0, 10, 10}, true, true, 0x808080).fills[0].colour, 0xB3B3B3u);
  EXPECT_EQ(draw_tabs({2}, {0, 0, 300, 30}, 1, 2, 3).fills[1].points[0].x, 4 + 128.0f);
  SliderRecord s{5, 0, 10, false};
  const auto d = draw_slider(s, {0, 0, 104, 20}, 1, 0x646464);
  // The track is 104 less 2 at each side, and 5 of 10 fills half of that 100.
  EXPECT_FLOAT_EQ(d.fills[1].points[1].x, 2 + 50);
  EXPECT_EQ(d.strokes[0].colour, scale_rgb(0x646464, 0.6f));
  const auto o = offset_points({{1, 2}}, 3, 4);
  EXPECT_EQ(o[0].x, 4.0f);
}
