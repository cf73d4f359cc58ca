// Line ornaments: how many segments each figure queues (zero counts drop only
// their own parts), the rainbow colours, the plane mapping, the near-depth
// cut and the sort bias in front of a surface at the same depth.
#include "gfx/vector_patterns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "gfx/draw_list.h"
#include "gfx/flush.h"
#include "gfx/image.h"

using namespace tovu::gfx;

namespace {

using Draw = std::function<void(DrawList&, const ViewCamera&, const PatternPlane&, PatternClock)>;

// Runs each task on the calling thread in ascending order and returns only when the last is done,
// so a picture flushed with it cannot depend on thread timing. The byte-for-byte golden comparison
// rests on that.
class OneRowWorker : public WorkerPool {
 public:
  size_t worker_count() const override { return 1; }
  void run(size_t tasks, const std::function<void(size_t)>& task) override {
    for (size_t i = 0; i < tasks; ++i) task(i);
  }
};

// Draws one figure into a fresh list through the default camera and counts what it queued. A fresh
// list per call keeps the counts of different figures apart; a case that cares about place or time
// passes its own plane or clock.
size_t queued(const Draw& d, PatternPlane plane = {}, PatternClock clock = {}) {
  DrawList list;
  d(list, ViewCamera{}, plane, clock);
  return list.commands.size();
}

}  // namespace

// The expected values fit channel = 128 + 127 * sin(phase + offset), cut to a whole number, with
// offsets 0, 2.094 and 4.188 for red, green and blue. At phase 0 green is 128 + 127 * 0.866 = 238
// and blue 18. At phase 2.094 blue comes to about 127.85 and must read 127 (0x7F), which tells
// cutting from rounding.
TEST(VectorPatterns, RainbowColours) {
  const struct {
    float phase;
    uint32_t want;
  } cases[] = {
      {0.0f, 0x80EE12},                // red 128, green 238, blue 18
      {1.5707964f, 0xFF4040},          // red at its top; the others fall equally
      {-1.5707964f, 0x01BFBF},         // red at its bottom: never 0
      {2.094f, 0xEE127F},              // one offset on: red takes green's place
  };
  for (const auto& c : cases) EXPECT_EQ(rainbow_colour(c.phase), c.want) << c.phase;
  // The sweep spans a little over three periods and includes negative phases. A channel that left
  // 1..255 would spill into its neighbour once the three are packed into one word.
  for (float a = -10; a < 10; a += 0.37f) {
    const uint32_t c = rainbow_colour(a);
    for (int s : {0, 8, 16}) {
      EXPECT_GE(c >> s & 0xFF, 1u) << a;
      EXPECT_LE(c >> s & 0xFF, 255u) << a;
    }
    EXPECT_EQ(c >> 24, 0u);
  }
}

