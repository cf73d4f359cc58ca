// The window, input and gamepad built-ins on the headless facility.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <gtest/gtest.h>

#include <cstdlib>

#include "runtime/canvas_items.h"
#include "runtime/graphics_state.h"
#include "test_support.h"

using namespace tovu::runtime;
using namespace tovu::runtime::testing;

namespace {

class WindowBuiltins : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("TOVU_HEADLESS", "1", 1);
        ::unsetenv("TOVU_FPS_CAP");
        in = interp_new();
    }
    void TearDown() override {
        in.reset();
        ::unsetenv("TOVU_HEADLESS");
    }
    tovu::gfx::GfxContext& ctx() { return graphics(*in).ctx; }
    std::unique_ptr<Interpreter> in;
};

}  // namespace

TEST_F(WindowBuiltins, OpeningArguments) {
    EXPECT_EQ(call(*in, "gfx_window", {N(-5), N(10)}), "()");
    EXPECT_EQ(ctx().canvas.width, 0u);
    EXPECT_EQ(ctx().canvas.height, 10u);
    EXPECT_EQ(call(*in, "gfx_window", {N(8), N(6), S("x"), N(0.5)}), "()");
    EXPECT_FALSE(ctx().auto_resize);
    EXPECT_EQ(call(*in, "open_window", {N(8), N(6), S("x"), N(0.6)}), "()");
    EXPECT_TRUE(ctx().auto_resize);
    EXPECT_EQ(call(*in, "get_width", {}), "8");
    EXPECT_EQ(call(*in, "高", {}), "6");
    EXPECT_EQ(call(*in, "gfx_window", {N(1e9), N(10)}), "error: cannot open window: size 1000000000x10 is too large");
    EXPECT_EQ(call(*in, "get_width", {}), "8");
    EXPECT_EQ(call(*in, "fullscreen", {S("t"), S("abc")}), "()");
    EXPECT_EQ(call(*in, "get_width", {}), "1920");
    EXPECT_EQ(call(*in, "get_height", {}), "1080");
    EXPECT_EQ(call(*in, "open_fullscreen_scaled", {S("t"), N(4)}), "()");
    EXPECT_EQ(call(*in, "get_width", {}), "480");
    EXPECT_EQ(call(*in, "get_height", {}), "270");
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
    EXPECT_EQ(call(*in, "帧数", {}), "2");
    EXPECT_EQ(call(*in, "is_open", {}), "true");
    EXPECT_EQ(call(*in, "quit", {}), "()");
    EXPECT_EQ(call(*in, "is_open", {}), "false");
    EXPECT_EQ(call(*in, "gfx_wait", {}), "()");  // nobody can close a headless window: returns
}

TEST_F(WindowBuiltins, PacingSwitches) {
    call(*in, "gfx_window", {N(4), N(4)});
    call(*in, "vsync", {N(0.5)});
    EXPECT_FALSE(ctx().vsync);
    EXPECT_EQ(ctx().window->limiter().target(), (tovu::platform::FrameDuration{0, 10000}));
    call(*in, "vsync", {});
    EXPECT_TRUE(ctx().vsync);
    for (double fps : {0.0, -3.0}) {
        call(*in, "set_fps", {N(fps)});
        EXPECT_EQ(ctx().window->limiter().target(), (tovu::platform::FrameDuration{1, 0}));
    }
    call(*in, "set_fps", {});
    EXPECT_EQ(ctx().window->limiter().target(), (tovu::platform::FrameDuration{0, 16666668}));
    EXPECT_EQ(call(*in, "set_fps", {S("fast")}).rfind("error: ", 0), 0u);
}

TEST_F(WindowBuiltins, InputWithoutEvents) {
    call(*in, "gfx_window", {N(4), N(4)});
    call(*in, "show", {});
    EXPECT_EQ(call(*in, "key_down", {S("a")}), "false");
    EXPECT_EQ(call(*in, "key_pressed", {S("return")}), "false");
    EXPECT_EQ(call(*in, "key_down", {S("banana")}), "false");
    EXPECT_EQ(call(*in, "mouse_scroll_x", {}), "0");
    EXPECT_EQ(call(*in, "mouse_down", {}), "false");
    EXPECT_EQ(call(*in, "mouse_dx", {}), "0");
    EXPECT_EQ(call(*in, "text_set", {N(42)}), "()");
    EXPECT_EQ(call(*in, "text_get", {}), "42");
    EXPECT_EQ(call(*in, "text_poll", {}), "42");
    EXPECT_EQ(call(*in, "text_clear", {}), "()");
    EXPECT_EQ(call(*in, "text_get", {}), "");
}

