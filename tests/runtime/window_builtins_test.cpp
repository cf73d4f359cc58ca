// The window, input and gamepad built-ins on the headless facility.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/headless_window.h"
#include "runtime/canvas_items.h"
#include "runtime/graphics_state.h"
#include "test_support.h"

using namespace tovu::runtime;
using namespace tovu::runtime::testing;

namespace {

// Gives each test a fresh interpreter on the headless facility. Tests drive the built-ins by name
// through call(), which answers with printed text, then look at the state behind them through
// ctx() and sys().
class WindowBuiltins : public ::testing::Test {
protected:
    // The variables are process-wide, so they are set before the interpreter is made. A frame cap
    // inherited from the shell is dropped because it would change the limiter targets that the
    // pacing tests compare exactly.
    void SetUp() override {
        ::setenv("TOVU_HEADLESS", "1", 1);
        ::unsetenv("TOVU_FPS_CAP");
        in = interp_new();
    }
    void TearDown() override {
        // The interpreter goes first, so its graphics state is destroyed while TOVU_HEADLESS is
        // still set.
        in.reset();
        ::unsetenv("TOVU_HEADLESS");
    }
    // A reference into the interpreter's own state: tests read what a built-in stored and can also
    // write to it, as the colour test does.
    tovu::gfx::GfxContext& ctx() { return graphics(*in).ctx; }
    // The downcast is unchecked and holds only while the interpreter runs on the headless
    // facility, which is why SetUp sets the variable before interp_new.
    tovu::platform::HeadlessWindowSystem& sys() {
        return static_cast<tovu::platform::HeadlessWindowSystem&>(*graphics(*in).system);
    }
    // Null outside SetUp to TearDown; ctx() and sys() both dereference it.
    std::unique_ptr<Interpreter> in;
};

}  // namespace

TEST_F(WindowBuiltins, OpeningArguments) {
    // A negative width is clamped to 0 and the opening still succeeds; the height is kept as
    // given.
    EXPECT_EQ(call(*in, "gfx_window", {N(-5), N(10)}), "()");
    EXPECT_EQ(ctx().canvas.width, 0u);
    EXPECT_EQ(ctx().canvas.height, 10u);
    // The fourth number switches resizing on somewhere above 0.5. Truncation would turn 0.6 off
    // and a nonzero test would turn 0.5 on, so neither rule fits both checks.
    EXPECT_EQ(call(*in, "gfx_window", {N(8), N(6), S("x"), N(0.5)}), "()");
    EXPECT_FALSE(ctx().auto_resize);
    EXPECT_EQ(call(*in, "open_window", {N(8), N(6), S("x"), N(0.6)}), "()");
    EXPECT_TRUE(ctx().auto_resize);
    EXPECT_EQ(call(*in, "get_width", {}), "8");
    EXPECT_EQ(call(*in, "高", {}), "6");
    // A size refused as too large leaves the earlier 8x6 canvas in place, which the next width
    // query confirms.
    EXPECT_EQ(call(*in, "gfx_window", {N(1e9), N(10)}), "error: cannot open window: size 1000000000x10 is too large");
    EXPECT_EQ(call(*in, "get_width", {}), "8");
    // Text in the width position is not an error here: the width falls back to the screen's 1920.
    EXPECT_EQ(call(*in, "fullscreen", {S("t"), S("abc")}), "()");
    EXPECT_EQ(call(*in, "get_width", {}), "1920");
    EXPECT_EQ(call(*in, "get_height", {}), "1080");
    // The scale divides the screen size: 1920 / 4 = 480 and 1080 / 4 = 270.
    EXPECT_EQ(call(*in, "open_fullscreen_scaled", {S("t"), N(4)}), "()");
    EXPECT_EQ(call(*in, "get_width", {}), "480");
    EXPECT_EQ(call(*in, "get_height", {}), "270");
    // rfind(prefix, 0) returns 0 only when the answer starts with the prefix, so the wording after
    // it stays free. Unlike a text width in fullscreen, a text scale is refused.
    EXPECT_EQ(call(*in, "open_fullscreen_scaled", {S("t"), S("x")}).rfind("error: ", 0), 0u);
}

