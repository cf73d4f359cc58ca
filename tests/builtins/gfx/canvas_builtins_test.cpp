// Canvas drawing, colour, texture, image and SVG built-ins on a headless
// canvas: argument conventions, worked values and the canvas pixels.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>

#include "builtins/gfx/graphics_state.h"
#include "builtins/core/std_output.h"
#include "gfx/image_jobs.h"
#include "gfx/noise.h"
#include "runtime/test_support.h"

using namespace tovu::runtime;
using namespace tovu::runtime::testing;

namespace {

// Calls the canvas, colour, texture, image and SVG built-ins by name on a fresh interpreter for
// each test, then checks two things: the text each call returns and the state it leaves in the
// shared graphics context. Drawing tests first size the canvas by writing it directly, and colour,
// opacity, flags and clip then carry over from one call to the next, so the order of calls inside
// a test matters. Image handles count up from 0 in each new interpreter, which lets the tests name
// them as plain numbers. Saved files go to a temporary folder that is removed after each test.
class CanvasBuiltins : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("TOVU_HEADLESS", "1", 1);
        in = interp_new();
        // The process id keeps test processes that run side by side out of each other's folder.
        dir = std::filesystem::temp_directory_path() / ("tovu_canvas_bi_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        in.reset();
        std::filesystem::remove_all(dir);
        ::unsetenv("TOVU_HEADLESS");
    }
    tovu::gfx::GfxContext& ctx() { return graphics(*in).ctx; }
    // Sets the size and the pixel vector together, because px() computes its index from the width.
    // Only the canvas changes: colour, opacity and flags set by earlier calls stay in force.
    void canvas(size_t w, size_t h, uint32_t fill = 0) {
        ctx().canvas.width = w;
        ctx().canvas.height = h;
        ctx().canvas.pixels.assign(w * h, fill);
    }
    // There is no range check, and x beyond the width reads the next row: on a 5 x 5 canvas px(5,
    // 0) is index 5, the pixel (0, 1).
    uint32_t px(size_t x, size_t y) { return ctx().canvas.pixels[y * ctx().canvas.width + x]; }
    // Compares whole 32-bit words, so a pixel that is black in its low 24 bits but has a bit set
    // in the top byte is not counted as 0.
    size_t count(uint32_t v) { return std::count(ctx().canvas.pixels.begin(), ctx().canvas.pixels.end(), v); }
    // Results come back as text: "()" for a call with no value, digits for a number, and a text
    // starting with "error:" for a failed call.
    std::string c(std::string_view name, std::vector<Value> args = {}) { return call(*in, name, std::move(args)); }
    std::unique_ptr<Interpreter> in;
    std::filesystem::path dir;
};

// Binary mode keeps every byte as written, so the SVG text can be compared exactly. A file that
// cannot be opened gives an empty string.
std::string read_all(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

}  // namespace

TEST_F(CanvasBuiltins, ColourState) {
    // Missing channels count as 255, so 10 alone gives 0x0AFFFF. Channels are not limited to a
    // byte: 300 is 0x12C, and shifted left by 16 it gives 0x012C0000. The text "16" is read as the
    // number 16, or 0x10.
    struct Case {
        std::vector<Value> args;
        uint32_t colour;
    } cases[] = {{{}, 0xFFFFFF}, {{N(300), N(0), N(0)}, 0x012C0000}, {{N(10)}, 0x0AFFFF}, {{S("16"), N(1), N(2)}, 0x100102}};
    for (auto& cs : cases) {
        EXPECT_EQ(c("color", cs.args), "()");
        EXPECT_EQ(ctx().colour, cs.colour);
    }
    EXPECT_EQ(c("设色", {N(1), N(2), N(3)}), "()");  // another name of the same built-in
    EXPECT_EQ(ctx().colour, 0x010203u);
    EXPECT_EQ(c("color", {S("red")}).substr(0, 6), "error:");
    EXPECT_EQ(c("mix_color"), "()");
    EXPECT_EQ(ctx().colour, 0x636363u);
    // The weight is limited to 0..1: -1 gives the first colour unchanged and 9 the second.
    EXPECT_EQ(c("mix_color", {N(0), N(0), N(0), N(255), N(255), N(255), N(-1)}), "()");
    EXPECT_EQ(ctx().colour, 0u);
    EXPECT_EQ(c("mix_color", {N(0), N(0), N(0), N(255), N(255), N(255), N(9)}), "()");
    EXPECT_EQ(ctx().colour, 0xFFFFFFu);
    // Halfway from black to (200, 100, 50) is (100, 50, 25), or 0x64, 0x32, 0x19.
    EXPECT_EQ(c("lerp_color", {N(0), N(0), N(0), N(200), N(100), N(50), N(0.5)}), "()");
    EXPECT_EQ(ctx().colour, 0x643219u);
    EXPECT_EQ(c("set_color_hsl", {N(120), N(100), N(50)}), "()");
    EXPECT_EQ(ctx().colour, 0x00FF00u);
}

