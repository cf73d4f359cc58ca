// The font built-ins and the font text of the pixel-canvas family: loading
// with its failure line and base-folder retry, handles, fallback chains,
// outlines, widths, advances, filled text and fitted text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "builtins/gfx/graphics_state.h"
#include "builtins/core/std_output.h"
#include "runtime/test_support.h"

using namespace tovu::runtime;
using namespace tovu::runtime::testing;
namespace fs = std::filesystem;

namespace {

const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

class FontBuiltins : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("TOVU_HEADLESS", "1", 1);
        old = fs::current_path();
        dir = fs::temp_directory_path() / ("tovu_font_bi_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);
        tiny = std::string(TOVU_TESTDATA_DIR) + "/font/data/tiny.ttf";
        in = interp_new();
        set_stderr_capture(&err);
    }
    void TearDown() override {
        set_stderr_capture(nullptr);
        in.reset();
        fs::current_path(old);
        fs::remove_all(dir);
        ::unsetenv("TOVU_HEADLESS");
    }
    tovu::gfx::GfxContext& ctx() { return graphics(*in).ctx; }
    void canvas(size_t w, size_t h, uint32_t fill = 0) {
        ctx().canvas.width = w;
        ctx().canvas.height = h;
        ctx().canvas.pixels.assign(w * h, fill);
    }
    uint32_t px(size_t x, size_t y) { return ctx().canvas.pixels[y * ctx().canvas.width + x] & 0xFFFFFF; }
    size_t lit() {
        size_t n = 0;
        for (uint32_t p : ctx().canvas.pixels) n += (p & 0xFFFFFF) != 0;
        return n;
    }
    std::string c(std::string_view name, std::vector<Value> args = {}) { return call(*in, name, std::move(args)); }
    fs::path old, dir;
    std::string tiny, err;
    std::unique_ptr<Interpreter> in;
};

}  // namespace

TEST_F(FontBuiltins, LoadingAndHandles) {
    EXPECT_EQ(c("font_load", {S(kDejaVu)}), "0");
    EXPECT_EQ(c("charger_police", {S(tiny), N(0)}), "1");
    EXPECT_EQ(c("font_load", {S(tiny), N(700)}), "2");
    EXPECT_TRUE(fs::exists("cache/fonts") == false);  // nothing cached before a glyph is asked for
    EXPECT_EQ(c("font_advance", {N(2), S("A")}), "1");
    EXPECT_TRUE(fs::exists("cache/fonts/tiny@700/65.tovu"));
    EXPECT_EQ(err, "");
    EXPECT_EQ(c("font_load", {S("missing.ttf")}), "-1");
    EXPECT_EQ(err, "font_load failed (missing.ttf): missing.ttf: No such file or directory\n");
    err.clear();
    fs::create_directories("junk");
    std::FILE* f = std::fopen("junk/bad.ttf", "wb");
    std::fputs("OTTO", f);
    std::fclose(f);
    EXPECT_EQ(c("font_load", {S("junk/bad.ttf")}), "-1");
    EXPECT_EQ(err, "font_load failed (junk/bad.ttf): MalformedFont\n");
    EXPECT_EQ(c("font_load", {S(tiny), S("heavy")}).substr(0, 6), "error:");
    // A relative path is tried again inside the program's folder.
    in->base_dir = fs::path(tiny).parent_path().string();
    EXPECT_EQ(c("font_load", {S("tiny.ttf")}), "3");
    in->base_dir.reset();
    for (const char* h : {"-1", "4", "1e300", "-inf"}) {
        EXPECT_EQ(c("font_width", {S(h), N(16), S("abc")}), "0") << h;
        EXPECT_EQ(c("font_advance", {S(h), S("a")}), "0") << h;
        EXPECT_EQ(c("font_outline", {S(h), S("a")}), "[]") << h;
    }
}

TEST_F(FontBuiltins, WidthsAdvancesAndOutlines) {
    ASSERT_EQ(c("font_load", {S(kDejaVu)}), "0");
    EXPECT_EQ(c("font_width", {N(0), N(16), S("Hello, world")}), "94.78125");
    EXPECT_EQ(c("font_width", {N(0), N(16), S("")}), "0");
    EXPECT_EQ(c("font_advance", {N(0), S("Ab")}), "0.68408203125");
    EXPECT_EQ(c("font_advance", {N(0), S("")}), "0.31787109375");  // the space
    ASSERT_EQ(c("font_load", {S(tiny)}), "1");
    EXPECT_EQ(c("font_outline", {N(1), S("A")}), "[[0.10000000149011612, 0, 0.5, 0.699999988079071, 0.8999999761581421, 0, "
                                                "0.10000000149011612, 0, 0.10000000149011612, 0]]");
    EXPECT_EQ(c("font_outline", {N(1), S("Z")}), "[]");
    EXPECT_EQ(c("font_outline", {N(1)}), "[]");
}