TEST_F(WindowBuiltins, FramesAndQueries) {
    EXPECT_EQ(call(*in, "show", {}), "()");  // no window: still a frame
    EXPECT_EQ(call(*in, "frame_count", {}), "1");
    EXPECT_EQ(call(*in, "is_open", {}), "false");
    EXPECT_EQ(call(*in, "screen_info", {}), "[1920, 1080, 60]");
    EXPECT_EQ(call(*in, "display_info", {}), "[1920, 1080, 60, 96, 32]");
    EXPECT_EQ(call(*in, "monitor_hz", {}), "60");
    EXPECT_EQ(call(*in, "gfx_window", {N(4), N(4)}), "()");
    EXPECT_EQ(call(*in, "present", {}), "()");
    // The count runs on across the opening: one frame from show without a window, one from
    // present.
    EXPECT_EQ(call(*in, "帧数", {}), "2");
    EXPECT_EQ(call(*in, "is_open", {}), "true");
    EXPECT_EQ(call(*in, "quit", {}), "()");
    EXPECT_EQ(call(*in, "is_open", {}), "false");
    EXPECT_EQ(call(*in, "gfx_wait", {}), "()");  // nobody can close a headless window: returns
}

TEST_F(WindowBuiltins, PacingSwitches) {
    call(*in, "gfx_window", {N(4), N(4)});
    // The argument is truncated, so 0.5 counts as 0 and turns vsync off.
    call(*in, "vsync", {N(0.5)});
    EXPECT_FALSE(ctx().vsync);
    // FrameDuration holds seconds, then nanoseconds. With vsync off the target is 10 microseconds,
    // not zero.
    EXPECT_EQ(ctx().window->limiter().target(), (tovu::platform::FrameDuration{0, 10000}));
    call(*in, "vsync", {});
    EXPECT_TRUE(ctx().vsync);
    // Zero and negative rates are raised to one frame per second, so the target is a full second
    // and there is no division by zero.
    for (double fps : {0.0, -3.0}) {
        call(*in, "set_fps", {N(fps)});
        EXPECT_EQ(ctx().window->limiter().target(), (tovu::platform::FrameDuration{1, 0}));
    }
    call(*in, "set_fps", {});
    // Without an argument the rate is 60. Single-precision 1/60 is about 0.0166666675 s, which
    // rounds to 16666668 ns; the exact quotient would end in 7.
    EXPECT_EQ(ctx().window->limiter().target(), (tovu::platform::FrameDuration{0, 16666668}));
    EXPECT_EQ(call(*in, "set_fps", {S("fast")}).rfind("error: ", 0), 0u);
}

TEST_F(WindowBuiltins, PacingBeforeAndAcrossOpenings) {
    using tovu::platform::FrameDuration;
    EXPECT_EQ(call(*in, "set_fps", {N(5)}), "()");  // no window: nothing to pace
    EXPECT_EQ(call(*in, "垂直同步", {N(0)}), "()");  // stored for the next opening
    call(*in, "gfx_window", {N(4), N(4)});
    // The flag stored before any window existed decides the first target of the new one.
    EXPECT_EQ(ctx().window->limiter().target(), (FrameDuration{0, 10000}));
    call(*in, "set_fps", {N(2.5)});  // whole frames per second: 2
    EXPECT_EQ(ctx().window->limiter().target(), (FrameDuration{0, 500000000}));
    call(*in, "set_fps", {N(std::nan(""))});
    // NaN is paced like 0, at one frame per second.
    EXPECT_EQ(ctx().window->limiter().target(), (FrameDuration{1, 0}));
    // This target belongs to the current window's limiter and is lost when the next line opens
    // another.
    call(*in, "target_fps", {N(30)});
    call(*in, "gfx_window", {N(4), N(4)});  // a new window is paced from the vsync flag again
    EXPECT_EQ(ctx().window->limiter().target(), (FrameDuration{0, 10000}));
    ::setenv("TOVU_FPS_CAP", "25", 1);
    // The cap was set after the window opened and still takes effect, so it is read during this
    // call. Without an argument vsync goes on, and the cap of 25 makes the target about 40 ms.
    call(*in, "set_vsync", {});
    ::unsetenv("TOVU_FPS_CAP");
    EXPECT_EQ(ctx().window->limiter().target(), (FrameDuration{0, 39999999}));  // single-precision 1/25
    call(*in, "vsync", {N(-0.9)});  // truncates to 0: off
    EXPECT_FALSE(ctx().vsync);
    // Truncation leaves -1, and a nonzero value means on, whatever its sign.
    call(*in, "vsync", {N(-1)});
    EXPECT_TRUE(ctx().vsync);
}