TEST_F(WindowBuiltins, PadsAndGamepads) {
    EXPECT_EQ(call(*in, "pad_poll", {}), "0");
    EXPECT_EQ(call(*in, "pad_button", {N(0), S("a")}), "false");
    EXPECT_EQ(call(*in, "pad_button", {N(0), S("banana")}), "false");
    EXPECT_EQ(call(*in, "pad_button", {S("x"), S("a")}).rfind("error: ", 0), 0u);
    EXPECT_EQ(call(*in, "pad_lx", {N(7)}), "0");
    EXPECT_EQ(call(*in, "pad_connected", {N(256)}), "false");
    EXPECT_EQ(call(*in, "pad_count", {}), "0");
    EXPECT_EQ(call(*in, "pad_rumble", {N(0), N(1), N(100)}), "()");
    EXPECT_EQ(call(*in, "pad_rumble", {N(0), S("hard")}).rfind("error: ", 0), 0u);
    EXPECT_EQ(call(*in, "gamepad_poll", {}), "()");
    EXPECT_EQ(call(*in, "gamepad_any", {}), "0");
    EXPECT_EQ(call(*in, "gamepad_button", {S("A")}), "0");
    EXPECT_EQ(call(*in, "gamepad_axis", {S("lx")}), "0");
    EXPECT_EQ(call(*in, "gamepad_rumble", {N(2), N(-1), N(100)}), "()");
    EXPECT_EQ(call(*in, "gamepad_rumble", {S("x")}).rfind("error: ", 0), 0u);
    EXPECT_EQ(call(*in, "gamepad_list", {}),
              "(no gamepads seen by headless \xE2\x80\x94 try the controller's PC/X-input mode)\n");
}

TEST_F(WindowBuiltins, DrawListBuiltins) {
    call(*in, "gfx_window", {N(4), N(4)});
    EXPECT_EQ(call(*in, "depth_triangle", {N(-1), N(-1), N(9), N(-1), N(-1), N(9), N(2)}), "()");
    EXPECT_EQ(call(*in, "depth_line", {N(0), N(0), N(3), N(3), N(1)}), "()");
    EXPECT_EQ(ctx().draw_list.commands.size(), 2u);
    EXPECT_EQ(call(*in, "render_3d", {}), "()");
    EXPECT_TRUE(ctx().draw_list.commands.empty());
    EXPECT_EQ(ctx().canvas.pixels[1], 0xFFFFFFu);
    EXPECT_EQ(call(*in, "flush_post", {}), "()");
    EXPECT_TRUE(ctx().post_done);
    EXPECT_EQ(call(*in, "depth_triangle", {S("x")}).rfind("error: ", 0), 0u);
}

TEST_F(WindowBuiltins, DrawListBuiltinArgumentOrder) {
    // depth_triangle(x0, y0, x1, y1, x2, y2, depth) and
    // depth_line(x0, y0, x1, y1, depth), in the current colour; missing
    // numbers count as 0.
    ctx().colour = 0x123456;
    EXPECT_EQ(call(*in, "depth_triangle", {N(1), N(2), N(3), N(4), N(5), N(6), N(7)}), "()");
    EXPECT_EQ(call(*in, "depth_line", {N(11), N(12), N(13), N(14), N(15)}), "()");
    EXPECT_EQ(call(*in, "depth_triangle", {N(1), N(2)}), "()");
    const auto& cmds = ctx().draw_list.commands;
    ASSERT_EQ(cmds.size(), 3u);
    const tovu::gfx::DrawCmd& t = cmds[0];
    EXPECT_EQ(t.kind, tovu::gfx::kFlatTriangle);
    EXPECT_EQ((std::vector<float>{t.x[0], t.y[0], t.x[1], t.y[1], t.x[2], t.y[2]}),
              (std::vector<float>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ((std::vector<float>{t.z[0], t.z[1], t.z[2], t.sort_depth}), (std::vector<float>{7, 7, 7, 7}));
    EXPECT_EQ(t.colour, 0x123456u);
    EXPECT_EQ(t.mark, 0);
    const tovu::gfx::DrawCmd& l = cmds[1];
    EXPECT_EQ(l.kind, tovu::gfx::kSegment);
    EXPECT_EQ((std::vector<float>{l.x[0], l.y[0], l.x[1], l.y[1]}), (std::vector<float>{11, 12, 13, 14}));
    EXPECT_EQ((std::vector<float>{l.z[0], l.z[1], l.sort_depth}), (std::vector<float>{15, 15, 15}));
    EXPECT_EQ(l.colour, 0x123456u);
    EXPECT_EQ(cmds[2].sort_depth, 0.0f);
    EXPECT_EQ(cmds[2].x[1], 0.0f);
}

TEST(CanvasItems, ListItemAsNumber) {
    const std::vector<Value> items = {S("2.5"), S("abc"), Value::unit(), B(true), B(false), N(-7), L({N(1)})};
    const double want[] = {2.5, 0, 0, 1, 0, -7, 0};
    for (std::size_t i = 0; i < items.size(); ++i) EXPECT_EQ(list_item_as_f64(items, i), want[i]) << i;
    EXPECT_EQ(list_item_as_f64(items, items.size()), 0.0);
    EXPECT_EQ(list_item_as_f64({}, 0), 0.0);
}
