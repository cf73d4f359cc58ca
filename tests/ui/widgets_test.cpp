// Widget bodies: the shapes each widget builds from its numbers, the
// interactive rules on scripted pointers, and the hostile counts that must
// not make a call run long.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>

#include "ui/widgets.h"

using namespace tovu::ui;

namespace {

// The counts below depend on this colour differing from the theme colours drawn beside it.
constexpr uint32_t C = 0x123456;
const Theme& th = kDefaultTheme;

// Only an exact match counts, so a scaled or lightened version of the colour is left out.
size_t count_colour(const std::vector<WidgetShape>& shapes, uint32_t colour) {
  size_t n = 0;
  for (const auto& s : shapes) n += s.colour == colour;
  return n;
}

// The last argument is whether the pointer was already held in the frame before, so held with the
// default is a fresh press.
Pointer at(float x, float y, bool held, bool was = false) { return Pointer{x, y, held, was}; }

}  // namespace

TEST(Widgets, BarAndProgressThresholds) {
  // A fraction of 0.004 leaves just the outline and 0.006 adds a fill; the cut-off lies between
  // them.
  auto d = bar(th, C, 0, 0, 100, 10, 0.004f, 1);
  EXPECT_EQ(d.fills.size(), 0u);
  EXPECT_EQ(d.strokes.size(), 1u);
  d = bar(th, C, 0, 0, 100, 10, 0.006f, 1);
  ASSERT_EQ(d.fills.size(), 1u);
  EXPECT_EQ(d.fills[0].points[1].x, 1.0f);  // present but empty: width max(0.6 - 2, 0)
  EXPECT_EQ(bar(th, C, 0, 0, 100, 10, NAN, 1).fills.size(), 0u);
  EXPECT_EQ(bar(th, C, 0, 0, 100, 10, 1, 0).fills.size(), 1u);  // +inf clamps to 1
  EXPECT_EQ(bar(th, C, 0, 0, 100, 10, 0, 0).fills.size(), 0u);  // NaN draws no fill
  d = progress(th, th[1], 0, 0, 200, 12, 0.5f);
  ASSERT_EQ(d.fills.size(), 1u);
  // Progress takes the inset of 1 at each side off before scaling, (200 - 2) * 0.5 = 99, whereas
  // the bar above scales first and subtracts 2 afterwards.
  EXPECT_FLOAT_EQ(d.fills[0].points[1].x, 1 + 99);
}