TEST_F(WindowBuiltins, InputWithoutEvents) {
    call(*in, "gfx_window", {N(4), N(4)});
    call(*in, "show", {});
    EXPECT_EQ(call(*in, "key_down", {S("a")}), "false");
    EXPECT_EQ(call(*in, "key_pressed", {S("return")}), "false");
    // An unknown key name reads as not held rather than as an error.
    EXPECT_EQ(call(*in, "key_down", {S("banana")}), "false");
    EXPECT_EQ(call(*in, "mouse_scroll_x", {}), "0");
    EXPECT_EQ(call(*in, "mouse_down", {}), "false");
    EXPECT_EQ(call(*in, "mouse_dx", {}), "0");
    // The number is stored as its text. Reading with text_get does not use it up, so text_poll
    // still finds 42.
    EXPECT_EQ(call(*in, "text_set", {N(42)}), "()");
    EXPECT_EQ(call(*in, "text_get", {}), "42");
    EXPECT_EQ(call(*in, "text_poll", {}), "42");
    EXPECT_EQ(call(*in, "text_clear", {}), "()");
    EXPECT_EQ(call(*in, "text_get", {}), "");
}

TEST_F(WindowBuiltins, PadsAndGamepads) {
    EXPECT_EQ(call(*in, "pad_poll", {}), "0");
    EXPECT_EQ(call(*in, "pad_button", {N(0), S("a")}), "false");
    // An unknown button name answers false, but an index that is not a number is an error.
    EXPECT_EQ(call(*in, "pad_button", {N(0), S("banana")}), "false");
    EXPECT_EQ(call(*in, "pad_button", {S("x"), S("a")}).rfind("error: ", 0), 0u);
    // Reading an axis of a pad that is not there gives 0.
    EXPECT_EQ(call(*in, "pad_lx", {N(7)}), "0");
    EXPECT_EQ(call(*in, "pad_connected", {N(256)}), "false");
    EXPECT_EQ(call(*in, "pad_count", {}), "0");
    EXPECT_EQ(call(*in, "pad_rumble", {N(0), N(1), N(100)}), "()");
    EXPECT_EQ(call(*in, "pad_rumble", {N(0), S("hard")}).rfind("error: ", 0), 0u);
    EXPECT_EQ(call(*in, "gamepad_poll", {}), "()");
    EXPECT_EQ(call(*in, "gamepad_any", {}), "0");
    // This family answers 0 where pad_button answers false, so the two are not interchangeable in
    // a script that prints results.
    EXPECT_EQ(call(*in, "gamepad_button", {S("A")}), "0");
    EXPECT_EQ(call(*in, "gamepad_axis", {S("lx")}), "0");
    // Strengths outside 0 to 1 are accepted without an error.
    EXPECT_EQ(call(*in, "gamepad_rumble", {N(2), N(-1), N(100)}), "()");
    EXPECT_EQ(call(*in, "gamepad_rumble", {S("x")}).rfind("error: ", 0), 0u);
    EXPECT_EQ(call(*in, "gamepad_list", {}),
              "(no gamepads seen by headless \xE2\x80\x94 try the controller's PC/X-input mode)\n");
}

