/*
 * Queues draw commands, flushes them onto small canvases and compares exact pixels, depths and
 * sort orders with values worked out by hand. Commands go into a DrawList, which stamps them with
 * its current opacity and blend; flush_sequence sorts them back to front, draws them, empties the
 * list and puts the user's settings back. Large flushes are split into bands of rows on a worker
 * pool, and a pool that runs its tasks inline shows how the split was made. Later tests cover the
 * presenting step, the set of segments already drawn and the phase timing calls. The line hue
 * cycle is set outside any list, so a test that turns it on must turn it off again.
 */
#include "gfx/flush.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "gfx/show_phases.h"
#include "gfx/span.h"
#include "platform/clock.h"
#include "float_specials.h"

using namespace tovu::gfx;

namespace {

// Runs tasks inline and records how many there were.
class CountingPool final : public WorkerPool {
 public:
  explicit CountingPool(size_t workers) : workers_(workers) {}
  // The flush reads this to decide how many bands to make, so a test picks the split through the
  // constructor argument.
  size_t worker_count() const override { return workers_; }
  // Tasks run in index order on the calling thread and are finished on return, so the record needs
  // no lock and results are repeatable.
  void run(size_t tasks, const std::function<void(size_t)>& task) override {
    runs.push_back(tasks);
    for (size_t i = 0; i < tasks; ++i) task(i);
  }
  // One entry for each call of run, holding its task count. An empty vector means the flush drew
  // without handing work to the pool.
  std::vector<size_t> runs;

 private:
  size_t workers_;
};

// The pixel vector must hold w * h entries to match the stated size, since tests index it as y * w
// + x.
GfxContext sized_context(size_t w, size_t h) {
  GfxContext ctx = gfx_context_new();
  ctx.canvas.width = w;
  ctx.canvas.height = h;
  ctx.canvas.pixels.assign(w * h, 0);
  return ctx;
}

// A triangle covering the whole of a w x h canvas.
void cover(DrawList& list, float depth, uint32_t colour, float w = 64, float h = 64) {
  // The corners (-1, -1), (3w, -1) and (-1, 3h) put the long edge well past (w, h), so no canvas
  // pixel lies on an edge and fill rules do not affect the result.
  depth_triangle(list, depth, colour, -1, -1, 3 * w, -1, -1, 3 * h);
}
}  // namespace

TEST(DrawListQueue, OperationsCopyListSettingsAndSortDepth) {
  DrawList list;
  // Neither value is passed to the queueing calls below, so finding them in the commands shows
  // that they were copied from the list at queue time.
  list.opacity = 0.25f;
  list.blend = 3;
  // The three vertex depths are 1, 2 and 4, so the sort depth is their mean, 7 / 3.
  queue_depth_triangle(list, 0xFF, 0, 0, 1, 1, 0, 2, 0, 1, 4);
  queue_gouraud_triangle(list, 9, 0, 0, 0x11, 1, 0, 0x22, 0, 1, 0x33, 3, 1);
  queue_gouraud_triangle_soft(list, {0, 0, 3, 0x44}, {1, 0, 3, 0x55}, {0, 1, 6, 0x66}, 2, 0.5f, 0);
  queue_depth_segment(list, 7, 0xABCDEF, 0, 0, 5, 5);
  queue_image_triangle(list, {0, 0, 3}, {1, 0, 3}, {0, 1, 6}, nullptr, 0x777777, {}, 0);
  ASSERT_EQ(list.commands.size(), 5u);
  for (const auto& c : list.commands) {
    EXPECT_EQ(c.opacity, 0.25f);
    EXPECT_EQ(c.blend, 3);
  }
  EXPECT_FLOAT_EQ(list.commands[0].sort_depth, 7.0f / 3);
  EXPECT_EQ(list.commands[1].kind, kColourTriangle);
  EXPECT_EQ(list.commands[1].colour, 0x11u);
  EXPECT_EQ(list.commands[1].mark, 1);
  EXPECT_FLOAT_EQ(list.commands[1].z[2], 9.0f);
  EXPECT_FLOAT_EQ(list.commands[2].band_softness, 0.5f);
  EXPECT_FLOAT_EQ(list.commands[2].sort_depth, 4.0f);
  EXPECT_EQ(list.commands[3].kind, kSegment);
  EXPECT_EQ(list.commands[3].colour, 0xABCDEFu);
  // A last argument of 0 takes 1000000 off the mean depth of 4, which sorts the image as nearer
  // than ordinary geometry and so draws it after that. With 1, as in the mean depth test, the
  // depth is left as it is.
  EXPECT_FLOAT_EQ(list.commands[4].sort_depth, 4.0f - 1000000.0f);
  EXPECT_EQ(list.commands[4].mark, 1);
  // Takes 1 off the last two commands: the segment goes from 7 to 6, while the command before it
  // stays at 4.
  bias_recent_depths(list, 2, 1.0f);
  EXPECT_FLOAT_EQ(list.commands[3].sort_depth, 6.0f);
  EXPECT_FLOAT_EQ(list.commands[2].sort_depth, 4.0f);
  set_draw_opacity(list, 1, 7.0f);
  EXPECT_EQ(list.opacity, 1.0f);
}