TEST(Widgets, SegmentsCountersAndMeters) {
  // The lit count is value times segments, rounded with halves going up: 0.25 * 2 = 0.5 lights one
  // and 0.049 * 10 = 0.49 lights none. Zero segments are treated as one.
  struct Case {
    float value;
    uint64_t segments;
    size_t lit;
  } cases[] = {{0.25f, 2, 1}, {0.54f, 10, 5}, {0, 10, 0}, {1, 0, 1}, {0.049f, 10, 0}, {0.05f, 10, 1}};
  for (const Case& c : cases) {
    const auto d = segbar(th, C, 0, 0, 160, 16, c.value, 1, c.segments);
    EXPECT_EQ(count_colour(d.fills, C), c.lit) << c.value << " " << c.segments;
  }
  // Seven-segment digits: 0042 lights 6 + 6 + 4 + 5 segments, 3456 lights 5 + 4 + 5 + 6.
  EXPECT_EQ(count_colour(counter(th, C, 0, 0, 14, 24, -42, 4).fills, C), 21u);
  // Four digits keep the low end of the number, so 123456 shows as 3456.
  EXPECT_EQ(count_colour(counter(th, C, 0, 0, 14, 24, 123456, 4).fills, C), 20u);
  EXPECT_EQ(counter(th, C, 0, 0, 14, 24, 7, 4).fills.size(), 28u);
  // Unlit segments are still drawn, in a dimmed theme colour. The 7 lights 3 and the three leading
  // zeros 6 each, which leaves 7 of 28 dim.
  EXPECT_EQ(count_colour(counter(th, C, 0, 0, 14, 24, 7, 4).fills, scale_rgb(th[2], 0.5f)), 28u - 3u - 18u);
  // The most negative value has a magnitude too; digits far beyond 64 bits show 0.
  EXPECT_EQ(counter(th, C, 0, 0, 14, 24, INT64_MIN, 25).fills.size(), 25u * 7u);
  EXPECT_EQ(count_colour(counter(th, C, 0, 0, 14, 24, 8, 25).fills, C), 24u * 6u + 7u);
  const auto vu = vumeter(th, C, 0, 0, 160, 60, {0.5f, 2.0f});
  ASSERT_EQ(vu.fills.size(), 2u);
  EXPECT_EQ(vu.fills[1].colour, th[3]);  // level clamps to 1: fully mixed to the alert colour
  // A single sample makes no line. Equal samples have no range to scale by, and the line then lies
  // along the bottom edge at y = 40.
  EXPECT_TRUE(spark(C, 0, 0, 160, 40, {3}).strokes.empty());
  const auto flat = spark(C, 0, 0, 160, 40, {3, 3, 3});
  ASSERT_EQ(flat.strokes.size(), 1u);
  for (const Pt& p : flat.strokes[0].points) EXPECT_EQ(p.y, 40.0f);
  const auto hb = healthbar(th, C, 0, 0, 180, 16, 0.2f, 1, 1);
  ASSERT_EQ(hb.fills.size(), 1u);
  // The fill mixes from the alert colour towards the widget colour by the health fraction. At 0.2
  // it is lightened on top of that, at 0.3 it is not.
  EXPECT_EQ(hb.fills[0].colour, lighten(mix_rgb(th[3], C, 0.2f), 0.6f));
  EXPECT_EQ(hb.strokes.size(), 10u);
  EXPECT_EQ(healthbar(th, C, 0, 0, 180, 16, 0.3f, 1, 1).fills[0].colour, mix_rgb(th[3], C, 0.3f));
  const auto v0 = vignette(th[3], 0, 320, 200);
  // Strength 0 still yields one stroke, in black, so the list is not empty.
  ASSERT_EQ(v0.strokes.size(), 1u);
  EXPECT_EQ(v0.strokes[0].colour, 0u);
  EXPECT_EQ(vignette(th[3], 1, 320, 200).strokes.size(), 11u);
  EXPECT_EQ(battery(th, C, 0, 0, 50, 22, 0.2f, 1).fills.back().colour, th[3]);
}

TEST(Widgets, ColourArithmetic) {
  EXPECT_EQ(scale_rgb(0x808080, 3), 0xFFFFFFu);
  EXPECT_EQ(scale_rgb(0x102030, 0.5f), 0x081018u);
  // 255 * 0.5 = 127.5 is cut down to 0x7F, not rounded up.
  EXPECT_EQ(lighten(0x000000, 0.5f), 0x7F7F7Fu);
  EXPECT_EQ(mix_rgb(0x000000, 0xFF0000, 2), 0xFF0000u);
  // A mix factor above 1 is held at 1, and a NaN factor acts as 0, giving the first colour.
  EXPECT_EQ(mix_rgb(0x000000, 0xFF0000, NAN), 0u);
}