TEST_F(FontBuiltins, FallbackChains) {
    ASSERT_EQ(c("font_load", {S(tiny)}), "0");
    ASSERT_EQ(c("font_load", {S(kDejaVu)}), "1");
    ASSERT_EQ(c("font_load", {S(kMono)}), "2");
    EXPECT_EQ(c("font_advance", {N(0), S("g")}), "0.5");  // tiny lacks g, no fallback
    EXPECT_EQ(c("font_fallback", {N(0), N(1), N(2)}), "0");
    EXPECT_EQ(c("font_advance", {N(0), S("g")}), "1.26953125");  // DejaVu's g, scaled by 2
    EXPECT_EQ(c("font_advance", {N(0), S("A")}), "1");           // tiny has A
    EXPECT_EQ(c("font_width", {N(0), N(10), S("Ag")}), "22.6953125");
    EXPECT_EQ(c("font_advance", {N(0), S("\xE4\xB8\xAD")}), "0.5");  // nobody has it: the font itself
    // A cycle never loops.
    EXPECT_EQ(c("font_fallback", {N(1), N(0), N(1)}), "1");
    EXPECT_EQ(c("font_advance", {N(0), S("\xE4\xB8\xAD")}), "0.5");
    // Self and invalid fallbacks clear the entry; an invalid font answers -1.
    EXPECT_EQ(c("font_fallback", {N(0), N(0)}), "0");
    EXPECT_EQ(c("font_advance", {N(0), S("g")}), "0.5");
    EXPECT_EQ(c("font_fallback", {N(9), N(0)}), "-1");
    EXPECT_EQ(c("font_fallback", {N(0), N(1), N(-3)}), "0");  // scale not above 0: 1
    EXPECT_EQ(c("font_advance", {N(0), S("g")}), "0.634765625");
}

TEST_F(FontBuiltins, FilledAndOutlinedText) {
    ASSERT_EQ(c("font_load", {S(tiny)}), "0");
    canvas(40, 20);
    ctx().colour = 0xFFFFFF;
    EXPECT_EQ(c("font_text_fill", {N(0), N(0), N(0), N(0), S("I")}), "()");
    EXPECT_EQ(c("font_text_fill", {N(0), N(0), N(0), N(-4), S("I")}), "()");
    EXPECT_EQ(lit(), 0u);
    // 'I' is the bar x 0.2..0.4, y 0..0.7 em; at size 20 and top 0 the
    // baseline is at 16: the bar covers x 4..8, y 2..16.
    EXPECT_EQ(c("font_text_fill", {N(0), N(0), N(0), N(20), S("I")}), "()");
    EXPECT_EQ(px(5, 10), 0xFFFFFFu);
    EXPECT_EQ(px(9, 10), 0u);
    EXPECT_EQ(px(5, 17), 0u);
    EXPECT_EQ(c("set_font_antialias"), "()");
    EXPECT_EQ(c("get_font_antialias"), "true");
    canvas(40, 20);
    EXPECT_EQ(c("font_text", {N(0), N(0), N(0), N(20), S("I")}), "()");
    EXPECT_NE(px(4, 10), 0u);
    EXPECT_EQ(px(6, 10), 0u);  // an outline only
}

TEST_F(FontBuiltins, PixelCanvasText) {
    ASSERT_EQ(c("font_load", {S(tiny)}), "0");
    canvas(40, 20, 0x202020);
    EXPECT_EQ(c("px_text", {N(0), N(0), N(0), N(20), N(0xFFFFFF), S("I")}), "()");
    EXPECT_EQ(px(5, 10), 0xFFFFFFu);
    // Crisp text whose colour equals the background changes nothing.
    canvas(40, 20, 0x202020);
    EXPECT_EQ(c("px_text", {N(0), N(0), N(0), N(20), N(0x202020), S("I"), N(1)}), "()");
    EXPECT_EQ(c("px_text", {N(0), N(0), N(0), N(20), N(0x202020), S("I")}), "()");
    for (uint32_t p : ctx().canvas.pixels) EXPECT_EQ(p & 0xFFFFFF, 0x202020u);
    // Clipped text draws only inside the clip.
    EXPECT_EQ(c("px_clip", {N(0), N(0), N(6), N(20)}), "()");
    EXPECT_EQ(c("px_text", {N(0), N(0), N(0), N(20), N(0xFFFFFF), S("II")}), "()");
    EXPECT_EQ(px(5, 10), 0xFFFFFFu);
    EXPECT_EQ(px(7, 10), 0x202020u);
    EXPECT_EQ(px(17, 10), 0x202020u);
    EXPECT_EQ(c("px_unclip"), "()");
    EXPECT_EQ(c("px_text", {N(5), N(0), N(0), N(20), N(0xFFFFFF), S("I")}), "()");  // no font 5
    EXPECT_EQ(c("px_text", {N(0), N(0), N(0), N(20), N(0xFFFFFF), S("")}), "()");
    // Fitting: "IIIII" is 5 * 0.6 * 10 = 30 wide at size 10; the test font has
    // no "." or "\xC3\xA9", which advance 0.5 em each.
    struct Case {
        double font, width;
        const char* text;
        const char* fitted;
    } cases[] = {{0, 30, "IIIII", "IIIII"}, {0, 29.9, "IIIII", "III.."}, {0, 9, "IIIII", ""},
                 {0, 16.5, "I\xC3\xA9I", "I.."},  {-1, 1, "IIIII", "IIIII"}, {0, 100, "", ""}};
    for (const Case& cs : cases)
        EXPECT_EQ(c("px_fit", {N(cs.font), N(10), N(cs.width), S(cs.text)}), cs.fitted) << cs.width;
}