TEST(DrawListQueue, MeanDepthIsF32LeftToRight) {
  // ((z0 + z1) + z2) / 3 in f32: the association and the precision both show.
  struct Case {
    // In the first row 1e8 and -1e8 cancel before the 1 is added, leaving 1 / 3; summing from the
    // right would lose the 1. In the second row 1 + 1e8 rounds to 1e8 in f32, giving 0, where
    // double precision would give 1 / 3.
    float z0, z1, z2, want;
  } cases[] = {{1e8f, -1e8f, 1, 1.0f / 3}, {1, 1e8f, -1e8f, 0.0f}, {3, 3, 6, 4.0f}};
  for (const auto& t : cases) {
    DrawList list;
    queue_depth_triangle(list, 1, 0, 0, t.z0, 1, 0, t.z1, 0, 1, t.z2);
    queue_gouraud_triangle_depths(list, {0, 0, t.z0, 1}, {1, 0, t.z1, 2}, {0, 1, t.z2, 3}, 0, 0);
    queue_gouraud_triangle_soft(list, {0, 0, t.z0, 1}, {1, 0, t.z1, 2}, {0, 1, t.z2, 3}, 0, 0.5f, 0);
    queue_image_triangle(list, {0, 0, t.z0}, {1, 0, t.z1}, {0, 1, t.z2}, nullptr, 0, {}, 1);
    queue_image_triangle_with(list, {0, 0, t.z0}, {1, 0, t.z1}, {0, 1, t.z2}, nullptr, 0, {}, 1, nullptr);
    ASSERT_EQ(list.commands.size(), 5u);
    // An exact comparison on purpose: a tolerance would hide a change of precision, and tied
    // commands keep their queue order only when their depths are bit for bit equal.
    for (const DrawCmd& c : list.commands) EXPECT_EQ(c.sort_depth, t.want) << t.z0 << " " << int(c.kind);
  }
}

TEST(DrawListQueue, ColourTriangleFields) {
  DrawList list;
  // Every coordinate, depth and colour is different, so swapped fields cannot pass unnoticed. The
  // command's single colour is taken from the first vertex.
  queue_gouraud_triangle_depths(list, {1, 2, 3, 0xA}, {4, 5, 6, 0xB}, {7, 8, 9, 0xC}, 4, 1);
  const DrawCmd& c = list.commands.at(0);
  EXPECT_EQ(c.kind, kColourTriangle);
  EXPECT_EQ(c.colour, 0xAu);
  EXPECT_EQ(c.vertex_colour[2], 0xCu);
  EXPECT_EQ(c.x[1], 4.0f);
  EXPECT_EQ(c.y[2], 8.0f);
  EXPECT_EQ(c.z[0], 3.0f);
  EXPECT_EQ(c.bands, 4u);
  EXPECT_EQ(c.band_softness, 0.0f);
  EXPECT_EQ(c.mark, 1);
}

TEST(DrawListQueue, LineHueCycleColour) {
  // Same instant and same x0 + y0: same colour; it moves with time.
  EXPECT_EQ(line_hue_colour(3, 4, 100.0, 90.0, 0.5), line_hue_colour(5, 2, 100.0, 90.0, 0.5));
  EXPECT_NE(line_hue_colour(3, 4, 100.0, 90.0, 0.5), line_hue_colour(3, 4, 101.0, 90.0, 0.5));
  // h = 0: red sin 0 -> 127, green sin(2.0944) -> 237, blue sin(4.1888) -> 17.
  EXPECT_EQ(line_hue_colour(0, 0, 5.0, 5.0, 1.0), 0x7FED11u);
  // A rate of 0 turns the cycle off, and queued segments then keep the colour they were given.
  set_line_hue_cycle(0.0, 0.0);
  DrawList list;
  queue_depth_segment(list, 1, 0x123456, 0, 0, 1, 1);
  EXPECT_EQ(list.commands[0].colour, 0x123456u);
}