TEST(Widgets, DialsWorkedValues) {
  const float pi = std::numbers::pi_v<float>;
  const auto g = gauge(th, C, 100, 100, 50, 0.5f, 1);
  // Strokes: track, value arc, 11 ticks, needle.
  ASSERT_EQ(g.strokes.size(), 14u);
  const auto& needle = g.strokes[13].points;
  // Half scale points straight up. Pixel y grows downwards, so the tip is at the centre less 46,
  // which is 4 short of the radius.
  EXPECT_NEAR(needle[1].x, 100, 1e-4);
  EXPECT_NEAR(needle[1].y, 100 - 46, 1e-4);
  const auto r = ring(th, C, 0, 0, 40, 0, 1);
  // An empty ring keeps all 65 points of its arc, collapsed onto the starting angle, so the stroke
  // count does not depend on the value.
  ASSERT_EQ(r.strokes[1].points.size(), 65u);
  for (const Pt& p : r.strokes[1].points) EXPECT_EQ(p.x, r.strokes[1].points[0].x);
  const auto g3 = gauge3d(th, C, 50, 50, 20, 0.5f, 1, 0);
  ASSERT_EQ(g3.strokes.size(), 48u + 8u);
  // Half of the 48 ring segments are lit, which puts the change of colour between index 23 and 24.
  EXPECT_EQ(count_colour(g3.strokes, C), 24u);
  EXPECT_EQ(g3.strokes[23].colour, C);
  EXPECT_EQ(g3.strokes[24].colour, th[2]);
  EXPECT_FLOAT_EQ(g3.strokes[0].points[0].x, 70);
  // The nearest point of the ring (Z = -1, i = 36) lies below the centre.
  EXPECT_GT(g3.strokes[35].points[1].y, 50);
  const auto cd0 = cooldown(th, C, 0, 0, 28, 0);
  ASSERT_EQ(cd0.fills.size(), 1u);
  EXPECT_EQ(cd0.fills[0].points.size(), 51u);
  // At 1 the brackets sit on the rectangle itself, change colour and gain a ninth stroke. At 0
  // they stand 14 outside it, at 10 - 14 = -4.
  const auto t1 = target(th, C, 10, 10, 80, 80, 1);
  EXPECT_EQ(t1.strokes.size(), 9u);
  EXPECT_EQ(t1.strokes[0].points[0].x, 10.0f);
  EXPECT_EQ(t1.strokes[0].colour, th[1]);
  const auto t0 = target(th, C, 10, 10, 80, 80, 0);
  EXPECT_EQ(t0.strokes.size(), 8u);
  EXPECT_EQ(t0.strokes[0].points[0].x, -4.0f);
  EXPECT_EQ(t0.strokes[0].colour, C);
  const auto p = panel(th, C, 0, 0, 120, 80, 100);
  EXPECT_FLOAT_EQ(p.fills[0].points[0].x, 40);  // corners clamp to 40
  EXPECT_FLOAT_EQ(p.strokes[1].points[0].x, 100);  // the header uses the raw chamfer
  EXPECT_FLOAT_EQ(p.strokes[1].points[1].x, 20);
  (void)pi;
}

TEST(Widgets, CompassTicks) {
  const auto d = compass(th, C, 0, 0, 300, 24, 0);
  // Outline, ticks at x = 0, 50, 100 (minor), 150 (major), 200, 250, 300, then the marker.
  ASSERT_EQ(d.strokes.size(), 1u + 7u + 1u);
  const float xs[] = {0, 50, 100, 150, 200, 250, 300};
  for (int i = 0; i < 7; ++i) {
    EXPECT_NEAR(d.strokes[1 + i].points[0].x, xs[i], 1e-3) << i;
    // Heading 0 falls in the middle of the 300 wide strip, and the tick there is the only major
    // one in view.
    EXPECT_EQ(d.strokes[1 + i].colour, i == 3 ? C : th[2]);
  }
  const auto start = std::chrono::steady_clock::now();
  // Floats near 1e9 are 64 apart, so adding a small step to such a heading would not change it and
  // a loop counting that way would never end. The time limit guards against that.
  const auto far = compass(th, C, 0, 0, 300, 24, 1e9f);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_GE(far.strokes.size(), 2u);
  // An infinite heading or a zero width leaves only the outline and the marker.
  EXPECT_EQ(compass(th, C, 0, 0, 300, 24, INFINITY).strokes.size(), 2u);
  EXPECT_EQ(compass(th, C, 0, 0, 0, 24, 0).strokes.size(), 2u);
}