TEST_F(CanvasBuiltins, ColourComputations) {
    // The default equals hue 0, saturation 70, lightness 50: the channels are 0.85 and 0.15 of
    // 255, rounded to 217 (d9) and 38 (26).
    EXPECT_EQ(c("hsl_color"), "#d92626");
    EXPECT_EQ(c("hsl_color", {N(120), N(100), N(50)}), "#00ff00");
    // A negative hue is not wrapped round to 330. Taken in the first sector, green comes to 0.15 -
    // 0.35 = -0.2 and ends as 00, while red stays 0.85 and blue 0.15.
    EXPECT_EQ(c("hsl_color", {N(-30), N(70), N(50)}), "#d90026");
    // Rounding is to nearest: 0.5, 0.375 and 0.25 of 255 are 127.5, 95.6 and 63.75.
    EXPECT_EQ(c("hsv_to_rgb", {N(30), N(0.5), N(0.5)}), "[128, 96, 64]");
    // Hue 400 is not reduced to 40 but lands in the last sector, where blue is the varying
    // channel: 400 / 60 = 6.667, which leaves 0.667 after removing multiples of 2, and 1 - |0.667
    // - 1| = 0.667 of 255 is 170.
    EXPECT_EQ(c("hsv_to_rgb", {N(400), N(1), N(1)}), "[255, 0, 170]");
    // Unlike hsl_color, the result is not limited to 0..255: the varying channel is 1 - |-0.5 - 1|
    // = -0.5, so -127.5 rounds to -128.
    EXPECT_EQ(c("hsv_to_rgb", {N(-30), N(1), N(1)}), "[255, -128, 0]");
}

TEST_F(CanvasBuiltins, Flags) {
    EXPECT_EQ(c("get_antialias"), "false");
    c("set_antialias");
    EXPECT_EQ(c("get_antialias"), "true");
    // A fraction below 1 counts as off, here and for 0.9 in set_color_space. With no argument the
    // defaults differ: set_antialias switches on, set_color_space switches off.
    c("set_antialias", {N(0.5)});
    EXPECT_EQ(c("get_antialias"), "false");
    c("set_color_space", {N(0.9)});
    EXPECT_FALSE(ctx().linear_light);
    c("set_color_space", {N(2)});
    EXPECT_TRUE(ctx().linear_light);
    c("set_color_space");
    EXPECT_FALSE(ctx().linear_light);
    c("set_gradient_space", {N(0)});
    EXPECT_FALSE(ctx().perceptual_gradients);
    c("set_gradient_space");
    EXPECT_TRUE(ctx().perceptual_gradients);
    c("set_alpha", {N(3)});
    EXPECT_EQ(ctx().user_opacity, 1.0f);
    // The blend mode is limited to 0..255 at both ends, so 300 becomes 255 and -2 becomes 0.
    c("set_blend", {N(300)});
    EXPECT_EQ(ctx().user_blend, 255);
    c("set_blend", {N(-2)});
    EXPECT_EQ(ctx().user_blend, 0);
    c("frame_blur", {N(2)});
    EXPECT_FLOAT_EQ(ctx().frame_blur, 0.95f);
    ctx().frame_blur_pixels.assign(10, 1);
    c("frame_blur", {N(0)});
    EXPECT_TRUE(ctx().frame_blur_pixels.empty());
}