TEST(DrawListQueue, QueuedSegmentsTakeTheCycleColour) {
  // Started now at a negligible rate: the colour depends on x0 + y0 only.
  set_line_hue_cycle(1e-9, tovu::platform::system_clock().wall_seconds());
  DrawList list;
  queue_depth_segment(list, 1, 0x123456, 0, 0, 5, 5);
  queue_depth_segment(list, 1, 0x654321, 2, -2, 9, 9);
  queue_depth_segment(list, 1, 0x123456, 100, 0, 5, 5);
  // Switched off before the checks, because the cycle would otherwise recolour the segments queued
  // by later tests. The commands already hold their colours, so the checks are not affected.
  set_line_hue_cycle(0.0, 0.0);
  EXPECT_EQ(list.commands[0].colour, 0x7FED11u);
  // 2 + -2 = 0, the same sum as the first segment, so both get the same hue although they were
  // queued in different colours.
  EXPECT_EQ(list.commands[1].colour, 0x7FED11u);
  EXPECT_EQ(list.commands[2].colour, line_hue_colour(100, 0, 0.0, 0.0, 1.0));
  EXPECT_NE(list.commands[2].colour, 0x7FED11u);
}

TEST(FlushOrder, BackToFrontStableWithNaN) {
  for (size_t n : {5u, 40u}) {  // insertion sort and merge sort
    std::vector<DrawCmd> cmds(n);
    // i % 3 gives many equal depths, so both sorts have to prove that they are stable.
    for (size_t i = 0; i < n; ++i) cmds[i].sort_depth = static_cast<float>(i % 3);
    std::vector<uint32_t> order = back_to_front_order(cmds);
    for (size_t k = 1; k < n; ++k) {
      const float a = cmds[order[k - 1]].sort_depth, b = cmds[order[k]].sort_depth;
      EXPECT_GE(a, b);
      if (a == b) {
        EXPECT_LT(order[k - 1], order[k]);  // queue order kept
      }
    }
  }
  std::vector<DrawCmd> cmds(3);
  // A NaN depth blocks commands behind it in the queue from passing it.
  cmds[0].sort_depth = 1;
  cmds[1].sort_depth = kNaN;
  cmds[2].sort_depth = 5;
  // 5 is farther than 1 and would go first, but it meets the NaN before it. Comparisons with NaN
  // are false, so it stops there and the queue order stays.
  EXPECT_EQ(back_to_front_order(cmds), (std::vector<uint32_t>{0, 1, 2}));
  cmds[0].sort_depth = kNaN;
  cmds[1].sort_depth = 1;
  // Here 5 passes 1 and then stops at the NaN, which keeps the first place.
  EXPECT_EQ(back_to_front_order(cmds), (std::vector<uint32_t>{0, 2, 1}));
}

TEST(FlushOrder, FartherDrawnFirstEqualInQueueOrder) {
  GfxContext ctx = sized_context(8, 8);
  cover(ctx.draw_list, 1.0f, 0x0000AA);
  cover(ctx.draw_list, 9.0f, 0x00BB00);  // farther: drawn first, under
  cover(ctx.draw_list, 1.0f, 0xCC0000);  // same depth as the first: after it
  flush_sequence(ctx);
  // Index 9 is pixel (1, 1) of the 8 pixel wide canvas, covered by all three triangles.
  EXPECT_EQ(ctx.canvas.pixels[9], 0xCC0000u);
  EXPECT_TRUE(ctx.draw_list.commands.empty());
}

TEST(FlushSequence, EmptyListTouchesNothing) {
  GfxContext ctx = sized_context(4, 4);
  ctx.depth_test = true;
  ctx.draw_list.opacity = 0.5f;
  ctx.draw_list.blend = 2;
  ctx.user_opacity = 1.0f;
  flush_sequence(ctx);
  // An empty flush returns before any of its side effects: no depth buffer is made, the pending
  // clear waits for the next real flush, and the list keeps 0.5 and blend 2 instead of taking the
  // user's settings.
  EXPECT_TRUE(ctx.depth.empty());
  EXPECT_TRUE(ctx.clear_depth_pending);
  EXPECT_EQ(ctx.draw_list.opacity, 0.5f);
  EXPECT_EQ(ctx.draw_list.blend, 2);
}