TEST(Widgets, HostileCountsAreCapped) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(segbar(th, C, 0, 0, 160, 16, 1, 1, UINT64_MAX).fills.size(), kMaxWidgetItems);
  EXPECT_EQ(scanlines(C, 0, 0, 200, 120, UINT64_MAX).strokes.size(), kMaxWidgetItems);
  // The product of these two counts wraps round to 1 in 64 bits, so the cap has to hold without
  // trusting a plain multiplication.
  EXPECT_EQ(slotgrid(th, C, 0, 0, UINT64_MAX, UINT64_MAX, 36, -1).strokes.size(), kMaxWidgetItems);
  EXPECT_EQ(counter(th, C, 0, 0, 14, 24, 5, UINT64_MAX).fills.size(), kMaxCounterDigits * 7);
  EXPECT_EQ(tabs(th, C, Pointer{}, 0, 0, 240, 28, UINT64_MAX, 0).draw.fills.size(), 1u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_EQ(slotgrid(th, C, 0, 0, 0, 5, 36, 0).strokes.size(), 0u);
}

TEST(Widgets, SlotGridSelection) {
  EXPECT_EQ(slotgrid(th, C, 0, 0, 4, 2, 36, -1).fills.size(), 0u);
  // Eight slots are numbered 0 to 7, so 8 selects nothing, just like -1.
  EXPECT_EQ(slotgrid(th, C, 0, 0, 4, 2, 36, 8).fills.size(), 0u);
  const auto d = slotgrid(th, C, 0, 0, 4, 2, 36, 5);
  ASSERT_EQ(d.fills.size(), 1u);
  // Slot 5 of a grid 4 wide is row 1, column 1, and slots of 36 repeat every 40.
  EXPECT_EQ(d.fills[0].points[0].x, 40.0f);
  EXPECT_EQ(d.fills[0].points[0].y, 40.0f);
}

TEST(Widgets, ButtonPressesOnceWhileHeld) {
  // Ten frames held over the button: a click only on the first.
  int clicks = 0;
  for (int frame = 0; frame < 10; ++frame) {
    const auto r = button(th, C, at(50, 20, true, frame > 0), 0, 0, 120, 40);
    clicks += r.result;
    // The pressed shade lasts as long as the button is held, although the click is reported once.
    // Hovering and idle have weaker shades, 0.3 and 0.12.
    EXPECT_EQ(r.draw.fills[0].colour, scale_rgb(C, 0.55f));
  }
  EXPECT_EQ(clicks, 1);
  // A press that began outside and moved in while held never clicks.
  EXPECT_FALSE(button(th, C, at(50, 20, true, true), 0, 0, 120, 40).result);
  EXPECT_FALSE(button(th, C, at(121, 20, true), 0, 0, 120, 40).result);
  EXPECT_TRUE(button(th, C, at(120, 40, true), 0, 0, 120, 40).result);  // edges count
  EXPECT_EQ(button(th, C, at(60, 20, false), 0, 0, 120, 40).draw.fills[0].colour, scale_rgb(C, 0.3f));
  EXPECT_EQ(button(th, C, Pointer{}, 10, 10, 120, 40).draw.fills[0].colour, scale_rgb(C, 0.12f));
}

