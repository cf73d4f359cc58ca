// The pixel-canvas family through the dispatcher: exact pixels of the
// rectangles, lines, discs, rounded rectangles, hatching, plots, piano roll
// and snapshots, the clip, the colour theme, and text in a loaded font.
#include <gtest/gtest.h>

#include <chrono>

#include "builtins/gfx/graphics_state.h"
#include "builtins/gfx/px_family.h"
#include "runtime/test_support.h"

using namespace tovu::runtime;
using namespace tovu::runtime::testing;

namespace {

// Runs the pixel-canvas built-ins by name on a fresh interpreter with a black 32 x 24 canvas and
// checks single pixels and the number of lit ones. Every drawing call writes to the same canvas,
// so counts add up within a test until canvas() is called again to start from black. The clip and
// theme also stay in the graphics state until they are replaced or switched off, and a test that
// sets them has to undo them before unrelated checks.
class PxBuiltins : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("TOVU_HEADLESS", "1", 1);
        in = interp_new();
        canvas(32, 24);
    }
    void TearDown() override {
        in.reset();
        ::unsetenv("TOVU_HEADLESS");
    }
    tovu::gfx::GfxContext& ctx() { return graphics(*in).ctx; }
    void canvas(size_t w, size_t h, uint32_t fill = 0) {
        ctx().canvas.width = w;
        ctx().canvas.height = h;
        ctx().canvas.pixels.assign(w * h, fill);
    }
    uint32_t px(size_t x, size_t y) { return ctx().canvas.pixels[y * ctx().canvas.width + x]; }
    // Counts every pixel whose word is not 0, so a black shape drawn on the black canvas goes
    // unseen.
    size_t lit() {
        size_t n = 0;
        for (uint32_t p : ctx().canvas.pixels) n += p != 0;
        return n;
    }
    std::string c(std::string_view name, std::vector<Value> args = {}) { return call(*in, name, std::move(args)); }
    std::unique_ptr<Interpreter> in;
};

}  // namespace

TEST_F(PxBuiltins, RectanglesAndWeights) {
    // The position 10.5 rounds up to 11, and a width and height of 0 are raised to 1, which leaves
    // a single pixel.
    EXPECT_EQ(c("px_rect", {N(10.5), N(0), N(0), N(0), N(0xFF0000)}), "()");
    EXPECT_EQ(px(11, 0), 0xFF0000u);
    EXPECT_EQ(lit(), 1u);
    EXPECT_EQ(c("px_rect", {N(0), N(2), N(4), N(4), N(0x00FF00), N(0.9995)}), "()");
    EXPECT_EQ(px(3, 5), 0x00FF00u);
    // Green keeps (255 * 128) >> 8 = 127 of its old value and blue gains the same, hence 0x007F7F.
    EXPECT_EQ(c("px_rect", {N(0), N(2), N(4), N(4), N(0x0000FF), N(0.5)}), "()");
    EXPECT_EQ(px(3, 5), 0x007F7Fu);  // weight 128: (255 * 128) >> 8 per channel
    EXPECT_EQ(c("px_hline", {N(0), N(10), N(5), N(0xFFFFFF)}), "()");
    EXPECT_EQ(px(4, 10), 0xFFFFFFu);
    EXPECT_EQ(px(5, 10), 0u);
    EXPECT_EQ(c("px_vline", {N(20), N(10), N(3), S("16777215")}), "()");
    EXPECT_EQ(px(20, 12), 0xFFFFFFu);
    EXPECT_EQ(px(20, 13), 0u);
    canvas(8, 8);
    // The frame spans x 1..5 and y 1..4: two rows of 5 and two sides of 2 more pixels make 14.
    EXPECT_EQ(c("px_outline", {N(1), N(1), N(5), N(4), N(0x1FF0000)}), "()");
    EXPECT_EQ(px(1, 1), 0xFF0000u);  // bits above 23 ignored
    EXPECT_EQ(px(5, 4), 0xFF0000u);
    EXPECT_EQ(px(3, 2), 0u);
    EXPECT_EQ(lit(), 14u);
    EXPECT_EQ(c("px_rect", {N(0), N(0), N(1), N(1), N(-5)}), "()");
    EXPECT_EQ(px(0, 0), 0u);  // negative colour: black
    EXPECT_EQ(c("px_rect", {B(true), S("nope"), N(1), N(1), N(0xABCDEF)}), "()");
    EXPECT_EQ(px(1, 0), 0xABCDEFu);  // true is 1, an unreadable text 0
}