TEST_F(WindowBuiltins, DrawListBuiltins) {
    call(*in, "gfx_window", {N(4), N(4)});
    // The corners (-1,-1), (9,-1) and (-1,9) reach past the 4x4 canvas on purpose, so the triangle
    // covers it completely.
    EXPECT_EQ(call(*in, "depth_triangle", {N(-1), N(-1), N(9), N(-1), N(-1), N(9), N(2)}), "()");
    EXPECT_EQ(call(*in, "depth_line", {N(0), N(0), N(3), N(3), N(1)}), "()");
    // The depth calls only queue commands; render_3d then draws them and empties the list.
    EXPECT_EQ(ctx().draw_list.commands.size(), 2u);
    EXPECT_EQ(call(*in, "render_3d", {}), "()");
    EXPECT_TRUE(ctx().draw_list.commands.empty());
    // Pixel 1 is (1, 0), off the line's diagonal, so its white comes from the triangle.
    EXPECT_EQ(ctx().canvas.pixels[1], 0xFFFFFFu);
    EXPECT_EQ(call(*in, "flush_post", {}), "()");
    EXPECT_TRUE(ctx().post_done);
    EXPECT_EQ(call(*in, "depth_triangle", {S("x")}).rfind("error: ", 0), 0u);
}

TEST_F(WindowBuiltins, OpeningDefaults) {
    EXPECT_EQ(call(*in, "gfx_window", {}), "()");
    EXPECT_EQ(call(*in, "get_width", {}), "800");
    EXPECT_EQ(call(*in, "get_height", {}), "600");
    EXPECT_EQ(sys().last_title(), "Tovu");
    EXPECT_FALSE(sys().last_options().resizable);
    EXPECT_EQ(call(*in, "fullscreen", {}), "()");
    EXPECT_EQ(sys().last_title(), "Tovu");
    EXPECT_EQ(call(*in, "get_width", {}), "1920");
    EXPECT_EQ(call(*in, "get_height", {}), "1080");
    EXPECT_TRUE(ctx().native_fullscreen);
    EXPECT_EQ(call(*in, "fullscreen", {S("t"), N(640)}), "()");  // height from the screen
    EXPECT_EQ(call(*in, "get_width", {}), "640");
    EXPECT_EQ(call(*in, "get_height", {}), "1080");
    // The text height falls back to the screen's 1080, while the negative width is a real number
    // and is clamped.
    EXPECT_EQ(call(*in, "fullscreen", {S("t"), N(-1), S("tall")}), "()");  // negative width: 0
    EXPECT_EQ(call(*in, "get_width", {}), "0");
    EXPECT_EQ(call(*in, "get_height", {}), "1080");
    // The expected canvas width and window scale for one argument list. NaN and negative scales
    // both end as 1.
    struct Case {
        std::vector<Value> args;
        const char* width;
        int window_scale;
    } scaled[] = {
        {{}, "1920", 1},
        {{S("t"), N(4.9)}, "480", 4},  // truncated to 4
        {{S("t"), N(2)}, "960", 2},
        {{S("t"), N(std::nan(""))}, "1920", 1},
        {{S("t"), N(-4)}, "1920", 1},
    };
    for (const auto& t : scaled) {
        EXPECT_EQ(call(*in, "open_fullscreen_scaled", t.args), "()");
        EXPECT_EQ(call(*in, "get_width", {}), t.width);
        // The window is told the same factor the canvas was divided by, so 480 * 4 fills the 1920
        // screen again.
        EXPECT_EQ(sys().last_options().scale, t.window_scale);
    }
    EXPECT_EQ(call(*in, "gfx_window", {N(8), N(8), N(12)}), "()");  // a number as title
    EXPECT_EQ(sys().last_title(), "12");
    // A plain opening leaves the flag off although fullscreen had set it earlier in this test.
    EXPECT_FALSE(ctx().native_fullscreen);
}