TEST(Widgets, ToggleCheckboxSlider) {
  EXPECT_TRUE(toggle(th, C, at(10, 10, true), 0, 0, 52, 24, false).result);
  EXPECT_FALSE(toggle(th, C, at(10, 10, true, true), 0, 0, 52, 24, false).result);
  EXPECT_FALSE(checkbox(th, C, at(5, 5, true), 0, 0, 20, true).result);
  EXPECT_EQ(checkbox(th, C, at(5, 5, false), 0, 0, 20, true).draw.strokes.size(), 2u);
  // Dragging: held inside the zone moves the value, fresh or not.
  EXPECT_FLOAT_EQ(slider(th, C, at(40, 5, true, true), 0, 0, 160, 0, 0, 1).result, 0.25f);
  EXPECT_FLOAT_EQ(slider(th, C, at(200, 5, true), 0, 0, 160, 0.3f, 0, 1).result, 0.3f);  // outside the zone
  EXPECT_EQ(slider(th, C, Pointer{}, 0, 0, 160, 7, 0, 1).result, 7.0f);  // out of range stays
  // A zero-width slider held in its zone: right of x the fraction is
  // +infinity (the maximum), left of it -infinity (the minimum), and at x
  // 0/0 gives NaN. Not held, it keeps its value.
  EXPECT_EQ(slider(th, C, at(3, 0, true), 0, 0, 0, 0.4f, 2, 6).result, 6.0f);
  EXPECT_EQ(slider(th, C, at(-3, 0, true), 0, 0, 0, 0.4f, 2, 6).result, 2.0f);
  EXPECT_TRUE(std::isnan(slider(th, C, at(0, 0, true), 0, 0, 0, 0.4f, 0, 1).result));
  EXPECT_EQ(slider(th, C, at(0, 0, false), 0, 0, 0, 0.4f, 0, 1).result, 0.4f);
  // Equal limits would make the fraction 0 / 0; the knob still gets a finite place at the left
  // end.
  const auto same = slider(th, C, Pointer{}, 10, 0, 100, 5, 5, 5);
  EXPECT_FLOAT_EQ(same.draw.fills[0].points[0].x, 10 + 6);  // knob at x (radius 6)
  // An untouched slider returns its value unchanged instead of rebuilding it from the knob
  // position.
  EXPECT_EQ(slider(th, C, Pointer{}, 10, 0, 100, 0.1f, 0, 1).result, 0.1f);
}

TEST(Widgets, StepperTabsDpad) {
  EXPECT_EQ(stepper(th, C, at(5, 5, true), 0, 0, 120, 28, 3, 1).result, 2.0f);
  EXPECT_EQ(stepper(th, C, at(110, 5, true), 0, 0, 120, 28, 3, 1).result, 4.0f);
  EXPECT_EQ(stepper(th, C, at(110, 5, true, true), 0, 0, 120, 28, 3, 1).result, 3.0f);
  EXPECT_EQ(stepper(th, C, at(20, 5, true), 0, 0, 40, 28, 3, 1).result, 3.0f);  // both buttons: -1 + 1
  // Tabs: count 0 never selects; the right edge selects the last tab.
  const auto none = tabs(th, C, at(10, 10, true), 0, 0, 240, 28, 0, 1);
  EXPECT_EQ(none.result, 1);
  EXPECT_EQ(none.draw.strokes.size(), 1u);
  // Each tab is 80 wide, so x = 240 works out as index 3 and is brought back to 2.
  EXPECT_EQ(tabs(th, C, at(240, 10, true), 0, 0, 240, 28, 3, 0).result, 2);
  EXPECT_EQ(tabs(th, C, at(100, 10, true), 0, 0, 240, 28, 3, 0).result, 1);
  EXPECT_EQ(tabs(th, C, at(100, 10, true, true), 0, 0, 240, 28, 3, 0).result, 0);
  // A selected index outside the range does no harm to the press, which simply replaces it.
  EXPECT_EQ(tabs(th, C, at(100, 10, true), 0, 0, 240, 28, 3, 7).result, 1);
  // Directions run 1 up, 2 right, 3 down, 4 left, with 0 for none. Exact diagonals go to the
  // vertical direction, so (60, 60) is down. The point (50, 101) is 51 from the centre, outside
  // the radius of 50.
  struct Case {
    float x, y;
    bool held;
    int dir;
  } cases[] = {{50, 50, true, 1},  {60, 60, true, 3}, {40, 60, true, 3}, {60, 40, true, 1}, {70, 50, true, 2},
               {30, 52, true, 4},  {50, 20, true, 1}, {50, 80, true, 3}, {50, 101, true, 0}, {70, 50, false, 0}};
  for (const Case& c : cases) {
    const auto r = dpad(th, C, at(c.x, c.y, c.held), 50, 50, 50);
    EXPECT_EQ(r.result, c.dir) << c.x << "," << c.y;
    EXPECT_EQ(r.draw.fills.size(), c.dir ? 1u : 0u);
  }
}