TEST_F(PxBuiltins, ClipAndTheme) {
    // The clip runs from -5 up to but not including 5, so 5 x 5 = 25 pixels remain on the canvas.
    EXPECT_EQ(c("px_clip", {N(-5), N(-5), N(10), N(10)}), "()");
    EXPECT_EQ(c("px_rect", {N(0), N(0), N(32), N(24), N(0xFFFFFF)}), "()");
    EXPECT_EQ(lit(), 25u);
    EXPECT_EQ(c("px_clip", {N(10), N(10), N(2), N(2)}), "()");  // replaces, not intersects
    EXPECT_EQ(c("px_rect", {N(0), N(0), N(32), N(24), N(0xFF0000)}), "()");
    EXPECT_EQ(px(10, 10), 0xFF0000u);
    // The 25 white pixels stay and the new 2 x 2 clip lets through 4 more.
    EXPECT_EQ(lit(), 29u);
    // A clip wholly off the canvas blocks all drawing; it does not fall back to the full canvas.
    EXPECT_EQ(c("px_clip", {N(100), N(100), N(5), N(5)}), "()");
    EXPECT_EQ(c("px_disc", {N(5), N(5), N(30), N(0x00FF00)}), "()");
    EXPECT_EQ(lit(), 29u);
    EXPECT_EQ(c("px_unclip"), "()");
    // The theme swaps exact colours only: 0x2D2D2D becomes 0x101010, while 0x2D2D2E, one step
    // away, passes unchanged. px_color goes through the same swap, and px_theme without an
    // argument turns it off.
    EXPECT_EQ(c("px_theme", {N(1)}), "()");
    EXPECT_EQ(c("px_rect", {N(30), N(0), N(1), N(1), N(0x2D2D2D)}), "()");
    EXPECT_EQ(px(30, 0), 0x101010u);
    EXPECT_EQ(c("px_rect", {N(30), N(1), N(1), N(1), N(0x2D2D2E)}), "()");
    EXPECT_EQ(px(30, 1), 0x2D2D2Eu);
    EXPECT_EQ(c("px_color", {N(0xCDD0D8)}), "()");
    EXPECT_EQ(ctx().colour, 0xF5F5F5u);
    EXPECT_EQ(c("px_theme"), "()");
    EXPECT_EQ(c("px_color", {N(0xCDD0D8)}), "()");
    EXPECT_EQ(ctx().colour, 0xCDD0D8u);
    // Set by hand so that the reset done by px_flat can be seen.
    ctx().post.bloom_strength = 3;
    EXPECT_EQ(c("px_flat"), "()");
    EXPECT_EQ(ctx().post.bloom_strength, 0.0f);
    EXPECT_TRUE(ctx().post.bands.empty());
    EXPECT_EQ(c("px_nothing").substr(0, 6), "error:");  // not a member: unknown function
}

TEST_F(PxBuiltins, AntiAliasedShapes) {
    // Both end points are included, and a level line on a whole row gives the row below no
    // coverage.
    EXPECT_EQ(c("px_line", {N(2), N(3), N(20), N(3), N(0xFFFFFF)}), "()");
    EXPECT_EQ(px(2, 3), 0xFFFFFFu);
    EXPECT_EQ(px(20, 3), 0xFFFFFFu);
    EXPECT_EQ(px(21, 3), 0u);
    EXPECT_EQ(px(10, 4), 0u);
    canvas(32, 24);
    // An end point that is not a number must draw nothing and must not reach the pixel indexing.
    EXPECT_EQ(c("px_line", {N(2), N(3), N(NAN), N(3), N(0xFFFFFF)}), "()");
    EXPECT_EQ(lit(), 0u);
    EXPECT_EQ(c("px_line", {N(5), N(5), N(5), N(5), N(0xFFFFFF)}), "()");
    EXPECT_EQ(lit(), 1u);  // coverage 1 and 0 of the single step
    canvas(32, 24);
    EXPECT_EQ(c("px_disc", {N(10.5), N(10.5), N(0), N(0xFFFFFF)}), "()");
    EXPECT_EQ(px(10, 10), 0x7F7F7Fu);  // coverage 0.5: weight 128
    EXPECT_EQ(lit(), 1u);
    canvas(32, 24);
    EXPECT_EQ(c("px_ring", {N(16), N(12), N(6), N(0xFFFFFF)}), "()");
    EXPECT_EQ(px(16, 12), 0u);
    EXPECT_NE(px(21, 12), 0u);
    canvas(32, 24);
    // The corner radius 30 is cut to half the shorter side, 5, so the ends become half circles and
    // the corner (2, 2) stays empty.
    EXPECT_EQ(c("px_rrect", {N(2), N(2), N(20), N(10), N(30), N(0xFFFFFF)}), "()");  // a capsule
    EXPECT_EQ(px(12, 7), 0xFFFFFFu);
    EXPECT_EQ(px(2, 2), 0u);
    canvas(32, 24);
    EXPECT_EQ(c("px_rrect_outline", {N(2), N(2), N(20), N(10), N(3), N(0xFFFFFF)}), "()");
    // The shape is white, so the blue byte alone gives the strength of a pixel; the peak is (255 *
    // 128) >> 8 = 127.
    uint32_t strongest = 0;
    for (uint32_t p : ctx().canvas.pixels) strongest = std::max(strongest, p & 0xFF);
    EXPECT_EQ(strongest, 127u);  // weight 128 at most
    EXPECT_EQ(px(12, 7), 0u);
    canvas(32, 24);
    // Two calls that must draw nothing: one with a width below one pixel, one with 0 as its last
    // argument. The third call leaves that argument out and does draw.
    EXPECT_EQ(c("px_hatch", {N(0), N(0), N(0.5), N(10), N(0xFFFFFF), N(0), N(4)}), "()");
    EXPECT_EQ(c("px_hatch", {N(0), N(0), N(10), N(10), N(0xFFFFFF), N(0), N(4), N(0)}), "()");
    EXPECT_EQ(lit(), 0u);
    EXPECT_EQ(c("px_hatch", {N(0), N(0), N(10), N(10), N(0xFFFFFF), N(0), N(4)}), "()");
    EXPECT_EQ(px(3, 2), px(7, 2));  // angle 0: horizontal lines
    EXPECT_NE(lit(), 0u);
}