TEST(FlushSequence, RestoresUserSettingsClamped) {
  struct Case {
    float user;
    float want;
  } cases[] = {{1.7f, 1.0f}, {-0.2f, 0.0f}, {0.4f, 0.4f}};
  for (const auto& t : cases) {
    GfxContext ctx = sized_context(4, 4);
    ctx.user_opacity = t.user;
    ctx.user_blend = 4;
    cover(ctx.draw_list, 1, 1, 4, 4);
    flush_sequence(ctx);
    // Opacity and blend changed on the list last until the next flush that draws something; then
    // the user's values return, with opacity held to 0 to 1.
    EXPECT_EQ(ctx.draw_list.opacity, t.want);
    EXPECT_EQ(ctx.draw_list.blend, 4);
  }
}

TEST(FlushSequence, DepthBufferLifecycle) {
  GfxContext ctx = sized_context(4, 4);
  ctx.depth_test = true;
  cover(ctx.draw_list, 3.0f, 0x111111, 4, 4);
  flush_sequence(ctx);
  ASSERT_EQ(ctx.depth.size(), 16u);
  EXPECT_FLOAT_EQ(ctx.depth[5], 3.0f);
  // The first flush used up the pending clear. Were it still set, the next flush would forget the
  // depth 3 and let the farther triangle through.
  EXPECT_FALSE(ctx.clear_depth_pending);
  // A second flush in the same frame keeps the depths: a farther triangle loses.
  cover(ctx.draw_list, 4.0f, 0x222222, 4, 4);
  flush_sequence(ctx);
  EXPECT_EQ(ctx.canvas.pixels[5], 0x111111u);
  // A new canvas size rebuilds the buffer whatever the clear flag says.
  ctx.canvas.width = 2;
  ctx.canvas.height = 2;
  ctx.canvas.pixels.assign(4, 0);
  cover(ctx.draw_list, 4.0f, 0x333333, 2, 2);
  flush_sequence(ctx);
  EXPECT_EQ(ctx.depth.size(), 4u);
  // Depth 4 would lose against the old 3, so its appearance shows that the buffer was refilled and
  // not just resized.
  EXPECT_EQ(ctx.canvas.pixels[0], 0x333333u);
  // After a clear the first flush refills with infinity.
  ctx.clear_depth_pending = true;
  cover(ctx.draw_list, 8.0f, 0x444444, 2, 2);
  flush_sequence(ctx);
  // The buffer held 4 before the clear, so a triangle at 8 shows only because the depths were
  // reset.
  EXPECT_EQ(ctx.canvas.pixels[0], 0x444444u);
}

TEST(FlushDispatch, TranslucencyRule) {
  struct Case {
    float opacity;
    uint8_t blend;
    // Worked per channel over 0x10: replacing gives 0x40, adding gives 0x10 + 0x40 = 0x50, and
    // half opacity gives (0x10 + 0x40) / 2 = 0x28.
    uint32_t want;
  } cases[] = {
      {0.9995f, 0, 0x404040},  // opaque: replaces
      {1.0f, 1, 0x505050},     // add: translucent
      {0.5f, 0, 0x282828},     // half over 0x101010
      {kNaN, 0, 0x404040},     // NaN is not below 0.999
  };
  for (const auto& t : cases) {
    GfxContext ctx = sized_context(4, 4);
    ctx.canvas.pixels.assign(16, 0x101010);
    ctx.draw_list.opacity = t.opacity;
    ctx.draw_list.blend = t.blend;
    cover(ctx.draw_list, 1, 0x404040, 4, 4);
    flush_sequence(ctx);
    EXPECT_EQ(ctx.canvas.pixels[5], t.want) << t.opacity << " " << int(t.blend);
  }
}

TEST(FlushDispatch, SegmentsIgnoreDepth) {
  GfxContext ctx = sized_context(8, 8);
  ctx.depth_test = true;
  // Fills the depth buffer with 0.5, nearer than the segments at 100 queued below, which would
  // vanish if segments were depth tested.
  cover(ctx.draw_list, 0.5f, 0x111111, 8, 8);
  flush_sequence(ctx);
  queue_depth_segment(ctx.draw_list, 100.0f, 0x00FF00, 0, 3, 7, 3);
  flush_sequence(ctx);
  // Segments write kKeepMarker along with their colour, so the expected pixel must include it.
  EXPECT_EQ(ctx.canvas.pixels[3 * 8 + 4], 0x00FF00u | kKeepMarker);
  ctx.anti_alias = true;
  queue_depth_segment(ctx.draw_list, 100.0f, 0x0000FF, 0, 5, 7, 5);
  flush_sequence(ctx);
  EXPECT_EQ(ctx.canvas.pixels[5 * 8 + 4], 0x0000FFu | kKeepMarker);
}

