/*
 * Checks rectangle fills, single-pixel coverage blending and the saved canvas snapshot on canvases
 * of a few pixels. Pixels are packed as 0xRRGGBB in row order, so the tests index them as y x
 * width + x. The drawing calls take their colour, clip and opacity from a SpanContext, which a
 * test narrows or fades before drawing.
 */
#include "gfx/pixel_canvas.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tovu::gfx;

namespace {
Canvas make(size_t w, size_t h, uint32_t fill = 0) {
  Canvas c;
  c.width = w;
  c.height = h;
  c.pixels.assign(w * h, fill);
  return c;
}
// The clip's upper bounds are exclusive, so width and height cover the canvas exactly.
SpanContext whole(const Canvas& c, uint32_t r, uint32_t g, uint32_t b) {
  SpanContext s;
  s.clip_x1 = static_cast<int32_t>(c.width);
  s.clip_y1 = static_cast<int32_t>(c.height);
  s.r = r;
  s.g = g;
  s.b = b;
  return s;
}
}  // namespace

TEST(RasterSpanFill, AlphaRules) {
  struct Case {
    uint32_t alpha;
    // Alpha counts in 256ths: 128 gives 255 x 128 / 256 = 127.5 over black, cut to 0x7F. Values
    // above 256 act as opaque.
    uint32_t want;
  } cases[] = {{256, 0xFFFFFF}, {300, 0xFFFFFF}, {128, 0x7F7F7F}, {0, 0x000000}};
  for (const auto& t : cases) {
    Canvas c = make(4, 4);
    SpanContext s = whole(c, 255, 255, 255);
    s.alpha = t.alpha;
    // The far corner is exclusive: columns and rows 1 and 2 are filled, and (3, 3) stays black.
    raster_span_fill(c, s, 1, 1, 3, 3);
    EXPECT_EQ(c.pixels[1 * 4 + 1], t.want) << t.alpha;
    EXPECT_EQ(c.pixels[0], 0u);
    EXPECT_EQ(c.pixels[3 * 4 + 3], 0u);
  }
}

TEST(RasterSpanFill, ClippedToClipAndCanvas) {
  Canvas c = make(4, 4);
  SpanContext s = whole(c, 0, 0, 9);
  s.clip_x0 = 1;
  s.clip_y1 = 2;
  raster_span_fill(c, s, -100, -100, 100, 100);
  for (size_t y = 0; y < 4; ++y)
    for (size_t x = 0; x < 4; ++x) EXPECT_EQ(c.pixels[y * 4 + x], (x >= 1 && y < 2) ? 9u : 0u);
  // A clip rectangle larger than the canvas never writes outside it.
  SpanContext big = whole(c, 1, 1, 1);
  big.clip_x1 = 1000;
  big.clip_y1 = 1000;
  raster_span_fill(c, big, 0, 0, 1000, 1000);
  EXPECT_EQ(c.pixels.size(), 16u);
}

TEST(CanvasPutPixel, CoverageBlend) {
  Canvas c = make(2, 2, 0x204060);
  SpanContext s = whole(c, 255, 255, 255);
  canvas_put_pixel(c, s, 0, 0, 1.5);
  EXPECT_EQ(c.pixels[0], 0xFFFFFFu);
  canvas_put_pixel(c, s, 1, 0, 0.0);
  EXPECT_EQ(c.pixels[1], 0x204060u);
  s.coverage_alpha = 0.5f;
  canvas_put_pixel(c, s, 0, 1, 1.0);
  // Half of white over each channel, cut: (0x20 + 255) / 2 = 143.5 gives 0x8F.
  EXPECT_EQ(c.pixels[2], (0x8F << 16) | (0x9F << 8) | 0xAF);
  canvas_put_pixel(c, s, 5, 1, 1.0);
  // Column -1 of row 1 would index the last pixel of row 0, so x needs its own bound check.
  canvas_put_pixel(c, s, -1, 1, 1.0);
}

TEST(Snapshot, SaveLoadPerThreadAndSizeChecked) {
  Canvas a = make(8, 6, 0x123456);
  snapshot_save(a);
  Canvas b = make(8, 6, 0);
  EXPECT_TRUE(snapshot_load(b));
  EXPECT_EQ(b.pixels, a.pixels);
  b.pixels.assign(48, 1);
  EXPECT_TRUE(snapshot_load(b));  // one save loads many times
  EXPECT_EQ(b.pixels[0], 0x123456u);
  // 6 x 8 also has 48 pixels, so both sides must be compared, not the pixel count.
  Canvas rotated = make(6, 8, 0);
  EXPECT_FALSE(snapshot_load(rotated));
  EXPECT_EQ(rotated.pixels[0], 0u);
  bool other_thread = true;
  // The new thread starts with its own empty slot. join() comes before the flag is read, which
  // makes the write through the reference visible here.
  std::thread([&] {
    Canvas e = make(0, 0);
    other_thread = snapshot_load(e);  // an empty slot matches only an empty canvas
    Canvas f = make(8, 6);
    other_thread = other_thread && !snapshot_load(f);
  }).join();
  EXPECT_TRUE(other_thread);
}