TEST_F(PxBuiltins, PlotsAndPianoRoll) {
    EXPECT_EQ(c("px_dots", {L({N(5), N(15)}), L({N(5), N(5)}), L({N(0.05), N(1)}), L({N(0), N(1)}), N(1),
                            N(0x111111), N(0x222222), N(0x333333)}),
              "()");
    EXPECT_EQ(px(5, 5), 0u);  // value exactly 0.05: not drawn
    EXPECT_EQ(px(13, 3), 0x333333u);  // selected and hot: 5 x 5
    // Only the second dot counts: its square covers x 13..17 and y 3..7 round (15, 5).
    EXPECT_EQ(lit(), 25u);
    canvas(32, 24);
    // Edge 0 names node 3.9 -> 3, beyond ys: skipped; edge 1 joins 0 and 1.
    EXPECT_EQ(c("px_lines", {L({N(3.9), N(0)}), L({N(0), N(1)}), L({N(1), N(20), N(3), N(4)}),
                             L({N(2), N(2)}), L({N(1), N(1), N(1), N(1)}), N(0xFFFFFF), N(1)}),
              "()");
    // Edge 1 runs along row 2 from x = 1 to x = 20, so (10, 2) lies on it at full strength.
    EXPECT_EQ(px(10, 2), 0xFFFFFFu);
    EXPECT_EQ(px(1, 20), 0u);
    canvas(32, 24);
    // Bars stand on row 12 and grow upwards: height 2 fills rows 10 and 11, height 3 also reaches
    // row 9.
    EXPECT_EQ(c("px_bars", {N(0), N(12), N(0.3), N(1), L({N(2), N(0), S("x"), N(3)}), N(0xFFFFFF)}), "()");
    EXPECT_EQ(px(0, 10), 0xFFFFFFu);
    EXPECT_EQ(px(0, 9), 0u);
    EXPECT_EQ(px(1, 9), 0xFFFFFFu);  // the fourth bar at round(0.9) = 1
    canvas(64, 24);
    // Loop length 4 over 12 visible beats: three repetitions of one note.
    EXPECT_EQ(c("px_notes", {L({N(0), N(1), N(60), N(1), N(0), N(0), N(0), N(5), N(1), N(60), N(0), N(0), N(0), N(0)}),
                             N(10), N(0), N(0), N(64), N(23), N(4), N(48), N(24), N(4), N(0), N(48), N(0xFFFFFF),
                             N(0xFFFFFF)}),
              "()");
    // The note is blended at weight 230 of 256, which turns 255 into 229.
    const uint32_t w230 = (255 * 230) >> 8;
    EXPECT_EQ(px(0, 10) & 0xFF, w230);
    // Twelve beats over 48 pixels are 4 pixels a beat, so the loop of 4 beats repeats every 16
    // pixels, at 0, 16 and 32. At 48 the visible range has ended, and column 20, beat 5, where the
    // second record would start, stays empty.
    EXPECT_EQ(px(16, 10) & 0xFF, w230);
    EXPECT_EQ(px(32, 10) & 0xFF, w230);
    EXPECT_EQ(px(48, 10), 0u);
    EXPECT_EQ(px(20, 10), 0u);
    size_t rows = 0;
    for (size_t y = 0; y < 24; ++y) rows += px(0, y) != 0;
    EXPECT_EQ(rows, 2u);
    const auto start = std::chrono::steady_clock::now();
    // A loop length of 1e-9 would mean an endless number of repetitions if each were visited, so
    // the time limit checks that the repeating is bounded.
    EXPECT_EQ(c("px_notes", {L({N(0), N(1), N(60), N(1), N(0), N(0), N(0)}), N(1), N(0), N(0), N(64), N(23), N(1e-9),
                             N(48), N(24), N(1), N(0), N(1e30), N(1), N(1)}),
              "()");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(PxBuiltins, Snapshots) {
    canvas(4, 4);
    EXPECT_EQ(c("px_snap_save"), "()");
    EXPECT_EQ(c("px_rect", {N(0), N(0), N(4), N(4), N(0xFFFFFF)}), "()");
    EXPECT_EQ(c("px_snap_load"), "1");
    EXPECT_EQ(lit(), 0u);
    // The snapshot was taken at 4 x 4; on a canvas of another size px_snap_load answers 0.
    canvas(5, 4);
    EXPECT_EQ(c("px_snap_load"), "0");
}