TEST(FlushDispatch, SegmentRoutineChoice) {
  // A horizontal segment over 0x101010 in colour 0x404040.
  struct Case {
    uint8_t kind;
    float opacity;
    uint8_t blend;
    bool anti_alias;
    uint32_t want;
  } cases[] = {
      {kSegment, 1.0f, 0, false, 0x404040},  // opaque line
      {kSegment, 0.5f, 0, false, 0x282828},  // blended line
      {kSegment, 1.0f, 1, false, 0x505050},  // added line
      {kSegment, 0.5f, 1, true, 0x505050},   // anti-aliased, additive, opacity unused
      {kSegment, 0.5f, 0, true, 0x404040},   // anti-aliased, interpolating
      {kSegment, 1.0f, 2, true, 0x404040},   // only blend 1 makes it additive
      {9, 1.0f, 0, false, 0x404040},         // an unknown kind is a segment
  };
  for (const auto& t : cases) {
    GfxContext ctx = sized_context(8, 8);
    ctx.canvas.pixels.assign(64, 0x101010);
    ctx.anti_alias = t.anti_alias;
    ctx.draw_list.opacity = t.opacity;
    ctx.draw_list.blend = t.blend;
    queue_depth_segment(ctx.draw_list, 1, 0x404040, 0, 3, 7, 3);
    // The queueing call sets kSegment itself, so the kind is overwritten afterwards to reach the
    // case of an unknown value.
    ctx.draw_list.commands[0].kind = t.kind;
    flush_sequence(ctx);
    EXPECT_EQ(ctx.canvas.pixels[3 * 8 + 4], t.want | kKeepMarker)
        << int(t.kind) << " " << t.opacity << " " << int(t.blend) << " " << t.anti_alias;
    // The row below stays untouched: a horizontal line on whole coordinates does not spill over,
    // even when anti-aliased.
    EXPECT_EQ(ctx.canvas.pixels[4 * 8 + 4], 0x101010u);
  }
}

TEST(FlushDispatch, ColourTrianglesUseDepthOnlyWhenTested) {
  for (bool tested : {false, true}) {
    GfxContext ctx = sized_context(4, 4);
    ctx.depth_test = tested;
    // The last argument sets the command's mark, and marked triangles write kKeepMarker with their
    // colour whether or not depth is tested.
    queue_gouraud_triangle_depths(ctx.draw_list, {-1, -1, 2, 0x00FF00}, {12, -1, 2, 0x00FF00},
                                  {-1, 12, 2, 0x00FF00}, 0, 1);
    flush_sequence(ctx);
    EXPECT_EQ(ctx.canvas.pixels[5], 0x00FF00u | kKeepMarker);
    if (tested) {
      ASSERT_EQ(ctx.depth.size(), 16u);
      EXPECT_FLOAT_EQ(ctx.depth[5], 2.0f);
    } else {
      // Without the depth test the flush does not even allocate a buffer.
      EXPECT_TRUE(ctx.depth.empty());
    }
  }
}

TEST(FlushBands, BandCountRule) {
  const uint64_t canvas = 1920ull * 1080;
  // The arguments are estimated coverage in pixels, canvas width, height and worker count. Two and
  // a half canvases of coverage give 3 bands; less than one canvas, a canvas only 255 rows high, a
  // zero width or a single worker each give 1, and the worker count caps the rest.
  EXPECT_EQ(flush_band_count(canvas * 5 / 2, 1920, 1080, 8), 3u);
  EXPECT_EQ(flush_band_count(canvas * 50, 1920, 255, 8), 1u);
  EXPECT_EQ(flush_band_count(canvas - 1, 1920, 1080, 8), 1u);
  EXPECT_EQ(flush_band_count(canvas * 50, 1920, 1080, 8), 8u);
  EXPECT_EQ(flush_band_count(canvas * 50, 0, 1080, 8), 1u);
  EXPECT_EQ(flush_band_count(canvas * 50, 1920, 1080, 1), 1u);
}

TEST(FlushBands, CoverageEstimateIgnoresSegmentsAndNaN) {
  DrawList list;
  // Coverage is estimated as half the bounding box, which is 10 * 4 / 2 = 20 here.
  depth_triangle(list, 1, 1, 0, 0, 10, 0, 0, 4);  // 10 x 4 box: 20
  queue_depth_segment(list, 1, 1, 0, 0, 100, 100);
  depth_triangle(list, 1, 1, kNaN, 0, 2, 0, 0, 2);  // NaN ignored: 2 x 2 box: 2
  // 20 + 2; the segment adds nothing, although its box is by far the largest.
  EXPECT_EQ(coverage_estimate(list.commands), 22u);
}