// The counts split into a fixed part and a part per element, which the zero rows lay bare. The
// chakra keeps 48 segments without spokes, and 8 spokes add 2 each: 48 + 16 = 64. The lotus is a
// circle of 24 plus 3 a petal: 24 + 36 = 60. The grid counts lines, not cells, so 10 by 7 gives 11
// + 8 = 19, and 0 by 0 still leaves one line of no length each way.
TEST(VectorPatterns, SegmentCountsOfEveryFigure) {
  // The three cog rows fit 3 segments a tooth, an inner ring that does not go below 24, a hub of
  // 16 and one segment a spoke. Twelve teeth and 6 spokes give 36 + 36 + 16 + 6 = 94; four teeth
  // give 12 + 24 + 16 = 52; none leave 24 + 16 = 40.
  const struct {
    const char* what;
    // A std::function, so that generic lambdas with different pattern arguments fit one table; the
    // call in queued() settles their parameter types.
    Draw draw;
    size_t want;
  } cases[] = {
      {"rings 6x6", [](auto& l, auto& c, auto& p, auto k) { vtex_rings(l, c, p, 6, 6, 3, 0, k); }, 36},
      {"rings 0 rings", [](auto& l, auto& c, auto& p, auto k) { vtex_rings(l, c, p, 0, 6, 3, 0, k); }, 0},
      {"rings 0 sides", [](auto& l, auto& c, auto& p, auto k) { vtex_rings(l, c, p, 6, 0, 3, 0, k); }, 0},
      {"chakra", [](auto& l, auto& c, auto& p, auto k) { vtex_chakra(l, c, p, 2, 8, k); }, 64},
      {"chakra 0 spokes: rim and hub", [](auto& l, auto& c, auto& p, auto k) { vtex_chakra(l, c, p, 2, 0, k); }, 48},
      {"cog", [](auto& l, auto& c, auto& p, auto k) { vtex_spiked_cog(l, c, p, 12, 1, 1.3f, 0.2f, 6, k); },
       36 + 36 + 16 + 6},
      {"cog few teeth: inner ring of 24",
       [](auto& l, auto& c, auto& p, auto k) { vtex_spiked_cog(l, c, p, 4, 1, 1.3f, 0.2f, 0, k); }, 12 + 24 + 16},
      {"cog 0 teeth 0 spokes", [](auto& l, auto& c, auto& p, auto k) { vtex_spiked_cog(l, c, p, 0, 1, 1.3f, 0.2f, 0, k); },
       40},
      {"star", [](auto& l, auto& c, auto& p, auto k) { vtex_star(l, c, p, 6, 2, 1, 0.01f, k); }, 12},
      {"star 0", [](auto& l, auto& c, auto& p, auto k) { vtex_star(l, c, p, 0, 2, 1, 0.01f, k); }, 0},
      {"lotus", [](auto& l, auto& c, auto& p, auto k) { vtex_lotus(l, c, p, 1, 2, 12, k); }, 60},
      {"lotus 0 petals: its circle", [](auto& l, auto& c, auto& p, auto k) { vtex_lotus(l, c, p, 1, 2, 0, k); }, 24},
      {"flower", [](auto& l, auto& c, auto& p, auto k) { vtex_flower(l, c, p, 1, 24, k); }, 168},
      {"flower 0", [](auto& l, auto& c, auto& p, auto k) { vtex_flower(l, c, p, 1, 0, k); }, 0},
      {"spiral", [](auto& l, auto& c, auto& p, auto k) { vtex_spiral(l, c, p, 3, 3, 120, k); }, 120},
      {"spiral 0", [](auto& l, auto& c, auto& p, auto k) { vtex_spiral(l, c, p, 3, 3, 0, k); }, 0},
      {"hyperbolic", [](auto& l, auto& c, auto& p, auto k) { vtex_hyperbolic_uv(l, c, p, 5, 12, 18, k); },
       48 * 12 + 18 * 18},
      {"yantra", [](auto& l, auto& c, auto& p, auto k) { vtex_yantra(l, c, p, 4, 3, k); }, 40},
      {"yantra 0: its frame", [](auto& l, auto& c, auto& p, auto k) { vtex_yantra(l, c, p, 0, 3, k); }, 16},
      {"torii", [](auto& l, auto& c, auto& p, auto k) { vtex_torii(l, c, p, 4, 5, k); }, 25},
      {"pagoda", [](auto& l, auto& c, auto& p, auto k) { vtex_pagoda(l, c, p, 5, 2, 1, 0.72f, 0.28f, k); }, 33},
      {"pagoda 0: the spire", [](auto& l, auto& c, auto& p, auto k) { vtex_pagoda(l, c, p, 0, 2, 1, 0.72f, 0.28f, k); },
       3},
      {"grid", [](auto& l, auto& c, auto& p, auto k) { vtex_grid(l, c, p, 10, 7, 1, 1, k); }, 19},
      {"grid 0x0: two dots", [](auto& l, auto& c, auto& p, auto k) { vtex_grid(l, c, p, 0, 0, 1, 1, k); }, 2},
      {"halftone", [](auto& l, auto& c, auto& p, auto k) { vtex_halftone(l, c, p, 16, 12, 0.5f, 0.5f, 0.4f, k); }, 384},
      {"halftone 0 rows", [](auto& l, auto& c, auto& p, auto k) { vtex_halftone(l, c, p, 16, 0, 0.5f, 0.5f, 0.4f, k); },
       0},
      {"tessellated", [](auto& l, auto& c, auto& p, auto k) { vtex_tessellated(l, c, p, 14, 10, 0.6f, 0.25f, 4, k); },
       700},
      {"tessellated 0", [](auto& l, auto& c, auto& p, auto k) { vtex_tessellated(l, c, p, 0, 10, 0.6f, 0.25f, 4, k); },
       0},
      {"letter rain 0 columns",
       [](auto& l, auto& c, auto& p, auto k) { vtex_letter_rain(l, c, p, 0, 14, 0.65f, 0.6f, 0.025f, k); }, 0},
      {"letter rain 0 rows",
       [](auto& l, auto& c, auto& p, auto k) { vtex_letter_rain(l, c, p, 16, 0, 0.65f, 0.6f, 0.025f, k); }, 0},
      {"letter rain no height",
       [](auto& l, auto& c, auto& p, auto k) { vtex_letter_rain(l, c, p, 16, 14, 0.65f, 0, 0.025f, k); }, 0},
  };
  // EXPECT rather than ASSERT lets one wrong figure be reported without hiding the rows after it.
  for (const auto& c : cases) EXPECT_EQ(queued(c.draw), c.want) << c.what;
}