TEST_F(FontBuiltins, TextIn3dIsQueuedAsDepthSegments) {
    EXPECT_EQ(c("font_load", {S(tiny)}), "0");
    auto& list = ctx().draw_list.commands;
    // Default camera: centre (960, 540), focal 1080, distance 5. "I" on the
    // z = 0 plane at size 1 with its origin at y = 0.8, one ascent above
    // the baseline, so glyph point (x, y) lands on world (x, y, 0).
    EXPECT_EQ(c("font_text_3d", {N(0), N(0), N(0.8), N(0), N(1), N(0), N(0), N(0), N(1), N(0), N(1), S("I")}), "()");
    ASSERT_EQ(list.size(), 5u);
    struct Want {
        float x0, y0, x1, y1;
    };
    // World (x, y, 0) lands on (960 + 216 x, 540 + 216 y); the flattened
    // contour ends with a zero-length pair at its start.
    const Want want[] = {{0.2f, 0.0f, 0.2f, 0.7f}, {0.2f, 0.7f, 0.4f, 0.7f}, {0.4f, 0.7f, 0.4f, 0.0f},
                         {0.4f, 0.0f, 0.2f, 0.0f}, {0.2f, 0.0f, 0.2f, 0.0f}};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(list[i].x[0], 960 + 216 * want[i].x0, 1e-3f) << i;
        EXPECT_NEAR(list[i].y[0], 540 + 216 * want[i].y0, 1e-3f) << i;
        EXPECT_NEAR(list[i].x[1], 960 + 216 * want[i].x1, 1e-3f) << i;
        EXPECT_NEAR(list[i].y[1], 540 + 216 * want[i].y1, 1e-3f) << i;
        EXPECT_EQ(list[i].sort_depth, 0.0f);
        EXPECT_EQ(list[i].colour, 0xFFFFFFu);  // the current drawing colour
    }
    list.clear();
    // Defaults: font 0 at the origin, u = x, v = y, size 1, with a hatch.
    EXPECT_EQ(c("font_text_3d", {N(0), N(0), N(0), N(0), N(1), N(0), N(0), N(0), N(1), N(0), N(1), S("I"), N(2)}),
              "()");
    EXPECT_EQ(list.size(), 7u);
    list.clear();
    // Nothing for a bad handle, a size that is not above 0, an empty text,
    // or a text wholly behind the eye; a non-number fails the call.
    const std::vector<std::vector<Value>> none = {
        {N(3), N(0), N(0), N(0), N(1), N(0), N(0), N(0), N(1), N(0), N(1), S("I")},
        {N(-1), N(0), N(0), N(0), N(1), N(0), N(0), N(0), N(1), N(0), N(1), S("I")},
        {N(0), N(0), N(0), N(0), N(1), N(0), N(0), N(0), N(1), N(0), N(0), S("I")},
        {N(0), N(0), N(0), N(0), N(1), N(0), N(0), N(0), N(1), N(0), N(NAN), S("I")},
        {N(0)},
        {N(0), N(0), N(0), N(-6), N(1), N(0), N(0), N(0), N(1), N(0), N(1), S("IA")},
    };
    for (const auto& args : none) {
        EXPECT_EQ(c("font_text_3d", args), "()");
        EXPECT_TRUE(list.empty()) << args.size();
    }
    EXPECT_EQ(c("font_text_3d", {N(0), S("x")}).substr(0, 6), "error:");
    // Another language's name reaches the same built-in.
    EXPECT_EQ(c("texte_police_3d", {N(0), N(0), N(0), N(0), N(1), N(0), N(0), N(0), N(1), N(0), N(1), S("A")}), "()");
    EXPECT_EQ(list.size(), 4u);
}