TEST(FlushBands, CoverageIsSummedBackToFront) {
  // Half-areas 2^24 (near) and 1 + 1 (far). Summed far first in f32 the two
  // ones survive (16777218); summed in queue order they round away.
  DrawList list;
  // 8192 * 4096 / 2 is exactly 2^24, where neighbouring f32 values are 2 apart, so adding 1 to it
  // rounds back. The two far triangles add up to 2 first, and that survives.
  depth_triangle(list, 1, 1, 0, 0, 8192, 0, 0, 4096);
  depth_triangle(list, 5, 1, 0, 0, 2, 0, 0, 1);
  depth_triangle(list, 5, 1, 0, 0, 2, 0, 0, 1);
  EXPECT_EQ(coverage_estimate(list.commands), 16777218u);
  // The second argument gives the summing order explicitly, here the queue order with the large
  // triangle first. The band count depends on this estimate, so the order has to be the one used
  // for drawing.
  EXPECT_EQ(coverage_estimate(list.commands, {0, 1, 2}), 16777216u);
}

TEST(FlushBands, BandedFlushMatchesSinglePass) {
  const size_t w = 40, h = 301;
  std::vector<DrawCmd> cmds;
  DrawList list;
  for (int i = 0; i < 12; ++i) {
    const float f = static_cast<float>(i);
    // The shapes overlap, and many of them cross the band boundary after row 150, where a
    // rasteriser that restarted its edges differently for each band would leave a seam.
    queue_depth_triangle(list, 0x010203u * (i + 1), -5 + f, -3, 10 - f, 45 - f, 150 + 7 * f, 5, 3 * f, 310, 1 + f);
    queue_gouraud_triangle_depths(list, {30 - f, 140 + f, 0.5f + f, 0xFF0000}, {40, 170 - 2 * f, 1 + f, 0x00FF00},
                                  {f, 160, 2, 0x0000FF}, i % 3, static_cast<uint8_t>(i % 2));
  }
  // Enough coverage for two bands on a two-worker pool.
  std::vector<uint32_t> single(w * h, 0), banded(w * h, 0);
  std::vector<float> d1, d2;
  CountingPool one(1), two(2);
  flush_draw_list(list.commands, single, &d1, true, w, h, false, one);
  flush_draw_list(list.commands, banded, &d2, true, w, h, false, two);
  // With one worker the flush draws directly and does not call the pool.
  EXPECT_EQ(one.runs.size(), 0u);
  ASSERT_EQ(two.runs, (std::vector<size_t>{2}));  // bands of 151 and 150 rows
  // Exact equality of colours and depths: splitting the canvas must not change a single pixel, or
  // the picture would depend on the number of processor cores.
  EXPECT_EQ(single, banded);
  EXPECT_EQ(d1, d2);
  // The real pool agrees too.
  std::vector<uint32_t> pooled(w * h, 0);
  // No depth buffer this time, so overlaps are settled by drawing order alone and each band has to
  // keep the sorted order.
  flush_draw_list(list.commands, pooled, nullptr, true, w, h, false);
  std::vector<uint32_t> plain(w * h, 0);
  flush_draw_list(list.commands, plain, nullptr, true, w, h, false, one);
  EXPECT_EQ(pooled, plain);
}