TEST(VectorPatterns, LetterRainQueuesFourToSixStrokesPerVisibleGlyph) {
  // One column of one glyph at the top: pos = head, brightness 1 - head/F.
  for (float t : {0.0f, 100.0f, 2500.0f}) {
    // Only the time differs between the rounds. Falling glyphs fade and wrap, so the exact count
    // moves with time, and the test pins bounds instead: 16 columns by 14 rows allow from 64 to
    // 1344 strokes.
    const size_t n = queued([](auto& l, auto& c, auto& p, auto k) { vtex_letter_rain(l, c, p, 16, 14, 0.65f, 0.6f, 0.025f, k); },
                            {}, {t, 0});
    EXPECT_GE(n, 4u * 16);       // every column keeps its brightest glyphs
    EXPECT_LE(n, 6u * 16 * 14);  // and at most six strokes a glyph
  }
  // A glyph's colour is the rainbow scaled by its brightness: never brighter.
  DrawList list;
  vtex_letter_rain(list, ViewCamera{}, {}, 1, 1, 0.65f, 0.6f, 0.025f, {});
  // Guards the read of commands[0] below: ASSERT leaves the test, where EXPECT would go on into an
  // empty vector.
  ASSERT_FALSE(list.commands.empty());
  // Column 0 at t = 0: head 0, so the one glyph is at full brightness, glyph 0.
  EXPECT_EQ(list.commands.size(), 5u);
  EXPECT_EQ(list.commands[0].colour, rainbow_colour(1.8f));
}

// The default plane is horizontal and passes through the camera's own height, so the whole figure
// collapses onto the canvas centre row, 540. The x check spells out the projection: 6 rings over
// radius 3 put the first at 0.5, and 960 + 1080 * 0.5 / 5 = 1068, with 5 the depth of a point at z
// = 0.
TEST(VectorPatterns, DefaultRingsLieOnTheHorizonRow) {
  DrawList list;
  vtex_rings(list, ViewCamera{}, {}, 6, 6, 3, 0, {});
  ASSERT_EQ(list.commands.size(), 36u);
  for (const DrawCmd& c : list.commands) {
    EXPECT_EQ(c.kind, kSegment);
    EXPECT_FLOAT_EQ(c.y[0], 540.0f);
    EXPECT_FLOAT_EQ(c.y[1], 540.0f);
  }
  // Ring k takes rainbow(0.52 k); the first ring's first corner lies on +x at radius 0.5.
  EXPECT_EQ(list.commands[0].colour, rainbow_colour(0));
  // Rings are queued one after another with 6 sides each, so command 6 is the first segment of the
  // second ring.
  EXPECT_EQ(list.commands[6].colour, rainbow_colour(0.52f));
  EXPECT_FLOAT_EQ(list.commands[0].x[0], 960.0f + 1080.0f * 0.5f / 5.0f);
}