TEST(Widgets, FramesAndBevels) {
  const auto b = corner_brackets(0, 0, 0, 0, 14);
  ASSERT_EQ(b.size(), 8u);
  for (const auto& s : b) EXPECT_EQ(s.x0 + s.y0 + s.x1 + s.y1, 0.0f);
  const auto f = corner_brackets(10, 10, 100, 20, 14);
  EXPECT_EQ(f[0].x1, 20.0f);
  EXPECT_EQ(f[1].y1, 20.0f);  // L = min(14, 50, 10)
  const auto v = bevel_segments(0, 0, 100, 60, 10);
  // The outline starts and ends at x = 10, one bevel in from the corner.
  EXPECT_EQ(v[0].x0, 10.0f);
  EXPECT_EQ(v[7].x1, 10.0f);
}

// Nothing is checked about the pixels. The test puts the same awkward number into each float
// argument at once and asks only that building and painting finish in time, so a loop whose length
// follows a coordinate has to be bounded first.
TEST(Widgets, HostileNumbersPaintQuickly) {
  std::vector<uint32_t> px(64 * 64, 0);
  const tovu::gfx::PixelWindow w{px.data(), px.size(), 64, 64};
  const float values[] = {NAN, INFINITY, -INFINITY, 1e30f, -1e30f, 0.0f, 3.0f};
  const auto start = std::chrono::steady_clock::now();
  for (float v : values) {
    // The pointer takes the same value and is freshly pressed, so that the press handling meets
    // these numbers too.
    const Pointer p{v, v, true, false};
    const WidgetDraw draws[] = {
        bar(th, C, v, v, v, v, v, v),          progress(th, C, v, v, v, v, v),
        segbar(th, C, v, v, v, v, v, v, 12),   vumeter(th, C, v, v, v, v, {v, v}),
        spark(C, v, v, v, v, {v, 1, v}),       battery(th, C, v, v, v, v, v, v),
        healthbar(th, C, v, v, v, v, v, v, v), counter(th, C, v, v, v, v, 12, 5),
        scanlines(C, v, v, v, v, 30),          vignette(C, v, 64, 64),
        ring(th, C, v, v, v, v, v),            gauge(th, C, v, v, v, v, v),
        gauge3d(th, C, v, v, v, v, v, v),      radar(th, C, v, v, v, v),
        radar3d(th, C, v, v, v, v, v),         compass(th, C, v, v, v, v, v),
        cooldown(th, C, v, v, v, v),           reticle(C, v, v, v, v),
        target(th, C, v, v, v, v, v),          panel(th, C, v, v, v, v, v),
        panel3d(th, C, v, v, v, v, v),         minimap(th, C, v, v, v, v),
        tooltip(th, C, v, v, v, v),            slotgrid(th, C, v, v, 3, 3, v, 1),
        button(th, C, p, v, v, v, v).draw,     toggle(th, C, p, v, v, v, v, true).draw,
        checkbox(th, C, p, v, v, v, true).draw, slider(th, C, p, v, v, v, v, v, v).draw,
        stepper(th, C, p, v, v, v, v, v, v).draw, tabs(th, C, p, v, v, v, v, 4, 1).draw,
        dpad(th, C, p, v, v, v).draw,
    };
    for (const WidgetDraw& d : draws) {
      paint_widget(w, d, false);
      paint_widget(w, d, true);
    }
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}