TEST(Present, PostPassOnceAfterPostNowAndFrameBlur) {
  GfxContext ctx = sized_context(2, 1);
  post_now(ctx);
  EXPECT_TRUE(ctx.post_done);
  prepare_present(ctx);
  // post_now marks the frame as processed, and the next present uses up that mark instead of
  // running the pass a second time.
  EXPECT_FALSE(ctx.post_done);
  // Strength 0.95 keeps 243/256 of a brighter earlier frame (an empty tone
  // ramp leaves the frames' own colours to the blur).
  ctx.post.bands.clear();
  ctx.frame_blur = 0.95f;
  ctx.canvas.pixels = {0xFFFFFF, 0x000000};
  // Gives the blur a white earlier frame to fade; the second present then mixes it into the new
  // pixels.
  prepare_present(ctx);
  ctx.canvas.pixels = {0x000000, 0x100000};
  prepare_present(ctx);
  EXPECT_EQ(ctx.canvas.pixels[0], 0xF2F2F2u);  // 255 * 243 >> 8
  // The earlier frame was black here, so the brighter new pixel is kept in full and not dimmed.
  EXPECT_EQ(ctx.canvas.pixels[1], 0x100000u);
  // The blurred result is what is remembered, not the frame as drawn, so trails fade step by step:
  // 255, then 255 * 128 >> 8 = 127, then 63 in the next part.
  EXPECT_EQ(ctx.frame_blur_pixels, ctx.canvas.pixels);
  // Persistence 0.5: white, then black frames fade by halves.
  GfxContext p = sized_context(1, 1);
  p.post.bands.clear();
  p.frame_blur = 0.5f;
  p.canvas.pixels = {0xFFFFFF};
  prepare_present(p);
  p.canvas.pixels = {0};
  prepare_present(p);
  EXPECT_EQ(p.canvas.pixels[0], 0x7F7F7Fu);
  p.canvas.pixels = {0};
  prepare_present(p);
  EXPECT_EQ(p.canvas.pixels[0], 0x3F3F3Fu);
}

TEST(Present, ToneStepOnEveryPresentedFrame) {
  // Grey 100 lies in the 0.5 band of the default ramp: 127 whether or not
  // the frame has a depth buffer.
  GfxContext flat = sized_context(2, 1);
  flat.canvas.pixels = {0x646464, 0x646464};
  prepare_present(flat);
  EXPECT_EQ(flat.canvas.pixels, (std::vector<uint32_t>{0x7F7F7F, 0x7F7F7F}));
  GfxContext scene = sized_context(2, 1);
  scene.canvas.pixels = {0x646464, 0x646464};
  // Filled by hand to stand for a frame that drew 3-D geometry; nothing is flushed here.
  scene.depth.assign(2, 1.0f);
  prepare_present(scene);
  EXPECT_EQ(scene.canvas.pixels, (std::vector<uint32_t>{0x7F7F7F, 0x7F7F7F}));
  // After post_now the next present leaves the frame alone; the one after
  // that runs the pass again.
  GfxContext once = sized_context(2, 1);
  once.canvas.pixels = {0x646464, 0x646464};
  post_now(once);
  EXPECT_EQ(once.canvas.pixels[0], 0x7F7F7Fu);
  // Put back to the untoned grey, so the next present shows whether the pass ran: 0x64 means
  // skipped, 0x7F means run.
  once.canvas.pixels = {0x646464, 0x646464};
  prepare_present(once);
  EXPECT_EQ(once.canvas.pixels[0], 0x646464u);
  prepare_present(once);
  EXPECT_EQ(once.canvas.pixels[0], 0x7F7F7Fu);
  // An empty ramp keeps a 2-D screen's colours exactly.
  GfxContext exact = sized_context(2, 1);
  exact.post.bands.clear();
  // The second pixel carries a set top byte, which presenting removes even when the ramp is empty.
  exact.canvas.pixels = {0x646464, 0x01646464};
  prepare_present(exact);
  EXPECT_EQ(exact.canvas.pixels, (std::vector<uint32_t>{0x646464, 0x646464}));
}

TEST(ContextHelpers, DrawnSegmentSetStaysBounded) {
  GfxContext ctx = sized_context(3, 2);
  ctx.drawn_segment_limit = 4;
  // Four different segments fill the set exactly to its limit. The first has equal ends and still
  // counts as a segment.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(note_drawn_segment(ctx, {0, 0, 0}, {float(i), 0, 0}));
  EXPECT_FALSE(note_drawn_segment(ctx, {0, 0, 0}, {3, 0, 0})) << "a known segment in a full set";
  EXPECT_EQ(ctx.drawn_segments.size(), 4u);
  // Emptying the set keeps memory bounded at a price: segments noted before it are reported as new
  // again.
  EXPECT_TRUE(note_drawn_segment(ctx, {0, 0, 0}, {9, 0, 0}));
  EXPECT_EQ(ctx.drawn_segments.size(), 1u) << "a new segment empties the full set first";
  EXPECT_FALSE(note_drawn_segment(ctx, {0, 0, 0}, {9, 0, 0}));
  for (int i = 0; i < 100; ++i) note_drawn_segment(ctx, {1, 0, 0}, {float(i), 1, 0});
  EXPECT_LE(ctx.drawn_segments.size(), 4u);
}