// The sort key is the mean z of the two ends, (2 + 4) / 2 = 3, less a bias of 0.06. The 5 that
// projection adds to the depth does not enter it. A smaller key means nearer, so the bias puts a
// line in front of a surface it lies on.
TEST(VectorPatterns, SegmentsSortInFrontOfTheirOwnDepth) {
  DrawList list;
  const ViewCamera cam;
  vtex_line(list, cam, 0x123456, {0, 0, 2}, {1, 0, 4});
  ASSERT_EQ(list.commands.size(), 1u);
  EXPECT_FLOAT_EQ(list.commands[0].sort_depth, 3.0f - 0.06f);
  EXPECT_EQ(list.commands[0].colour, 0x123456u);
}

// A segment is cut where its depth reaches 0.05, before the division by depth. The crossing case
// runs from z = -10 to 0, so the cut lies (10 - 4.95) / 10 = 0.505 of the way along, at x = 1.01,
// and lands at 960 + 1080 * 1.01 / 0.05 = 22776 on the canvas.
TEST(VectorPatterns, NearDepthCut) {
  const ViewCamera cam;  // the near depth lies at z = -4.95
  const struct {
    const char* what;
    Point3 a, b;
    size_t want;
    float cut_x;  // canvas x of the moved end, or NaN when none moved
  } cases[] = {
      {"both behind", {0, 0, -6}, {1, 0, -5}, 0, NAN},
      {"crossing", {0, 0, -10}, {2, 0, 0}, 1, 960.0f + 1080.0f * (2 * 5.05f / 10) / 0.05f},
      {"in front", {0, 0, 0}, {2, 0, 0}, 1, NAN},
  };
  for (const auto& c : cases) {
    DrawList list;
    vtex_line(list, cam, 1, c.a, c.b);
    // Has to stop the test on a mismatch, because the next line reads the first command.
    ASSERT_EQ(list.commands.size(), c.want) << c.what;
    // NaN compares unequal even to itself, so the marker must be found with isnan. The tolerance
    // is half a pixel because dividing by 0.05 magnifies rounding.
    if (!std::isnan(c.cut_x)) { EXPECT_NEAR(list.commands[0].x[0], c.cut_x, 0.5f) << c.what; }
  }
  // A figure wholly behind the camera queues nothing.
  PatternPlane behind;
  // The pattern is only about 2 units across, so at z = -20 no part of it reaches the near depth
  // at z = -4.95.
  behind.centre = {0, 0, -20};
  EXPECT_EQ(queued([](auto& l, auto& c, auto& p, auto k) { vtex_halftone(l, c, p, 4, 4, 0.5f, 0.5f, 0.4f, k); }, behind),
            0u);
}