TEST_F(WindowBuiltins, FacilityFailureTexts) {
    struct Case {
        const char* name;
        const char* want;
    } cases[] = {
        {"gfx_window", "error: cannot open window: no display"},
        {"ウィンドウ開く", "error: cannot open window: no display"},
        {"fullscreen", "error: cannot open fullscreen: no display"},
        {"全屏", "error: cannot open fullscreen: no display"},
        {"open_fullscreen_scaled", "error: cannot open fullscreen: no display"},
    };
    for (const auto& t : cases) {
        // The failure is armed again on each turn because it serves one opening: after the loop
        // gfx_window succeeds without any reset.
        sys().fail_next_open("no display");
        EXPECT_EQ(call(*in, t.name, {}), t.want) << t.name;
        EXPECT_FALSE(ctx().window);
        EXPECT_EQ(call(*in, "get_width", {}), "0");
    }
    EXPECT_EQ(call(*in, "gfx_window", {N(4), N(4)}), "()");
    sys().fail_next_present("lost");
    EXPECT_EQ(call(*in, "gfx_present", {}), "error: present error: lost");
    // A frame whose present failed is not counted.
    EXPECT_EQ(call(*in, "frame_count", {}), "0");
    // The title accepts a number, but the resize switch does not accept text.
    EXPECT_EQ(call(*in, "gfx_window", {N(4), N(4), S("t"), S("yes")}).rfind("error: ", 0), 0u);
}

TEST_F(WindowBuiltins, CursorAndCapture) {
    EXPECT_EQ(call(*in, "cursor_hide", {}), "()");  // no window: no counter change
    EXPECT_EQ(sys().cursor_counter(), 0);
    // Releasing without a capture still frees the cursor clip but leaves the counter alone, so the
    // show and hide calls stay balanced.
    EXPECT_EQ(call(*in, "release_mouse", {}), "()");
    EXPECT_TRUE(sys().cursor_clip_released());
    EXPECT_EQ(sys().cursor_counter(), 0);
    call(*in, "gfx_window", {N(40), N(20)});
    call(*in, "cursor_hide", {});
    call(*in, "cursor_hide", {});
    call(*in, "cursor_show", {});
    // Two hides and one show: -1 - 1 + 1 = -1. The next show brings the counter back to 0.
    EXPECT_EQ(sys().cursor_counter(), -1);
    call(*in, "cursor_show", {});
    EXPECT_EQ(call(*in, "捕鼠", {}), "()");
    // Capturing hides the cursor once, and the release below gives that one step back.
    EXPECT_EQ(sys().cursor_counter(), -1);
    EXPECT_TRUE(ctx().mouse_capture);
    call(*in, "show", {});
    EXPECT_EQ(call(*in, "mouse_dx", {}), "0");
    // The centre of a 40x20 client area is (20, 10), so this position puts its origin at (100,
    // 100) on the screen.
    EXPECT_EQ(sys().cursor_position(), (std::pair<int32_t, int32_t>{120, 110}));  // the client centre
    call(*in, "release_mouse", {});
    EXPECT_EQ(sys().cursor_counter(), 0);
    EXPECT_FALSE(ctx().mouse_capture);
}