TEST_F(CanvasBuiltins, FillPixelAndShapes) {
    canvas(5, 5, 0x123456);
    c("color", {N(9), N(9), N(9)});
    // Without arguments fill paints black, not the current colour, and leaves that colour at
    // 0x090909 for the shapes that follow.
    EXPECT_EQ(c("fill"), "()");
    EXPECT_EQ(count(0), 25u);
    EXPECT_EQ(ctx().colour, 0x090909u);
    EXPECT_TRUE(ctx().clear_depth_pending);
    c("pixel", {N(4), N(4)});
    // Points outside the canvas must be dropped, not wrapped: (5, 0) as a raw index would hit (0,
    // 1). The count of one below shows that neither stray call painted.
    c("pixel", {N(5), N(0)});
    c("pixel", {N(-1), N(0)});
    EXPECT_EQ(px(4, 4), 0x090909u);
    EXPECT_EQ(count(0x090909), 1u);
    c("fill");
    c("draw_disc", {N(2), N(2), N(1)});
    EXPECT_EQ(count(0x090909), 5u);  // a plus of five pixels
    c("fill");
    c("draw_disc", {N(2), N(2), N(0)});
    EXPECT_EQ(count(0x090909), 0u);
    c("draw_circle", {N(2), N(2), N(2)});
    EXPECT_EQ(px(2, 0), 0x090909u);
    EXPECT_EQ(px(2, 2), 0u);
    c("fill");
    // The slanted side is x + y = 5, so (0, 0) is inside and (4, 4) lies beyond it.
    c("triangle", {N(0), N(0), N(5), N(0), N(0), N(5)});
    EXPECT_EQ(px(0, 0), 0x090909u);
    EXPECT_EQ(px(4, 4), 0u);
    c("fill");
    c("line", {N(0), N(2), N(4), N(2)});
    // The mask drops the top byte, which drawing may set as a marker, and leaves only the colour
    // to compare.
    EXPECT_EQ(px(1, 2) & 0xFFFFFF, 0x090909u);
    c("fill");
    c("arc", {N(2), N(2), N(0)});
    EXPECT_EQ(count(0), 25u);
}

// A given piece count is used as it stands: 65,537 pieces of one full turn
// each end where they start (a dot), where 65,536 pieces would walk round the
// circle once more.
TEST_F(CanvasBuiltins, ArcUsesTheGivenPieceCount) {
    canvas(40, 40);
    c("color", {N(9), N(9), N(9)});
    ctx().anti_alias = false;
    const double turns = 65537;
    c("arc", {N(20), N(20), N(10), N(0), N(turns * 2 * std::numbers::pi), N(turns)});
    // A circle of radius 10 is about 63 pixels round, so fewer than 10 lit pixels can only be the
    // dot and not a walk round the circle.
    const size_t lit = ctx().canvas.pixels.size() - count(0);
    EXPECT_GT(lit, 0u);
    EXPECT_LT(lit, 10u);
}