TEST(ContextHelpers, ClearAndDrawnSegments) {
  GfxContext ctx = sized_context(3, 2);
  ctx.clear_depth_pending = false;
  EXPECT_TRUE(note_drawn_segment(ctx, {0, 0, 0}, {1, 2, 3}));
  EXPECT_FALSE(note_drawn_segment(ctx, {1, 2, 3}, {0, 0, 0}));      // either direction
  // End points are matched on a grid of 1/64: 1.001 * 64 = 64.06 falls on the same step as 1,
  // while 1.1 * 64 = 70.4 does not.
  EXPECT_FALSE(note_drawn_segment(ctx, {1.001f, 2, 3}, {0, 0, 0}));  // within 1/64
  EXPECT_TRUE(note_drawn_segment(ctx, {1.1f, 2, 3}, {0, 0, 0}));
  canvas_clear(ctx, 0xABCDEF);
  EXPECT_EQ(ctx.canvas.pixels, std::vector<uint32_t>(6, 0xABCDEF));
  // Clearing the canvas also requests a depth clear and forgets the drawn segments; otherwise the
  // new frame would be tested against old depths and would skip lines it still has to draw.
  EXPECT_TRUE(ctx.clear_depth_pending);
  EXPECT_TRUE(ctx.drawn_segments.empty());
  ctx.colour = 0x123456;
  depth_line_current(ctx, 0, 0, 2, 1, 4);
  depth_triangle_current(ctx, 0, 0, 2, 0, 0, 1, 6);
  ASSERT_EQ(ctx.draw_list.commands.size(), 2u);
  EXPECT_EQ(ctx.draw_list.commands[0].colour, 0x123456u);
  EXPECT_EQ(ctx.draw_list.commands[1].sort_depth, 6.0f);
  // The single depth passed in is given to all the vertices, so the mean used for sorting equals
  // it.
  EXPECT_EQ(ctx.draw_list.commands[1].z[2], 6.0f);
}

namespace {
// Records which phases a flush charged, in order.
class PhaseLog final : public ShowPhases {
 public:
  explicit PhaseLog(bool on) : on_(on) {}
  // When this is false the flush must make none of the calls below, which the untimed case checks
  // through an empty log.
  bool timing() const override { return on_; }
  void frame_start() override { calls += "frame "; }
  // The durations are dropped and only the order of calls is kept, so the tests do not depend on
  // machine speed.
  void add_sort(uint64_t) override { calls += "sort "; }
  void add_flush(uint64_t) override { calls += "flush "; }
  void add_toon(uint64_t) override { calls += "toon "; }
  void add_blit(uint64_t) override { calls += "blit "; }
  std::string calls;

 private:
  bool on_;
};
}  // namespace

TEST(FlushPhases, SortThenFlushOncePerNonEmptyFlush) {
  struct Case {
    const char* name;
    bool timing;
    int commands;
    const char* expected;
  };
  const Case cases[] = {
      {"timed flush", true, 3, "sort flush "},
      {"empty list is no flush", true, 0, ""},
      {"timing off reads no clock", false, 3, ""},
  };
  for (const Case& c : cases) {
    GfxContext ctx = sized_context(8, 8);
    PhaseLog log(c.timing);
    ctx.phases = &log;
    for (int i = 0; i < c.commands; ++i) depth_triangle_current(ctx, 0, 0, 8, 0, 0, 8, 1.0f + i);
    flush_sequence(ctx);
    EXPECT_EQ(log.calls, c.expected) << c.name;
    // Cleared so that the next check sees only what post_now adds.
    log.calls.clear();
    post_now(ctx);  // nothing queued since: charges nothing
    EXPECT_EQ(log.calls, "") << c.name;
  }
}

TEST(FlushPhases, BandedFlushChargesFromTheCallingThreadOnly) {
  const size_t w = 40, h = 301;
  DrawList list;
  for (int i = 0; i < 12; ++i) {
    const float f = static_cast<float>(i);
    queue_depth_triangle(list, 0x010203u * (i + 1), -5 + f, -3, 10 - f, 45 - f, 150 + 7 * f, 5, 3 * f, 310, 1 + f);
  }
  std::vector<uint32_t> px(w * h, 0);
  CountingPool two(2);
  PhaseLog log(true);
  flush_draw_list(list.commands, px, nullptr, true, w, h, false, two, &log);
  EXPECT_EQ(two.runs, (std::vector<size_t>{2}));
  // Two bands were drawn, yet sort and flush appear once each: the time is charged around the
  // whole flush and not inside the band tasks, so a ShowPhases needs no locking for them.
  EXPECT_EQ(log.calls, "sort flush ");
}