TEST_F(WindowBuiltins, ScreenshotDefaultNameAndAlias) {
    // The process id keeps parallel runs apart, and remove_all clears what an earlier run with the
    // same id may have left.
    const auto dir = std::filesystem::temp_directory_path() / ("tovu_rt_shot_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    graphics(*in).host->capture_dir = dir.string();
    call(*in, "gfx_window", {N(3), N(2)});
    // Both screenshots must fall in the second read here, as the expected names contain it.
    const std::string secs = std::to_string(static_cast<long long>(sys().clock().wall_seconds()));
    const std::string want = "screenshots/ss_" + secs + "_game_3x2.png";
    EXPECT_EQ(call(*in, "screenshot", {}), want);
    EXPECT_TRUE(std::filesystem::exists(dir / want));
    // The space and the exclamation mark each become an underscore; the separator follows, hence
    // the double one before the size.
    EXPECT_EQ(call(*in, "لقطة_شاشة", {S("my shot!")}), "screenshots/ss_" + secs + "_my_shot__3x2.png");
    // The answer is the index of the saved frame, starting at 0, and the file name pads it to five
    // digits.
    EXPECT_EQ(call(*in, "record_frame", {}), "0");
    EXPECT_EQ(call(*in, "record_count", {}), "1");
    EXPECT_TRUE(std::filesystem::exists(dir / "recordings" / "frame_00000.ppm"));
    std::filesystem::remove_all(dir);
}

TEST_F(WindowBuiltins, DrawListBuiltinArgumentOrder) {
    // depth_triangle(x0, y0, x1, y1, x2, y2, depth) and
    // depth_line(x0, y0, x1, y1, depth), in the current colour; missing
    // numbers count as 0.
    ctx().colour = 0x123456;
    // Distinct numbers make any swapped pair of arguments show up below. No window is needed,
    // since the call only queues.
    EXPECT_EQ(call(*in, "depth_triangle", {N(1), N(2), N(3), N(4), N(5), N(6), N(7)}), "()");
    EXPECT_EQ(call(*in, "depth_line", {N(11), N(12), N(13), N(14), N(15)}), "()");
    EXPECT_EQ(call(*in, "depth_triangle", {N(1), N(2)}), "()");
    const auto& cmds = ctx().draw_list.commands;
    // Must stop the test on a mismatch, because the elements are indexed next.
    ASSERT_EQ(cmds.size(), 3u);
    const tovu::gfx::DrawCmd& t = cmds[0];
    EXPECT_EQ(t.kind, tovu::gfx::kFlatTriangle);
    EXPECT_EQ((std::vector<float>{t.x[0], t.y[0], t.x[1], t.y[1], t.x[2], t.y[2]}),
              (std::vector<float>{1, 2, 3, 4, 5, 6}));
    // The single depth argument is copied to the three corners and to the sort key.
    EXPECT_EQ((std::vector<float>{t.z[0], t.z[1], t.z[2], t.sort_depth}), (std::vector<float>{7, 7, 7, 7}));
    EXPECT_EQ(t.colour, 0x123456u);
    EXPECT_EQ(t.mark, 0);
    const tovu::gfx::DrawCmd& l = cmds[1];
    EXPECT_EQ(l.kind, tovu::gfx::kSegment);
    EXPECT_EQ((std::vector<float>{l.x[0], l.y[0], l.x[1], l.y[1]}), (std::vector<float>{11, 12, 13, 14}));
    EXPECT_EQ((std::vector<float>{l.z[0], l.z[1], l.sort_depth}), (std::vector<float>{15, 15, 15}));
    EXPECT_EQ(l.colour, 0x123456u);
    // With two numbers given, the depth and the second corner come out as 0.
    EXPECT_EQ(cmds[2].sort_depth, 0.0f);
    EXPECT_EQ(cmds[2].x[1], 0.0f);
}

TEST(CanvasItems, ListItemAsNumber) {
    // Numeric text is parsed and true counts as 1; other text, unit and a nested list count as 0
    // without an error.
    const std::vector<Value> items = {S("2.5"), S("abc"), Value::unit(), B(true), B(false), N(-7), L({N(1)})};
    const double want[] = {2.5, 0, 0, 1, 0, -7, 0};
    for (std::size_t i = 0; i < items.size(); ++i) EXPECT_EQ(list_item_as_f64(items, i), want[i]) << i;
    // An index one past the end gives 0 instead of reading beyond the list.
    EXPECT_EQ(list_item_as_f64(items, items.size()), 0.0);
    EXPECT_EQ(list_item_as_f64({}, 0), 0.0);
}