TEST_F(CanvasBuiltins, PolygonAndClip) {
    canvas(10, 10);
    c("color", {N(255), N(255), N(255)});
    // Numbers are taken in pairs and the odd fifth one is dropped. Two points enclose no area, so
    // all 100 pixels stay black.
    EXPECT_EQ(c("draw_poly", {L({N(1), N(1), N(8), N(1), N(8)})}), "()");  // five numbers: two points
    EXPECT_EQ(count(0), 100u);
    EXPECT_EQ(c("draw_poly", {N(3)}), "()");
    EXPECT_EQ(c("draw_poly", {L({N(1), N(1), N(8), S("x"), N(8), N(8), N(1), N(8)})}), "()");  // a stray item is 0
    EXPECT_LT(count(0), 100u);
    c("fill");
    // The clip is written straight into the graphics state, which shows that draw_poly obeys the
    // clip of the pixel-canvas family too: column 3 is painted and column 6 is not.
    graphics(*in).px_clip = tovu::gfx::ClipRect{0, 0, 5, 10};
    c("draw_poly", {L({N(2), N(2), N(8), N(2), N(8), N(6), N(2), N(6)})});
    EXPECT_EQ(px(3, 3) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(px(6, 3), 0u);
}

TEST_F(CanvasBuiltins, Gradients) {
    canvas(2, 4);
    // Plain channel interpolation makes the values computable by hand. Four rows are sampled at
    // their centres, so the first is 255 * (1 - 0.125) = 223.1 and the last 255 * 0.125 = 31.9,
    // both cut to whole numbers.
    c("set_gradient_space", {N(0)});
    EXPECT_EQ(c("grad_rect", {N(0), N(0), N(2), N(4)}), "()");
    EXPECT_EQ(px(0, 0), 0xDFDFDFu);  // 223
    EXPECT_EQ(px(1, 3), 0x1F1F1Fu);  // 31
    // At opacity 0 fill still clears the old gradient to black, while grad_rect leaves nothing
    // visible. Opacity must go back to 1 before the triangle below can show.
    c("set_alpha", {N(0)});
    c("fill");
    c("grad_rect", {N(0), N(0), N(2), N(4)});
    EXPECT_EQ(count(0), 8u);
    c("set_alpha", {N(1)});
    // Fifteen numbers are three corners of x, y, red, green, blue: (0, 0), (2, 0) and (0, 4), all
    // in the same grey.
    c("grad_triangle", {N(0), N(0), N(9), N(9), N(9), N(2), N(0), N(9), N(9), N(9), N(0), N(4), N(9), N(9), N(9)});
    EXPECT_EQ(px(0, 0), 0x090909u);
}

TEST_F(CanvasBuiltins, NoiseValues) {
    EXPECT_EQ(c("vnoise"), "0");
    // At whole coordinates no blending takes place and the noise equals the hash of the lattice
    // point. The expected number goes through value_to_string so that both sides are formatted
    // alike.
    EXPECT_EQ(c("vnoise", {N(1), N(0), N(0)}),
              value_to_string(Value::number(static_cast<double>(tovu::gfx::lattice_hash(1)))));
    EXPECT_EQ(c("fbm", {N(0), N(0), N(1), N(0)}), "0");
    EXPECT_EQ(c("fbm", {N(3), N(4), N(0)}), "0");
    EXPECT_EQ(c("perlin", {N(2), N(3), N(4)}), "0");
    // Only the absence of an error is checked: coordinates this large must still give a number,
    // whatever it is.
    EXPECT_EQ(c("noise2", {N(1e30), N(-1e30), N(7)}).substr(0, 1) != "e", true);
}

TEST_F(CanvasBuiltins, Textures) {
    canvas(4, 4);
    // With cells of 2 pixels, x = 3 is in cell 1: (3, 0) has cell sum 1 and is black, (3, 3) has
    // sum 2 and is white again.
    EXPECT_EQ(c("tex_checkerboard", {N(0), N(0), N(4), N(4), N(2)}), "()");
    EXPECT_EQ(px(0, 0), 0xFFFFFFu);
    EXPECT_EQ(px(3, 0), 0u);
    EXPECT_EQ(px(3, 3), 0xFFFFFFu);
    c("fill", {N(1), N(1), N(1)});
    c("tex_noise", {N(-5), N(0), N(0), N(1)});  // x taken as 0, w raised to 1
    EXPECT_EQ(count(0x010101), 15u);
    EXPECT_NE(px(0, 0), 0x010101u);
    c("fill", {N(1), N(1), N(1)});
    c("tex_freq_map");  // no band levels yet: nothing painted
    EXPECT_EQ(count(0x010101), 16u);
    EXPECT_EQ(c("tex_voronoi", {S("x")}).substr(0, 6), "error:");
    const auto start = std::chrono::steady_clock::now();
    // Sizes of 1e30 and values of 4e9 cannot be stepped through one by one in five seconds, so the
    // work has to be bounded by the 4 x 4 canvas and by internal limits.
    c("tex_mandelbrot", {N(0), N(0), N(1e30), N(1e30), N(1e9), N(-0.5), N(0), N(4e9)});
    c("tex_voronoi", {N(0), N(0), N(1e30), N(1e30), N(4e9)});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(CanvasBuiltins, ImageTable) {
    EXPECT_EQ(c("image_new"), "0");
    // Sizes below 1 are raised to 1, so the call still yields an image and takes the next handle.
    EXPECT_EQ(c("image_new", {N(0), N(-5)}), "1");
    EXPECT_EQ(c("image_width", {N(1)}), "1");
    EXPECT_EQ(c("image_width", {N(99)}), "0");
    // A missing handle does not mean image 0: the answer is 0 although image 0 exists.
    EXPECT_EQ(c("image_width"), "0");
    EXPECT_EQ(c("image_save", {N(99), S((dir / "x.png").string())}), "-1");
    EXPECT_EQ(c("image_pixel_g", {N(0), N(1), N(0)}), "0");
    EXPECT_EQ(c("image_pixel_a", {N(0), N(0), N(0)}), "0");
    // Channels are limited to 0..255 and cut to whole numbers: 300 becomes 255, -4 becomes 0,
    // 127.9 becomes 127. Alpha left out is 255, and the reads below leave out x and y, which then
    // count as 0.
    c("image_set_pixel", {N(0), N(0), N(0), N(300), N(-4), N(127.9)});
    EXPECT_EQ(c("image_pixel_r", {N(0)}), "255");
    EXPECT_EQ(c("image_pixel_g", {N(0)}), "0");
    EXPECT_EQ(c("image_pixel_b", {N(0)}), "127");
    EXPECT_EQ(c("image_pixel_a", {N(0)}), "255");
    // Hostile sizes fail at once with -1.
    const auto start = std::chrono::steady_clock::now();
    // The pixel count is just under 2 to the power 64, so at four bytes a pixel the size in bytes
    // would wrap round; it has to be refused before any allocation.
    EXPECT_EQ(c("image_new", {N(4294967295.0), N(4294967295.0)}), "-1");
    EXPECT_EQ(c("image_new", {N(1e300), N(1e300)}), "-1");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    c("image_free", {N(0)});
    EXPECT_EQ(c("image_width", {N(0)}), "0");
    EXPECT_EQ(c("image_tint", {N(0), N(0xFF0000)}), "-1");
    EXPECT_EQ(c("image_resized", {N(0), N(4), N(4)}), "-1");
}

TEST_F(CanvasBuiltins, ImagesSavedAndReadBack) {
    c("image_new", {N(3), N(2)});
    // The last corner of the 3 x 2 image with alpha 128 shows swapped axes or colours scaled by
    // alpha: green has to come back as 20, not about 10.
    c("image_set_pixel", {N(0), N(2), N(1), N(10), N(20), N(30), N(128)});
    // The folder "sub" does not exist yet and image_save creates it, whereas svg_end fails when
    // its folder is missing.
    const std::string path = (dir / "sub" / "i.png").string();
    EXPECT_EQ(c("image_save", {N(0), S(path)}), "1");
    // This 1 is the handle of the new image; the 1 from image_save above means success.
    EXPECT_EQ(c("image_load", {S(path)}), "1");
    EXPECT_EQ(c("image_width", {N(1)}), "3");
    EXPECT_EQ(c("image_height", {N(1)}), "2");
    EXPECT_EQ(c("image_pixel_g", {N(1), N(2), N(1)}), "20");
    EXPECT_EQ(c("image_pixel_a", {N(1), N(2), N(1)}), "128");
    // Tinted copies keep alpha; replacing keeps the handle.
    EXPECT_EQ(c("image_tint", {N(1), N(0xFF0000)}), "2");
    // Tinting replaces the colour and does not multiply it: red goes from 10 to 255.
    EXPECT_EQ(c("image_pixel_r", {N(2), N(2), N(1)}), "255");
    EXPECT_EQ(c("image_pixel_a", {N(2), N(2), N(1)}), "128");
    EXPECT_EQ(c("image_replace", {N(2), S(path)}), "1");
    EXPECT_EQ(c("image_pixel_r", {N(2), N(2), N(1)}), "10");
    EXPECT_EQ(c("image_replace", {N(7), S(path)}), "-1");
    EXPECT_EQ(c("image_resized", {N(1), N(6), N(4)}), "3");
    EXPECT_EQ(c("image_width", {N(3)}), "6");
    // A missing file: a message on standard error and -1.
    std::string err;
    set_stderr_capture(&err);
    EXPECT_EQ(c("image_load", {S((dir / "missing.png").string())}), "-1");
    // The capture points at a local string, so it must be reset before that string goes out of
    // scope.
    set_stderr_capture(nullptr);
    EXPECT_EQ(err, "image_load failed (" + (dir / "missing.png").string() + "): No such file or directory\n");
}

TEST_F(CanvasBuiltins, ImageLoadReportsWhyTheFileFailed) {
    // The program's folder is tried after the path as given; a file that is
    // only in one of the two places is reported with that file's reason.
    std::filesystem::create_directories(dir / "mods");
    // The temporary stream closes at the end of the statement, so the text is on disk before any
    // load.
    std::ofstream(dir / "bad.png") << "not an image";
    std::ofstream(dir / "mods" / "worse.png") << "not an image either";
    in->base_dir = (dir / "mods").string();
    // A relative path is needed because only such a path can be tried both from the working
    // directory and from base_dir.
    const std::string here = std::filesystem::relative(dir).string();
    struct Case {
        std::string path;
        bool missing;  // reported as missing, else as undecodable
    };
    // The first file exists only as given, the second only in the program's folder, the third in
    // neither. The last path is a folder: it exists, so the reason must not be "No such file or
    // directory".
    for (const Case& k : {Case{here + "/bad.png", false}, Case{"worse.png", false}, Case{here + "/none.png", true},
                          Case{here, false}}) {
        std::string err;
        set_stderr_capture(&err);
        EXPECT_EQ(c("image_load", {S(k.path)}), "-1") << k.path;
        set_stderr_capture(nullptr);
        const bool said_missing = err.find("No such file or directory") != std::string::npos;
        EXPECT_EQ(said_missing, k.missing) << k.path << ": " << err;
        // Searching backwards from position 0 is a starts-with test. The message repeats the path
        // as the caller typed it, not the place where the file was found.
        EXPECT_EQ(err.rfind("image_load failed (" + k.path + "): ", 0), 0u) << err;
    }
}

TEST_F(CanvasBuiltins, ImageDraw) {
    canvas(4, 4);
    c("image_new", {N(1), N(1)});
    c("image_set_pixel", {N(0), N(0), N(0), N(255), N(0), N(0), N(128)});
    c("image_draw", {N(0), N(0), N(0), N(2), N(2)});
    // k = 128: floor(255 * 128 / 255) = 128 in red, the keep marker set.
    EXPECT_EQ(px(0, 0), 0x01800000u);
    EXPECT_EQ(px(2, 2), 0u);
    c("fill");
    // Ten arguments are handle, position, size, four clip numbers and opacity; with opacity 0 no
    // pixel changes.
    c("image_draw", {N(0), N(0), N(0), N(4), N(4), N(1), N(1), N(1), N(1), N(0)});  // alpha 0
    EXPECT_EQ(count(0), 16u);
    c("image_draw", {N(0), N(0), N(0), N(4), N(4), N(1), N(1), N(1), N(1)});  // nine: clipped to (1, 1)
    EXPECT_EQ(count(0), 15u);
    EXPECT_NE(px(1, 1), 0u);
    c("fill");
    c("image_draw", {N(0), N(0), N(0), N(4), N(4), N(1), N(1), N(1)});  // eight: the clip is ignored
    EXPECT_EQ(count(0), 0u);
}

TEST_F(CanvasBuiltins, SvgImageAndJobs) {
    EXPECT_EQ(c("image_svg", {S("<svg xmlns='http://www.w3.org/2000/svg' width='8' height='4'/>")}), "0");
    EXPECT_EQ(c("image_width", {N(0)}), "8");
    // A failed parse uses up no handle, which is why the fetched image further down gets handle 1.
    EXPECT_EQ(c("image_svg", {S("not svg")}), "-1");
    EXPECT_EQ(c("image_job", {N(-3)}), "-1");
    EXPECT_EQ(c("image_job"), "-1");
    const std::string job = c("image_fetch", {S("data:image/svg+xml,<svg xmlns='http://www.w3.org/2000/svg' width='3' height='5'/>")});
    // Fetching runs in the background; waiting until it is idle makes the answer of image_job
    // definite. The data URL needs no network.
    tovu::gfx::image_fetch_wait_idle();
    const std::string h = c("image_job", {S(job)});
    EXPECT_EQ(h, "1");
    // Asking again for a finished job returns the same handle and does not add a second image.
    EXPECT_EQ(c("image_job", {S(job)}), h);
    EXPECT_EQ(c("image_height", {N(1)}), "5");
    const std::string web = c("image_fetch", {S("https://example.com/a.png")});
    tovu::gfx::image_fetch_wait_idle();
    EXPECT_EQ(c("image_job", {S(web)}), "-1");
    EXPECT_EQ(c("image_fetch_cancel"), "()");
}

TEST_F(CanvasBuiltins, SvgRecording) {
    const auto path = dir / "out" / "d.svg";
    EXPECT_EQ(c("svg_rect"), "()");  // no recording: nothing
    EXPECT_EQ(c("svg_end"), "()");
    c("svg_begin", {S("first.svg")});
    c("svg_rect");
    // Recording only collects shapes and svg_end alone writes the file, so the replaced recording
    // never creates first.svg.
    c("svg_begin", {S(path.string()), N(320), N(200)});  // discards the first
    c("svg_rect", {N(1), N(2.5), N(10), N(10), S("red")});
    // Coordinates are written with one decimal, 10.26 as 10.3; the radius and fill left out become
    // 5.0 and #ffffff.
    c("svg_circle", {N(10.26), N(4)});
    c("svg_line", {N(0), N(0), N(3), N(4)});
    c("svg_polyline", {S("0,0 5,5"), S("blue"), N(2)});
    c("svg_text", {N(5), N(6), S("a<b & c")});
    // The failed write must leave the recording whole, because the second svg_end below writes the
    // same shapes once the folder exists.
    EXPECT_EQ(c("svg_end").substr(0, 15), "error: svg_end:");  // no folder "out" yet
    std::filesystem::create_directories(path.parent_path());
    EXPECT_EQ(c("svg_end"), "()");
    EXPECT_EQ(read_all(path),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"320\" height=\"200\" viewBox=\"0 0 320 200\">\n"
              "  <rect width=\"320\" height=\"200\" fill=\"#0a0a0a\"/>\n"
              "  <rect x=\"1.0\" y=\"2.5\" width=\"10.0\" height=\"10.0\" fill=\"red\"/>\n"
              "  <circle cx=\"10.3\" cy=\"4.0\" r=\"5.0\" fill=\"#ffffff\"/>\n"
              "  <line x1=\"0.0\" y1=\"0.0\" x2=\"3.0\" y2=\"4.0\" stroke=\"#ffffff\" stroke-width=\"1.0\"/>\n"
              "  <polyline points=\"0,0 5,5\" fill=\"none\" stroke=\"blue\" stroke-width=\"2.0\"/>\n"
              "  <text x=\"5.0\" y=\"6.0\" fill=\"#ffffff\" font-family=\"monospace\" font-size=\"12\">a&lt;b &amp; c</text>\n"
              "</svg>\n");
    EXPECT_FALSE(std::filesystem::exists("first.svg"));
    EXPECT_FALSE(graphics(*in).svg);
    // A failed write keeps the recording for another try.
    c("svg_begin", {S(dir.string())});
    EXPECT_EQ(c("svg_end").substr(0, 15), "error: svg_end:");
    EXPECT_TRUE(graphics(*in).svg);
    EXPECT_EQ(c("qr_svg"), "");
    EXPECT_NE(c("qr_svg", {S("tovu")}).find("#1a0f3d"), std::string::npos);
}