// A star whose inner and outer radii are both 2 spans 4 units each way, which at depth 5 gives 4 *
// 1080 / 5 = 864 pixels. Doubling the length of U doubles the width and leaves the height alone,
// so the axes are used at their given length and not normalised.
TEST(VectorPatterns, PlaneAxesScaleAndFlattenTheFigure) {
  auto star_xs = [](PatternPlane p) {
    DrawList list;
    vtex_star(list, ViewCamera{}, p, 4, 2, 2, 0, {});
    // Start values far outside the canvas, so the first corner replaces all four.
    float lo = 1e9f, hi = -1e9f, ylo = 1e9f, yhi = -1e9f;
    for (const DrawCmd& c : list.commands) {
      for (int k = 0; k < 2; ++k) {
        lo = std::min(lo, c.x[k]);
        hi = std::max(hi, c.x[k]);
        ylo = std::min(ylo, c.y[k]);
        yhi = std::max(yhi, c.y[k]);
      }
    }
    return std::array<float, 4>{lo, hi, ylo, yhi};
  };
  PatternPlane upright;  // facing the camera: U along x, V along y
  upright.v = {0, 1, 0};
  const auto base = star_xs(upright);
  EXPECT_NEAR(base[1] - base[0], 2 * 2 * 1080.0f / 5, 0.5f);
  PatternPlane wide = upright;
  wide.u = {2, 0, 0};
  const auto stretched = star_xs(wide);
  EXPECT_NEAR(stretched[1] - stretched[0], 2 * (base[1] - base[0]), 0.5f);
  EXPECT_NEAR(stretched[3] - stretched[2], base[3] - base[2], 0.5f);
  PatternPlane flat = upright;
  // Both axes now run along x, so the corners get no y offset and stay on the centre row. The
  // mapping has to cope with axes that span no area.
  flat.v = {1, 0, 0};  // parallel axes: everything on one row
  const auto line = star_xs(flat);
  EXPECT_FLOAT_EQ(line[2], 540.0f);
  EXPECT_FLOAT_EQ(line[3], 540.0f);
}

TEST(VectorPatterns, OpacityBlendAndHueCycleApplyToEverySegment) {
  DrawList list;
  // The setting lives in the draw list and is copied into each segment as it is queued, so it has
  // to come before the figure.
  set_draw_opacity(list, 1, 0.5f);
  vtex_torii(list, ViewCamera{}, {}, 4, 5, {});
  ASSERT_EQ(list.commands.size(), 25u);
  for (const DrawCmd& c : list.commands) {
    EXPECT_FLOAT_EQ(c.opacity, 0.5f);
    EXPECT_EQ(c.blend, 1);
  }
  // Unlike the opacity, the hue cycle is not tied to a list. It is switched off again before the
  // first assertion, since an early return would leave it on for later tests that expect rainbow
  // colours.
  set_line_hue_cycle(1.0, 0.0);
  DrawList cycled;
  vtex_star(cycled, ViewCamera{}, {}, 3, 2, 1, 0, {});
  set_line_hue_cycle(0.0, 0.0);
  ASSERT_EQ(cycled.commands.size(), 6u);
  for (const DrawCmd& c : cycled.commands) EXPECT_NE(c.colour, rainbow_colour(0)) << "the hue cycle replaces the rainbow";
}

TEST(VectorPatterns, TimeTurnsTheFigureAndCyclesItsColours) {
  DrawList still, later;
  vtex_star(still, ViewCamera{}, {}, 3, 2, 1, 0.01f, {0, 0});
  vtex_star(later, ViewCamera{}, {}, 3, 2, 1, 0.01f, {100, 0});
  ASSERT_EQ(still.commands.size(), later.commands.size());
  EXPECT_NE(still.commands[0].x[0], later.commands[0].x[0]);
  EXPECT_EQ(later.commands[0].colour, rainbow_colour(0.025f * 100));
  DrawList shifted;
  vtex_star(shifted, ViewCamera{}, {}, 3, 2, 1, 0.01f, {0, 1.5f});
  EXPECT_EQ(shifted.commands[0].colour, rainbow_colour(1.5f));
  EXPECT_EQ(shifted.commands[0].x[0], still.commands[0].x[0]);
}

namespace {

// A board of ornaments: upright ones facing the camera, flat ones on a
// floor below it, flushed with one row worker.
std::vector<uint32_t> pattern_board(size_t w, size_t h) {
  ViewCamera cam;  // canvas y grows downward, and so does world y on it
  // Fits centre and focal length to the small canvas; the defaults belong to 1920 by 1080 and
  // would put the view centre outside a 320 by 240 picture.
  cam.fit_canvas(w, h);
  cam.pitch_cos = 0.9659258f;  // tilted 15 degrees
  cam.pitch_sin = 0.2588190f;
  cam.pos_y = -0.5f;
  DrawList list;
  // Keeps the default horizontal axes, which is what makes this grid a floor; the upright plane
  // below replaces V.
  PatternPlane floor;
  floor.centre = {0, 1.2f, 5};
  vtex_grid(list, cam, floor, 12, 8, 1, 1, {30, 0});
  PatternPlane upright;
  upright.v = {0, -1, 0};  // plane "up" is up on the canvas
  upright.centre = {-3.0f, -1.3f, 4};
  // Each figure gets a fixed clock of its own, so the golden picture shows turned and recoloured
  // states and still comes out the same on each run.
  vtex_rings(list, cam, upright, 5, 6, 1.1f, 0.2f, {40, 0});
  upright.centre = {0, -1.3f, 4};
  vtex_spiked_cog(list, cam, upright, 12, 0.8f, 1.05f, 0.2f, 6, {60, 0});
  upright.centre = {3.0f, -1.3f, 4};
  vtex_star(list, cam, upright, 6, 1.1f, 0.5f, 0.01f, {20, 0.8f});
  upright.centre = {-3.0f, 0.2f, 4};
  vtex_lotus(list, cam, upright, 0.5f, 1.1f, 10, {0, 1});
  upright.centre = {0, 0.2f, 4};
  vtex_letter_rain(list, cam, upright, 6, 5, 0.6f, 0.5f, 0.025f, {50, 0});
  upright.centre = {3.0f, 0.2f, 4};
  vtex_yantra(list, cam, upright, 3, 0.6f, {10, 0});
  std::vector<uint32_t> pixels(w * h, 0x101018);
  std::vector<float> depth;
  OneRowWorker one;
  // The commands are moved out, so the list must not be drawn from afterwards.
  flush_draw_list(std::move(list.commands), pixels, &depth, true, w, h, false, one);
  return pixels;
}

// A file that cannot be opened gives an empty string, which the caller reports as a missing
// golden.
std::string pattern_read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

}  // namespace

// Draws the board, optionally rewrites the golden, then reads the file back and compares. With
// TOVU_UPDATE_GOLDEN set, the picture is compared with the one just written, so such a run checks
// only that encoding and decoding lose nothing.
TEST(VectorPatterns, BoardMatchesItsGolden) {
  constexpr size_t w = 320, h = 240;
  const std::vector<uint32_t> px = pattern_board(w, h);
  Image img;
  img.width = w;
  img.height = h;
  // Unpacks 0xRRGGBB into bytes in R, G, B order. The word's top byte is dropped and alpha is
  // written as opaque.
  for (uint32_t p : px) {
    img.rgba.push_back(static_cast<uint8_t>(p >> 16));
    img.rgba.push_back(static_cast<uint8_t>(p >> 8));
    img.rgba.push_back(static_cast<uint8_t>(p));
    img.rgba.push_back(255);
  }
  const std::string path = std::string(TOVU_TESTDATA_DIR) + "/gfx/golden/pattern_board.png";
  if (std::getenv("TOVU_UPDATE_GOLDEN")) {
    const std::vector<uint8_t> bytes = encode_image_for_path(img, path);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
  }
  const std::string bytes = pattern_read_file(path);
  ASSERT_FALSE(bytes.empty()) << "missing " << path << " (TOVU_UPDATE_GOLDEN=1 writes it)";
  const ImageResult golden = decode_image(bytes);
  ASSERT_TRUE(golden.image) << golden.error;
  // The sizes must agree before the loop below indexes both buffers with one counter.
  ASSERT_EQ(golden.image->width, w);
  ASSERT_EQ(golden.image->height, h);
  size_t differ = 0;
  // Counts bytes, not pixels: one pixel wrong in all three colours adds 3. No tolerance is given,
  // so a single step in one channel fails the test.
  for (size_t i = 0; i < img.rgba.size(); ++i) differ += golden.image->rgba[i] != img.rgba[i];
  EXPECT_EQ(differ, 0u);
}
