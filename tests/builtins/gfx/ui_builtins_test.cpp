// The UI widget and easing built-ins on the headless window: argument
// conventions, the theme, pointer rules driven by scripted mouse input
// across frames, and the pixels the widgets leave on the canvas.
#include <gtest/gtest.h>

#include <cmath>

#include "builtins/gfx/graphics_state.h"
#include "builtins/sound/sound_state.h"
#include "builtins/core/std_output.h"
#include "platform/fake_audio_host.h"
#include "platform/headless_window.h"
#include "runtime/test_support.h"

using namespace tovu::runtime;
using namespace tovu::runtime::testing;

namespace {

// Fixture that calls UI built-ins by name on a headless interpreter. Tests that need just drawing
// size the canvas directly, while tests with a pointer open a headless window, script the mouse
// and present a frame so the widgets see the new state. Widgets hand back their new value as the
// call's result, and the caller has to pass it in again next time.
class UiBuiltins : public ::testing::Test {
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
    // The cast to a reference throws if the window system is of another kind, so a wrong setup
    // ends the test at once.
    tovu::platform::HeadlessWindowSystem& sys() {
        return dynamic_cast<tovu::platform::HeadlessWindowSystem&>(*graphics(*in).system);
    }
    void canvas(size_t w, size_t h, uint32_t fill = 0) {
        ctx().canvas.width = w;
        ctx().canvas.height = h;
        ctx().canvas.pixels.assign(w * h, fill);
    }
    // The top byte is masked off, so comparisons cover just red, green and blue.
    uint32_t px(size_t x, size_t y) { return ctx().canvas.pixels[y * ctx().canvas.width + x] & 0xFFFFFF; }
    std::string c(std::string_view name, std::vector<Value> args = {}) { return call(*in, name, std::move(args)); }
    // Presents a frame; the scripted mouse events take effect at it.
    void frame() { ASSERT_EQ(c("show"), "()"); }
    std::unique_ptr<Interpreter> in;
};

}  // namespace

// The theme is a flat list of six colours with three numbers each. Setting fewer leaves the rest
// alone, and calling without arguments changes nothing.
TEST_F(UiBuiltins, ThemeSetAndRead) {
    EXPECT_EQ(c("ui_theme_colors"), "[0, 210, 255, 40, 255, 180, 44, 62, 100, 255, 90, 90, 190, 235, 255, 10, 16, 24]");
    EXPECT_EQ(c("ui_theme", {N(255), N(0), N(0)}), "()");
    EXPECT_EQ(c("ui_theme_colors").substr(0, 22), "[255, 0, 0, 40, 255, 1");
    // A triple that does not convert keeps its slot; 300 keeps its low 8 bits.
    EXPECT_EQ(c("ui_thema", {N(1), N(2), N(3), N(300), S("x"), N(20), N(300), N(20), N(20)}), "()");
    EXPECT_EQ(c("ui_theme_colors").substr(0, 39), "[1, 2, 3, 40, 255, 180, 44, 20, 20, 255");
    EXPECT_EQ(c("ui_theme"), "()");
    EXPECT_EQ(c("ui_theme_colors").substr(0, 10), "[1, 2, 3, ");
}

// Shows how widgets treat missing, odd and extreme arguments. Positions must convert to numbers or
// the call fails, while a bad colour or level is tolerated.
TEST_F(UiBuiltins, ArgumentConventions) {
    canvas(200, 100);
    EXPECT_EQ(c("ui_button"), "0");
    EXPECT_EQ(c("ui_bar", {N(0), S("x")}).substr(0, 6), "error:");
    // The text "5" converts and is used as the y position, so the bar covers the row tested below.
    EXPECT_EQ(c("ui_bar", {N(0), S("5"), N(100), N(10), N(1), N(1), N(255), S("red"), N(0)}), "()");
    EXPECT_EQ(px(50, 10), 0x00D2FFu);  // colour did not convert: the accent slot
    EXPECT_EQ(c("ui_bar", {N(0), N(20), N(100), N(10), N(1), N(1), N(300), N(20), N(20)}), "()");
    EXPECT_EQ(px(50, 25), 0x2C1414u);
    EXPECT_EQ(c("ui_vu", {N(0), N(40), N(30), N(20), L({N(0.5), S("x"), N(2)})}), "()");
    EXPECT_EQ(c("ui_vumeter", {N(0), N(40), N(30), N(20), S("not a list")}), "()");
    // The value passes through single precision, which is why 0.1 comes back with extra digits.
    EXPECT_EQ(c("ui_slider", {N(0), N(0), N(100), N(0.1)}), "0.10000000149011612");
    // With zero tabs there is nothing to pick, so the active index is returned as given.
    EXPECT_EQ(c("ui_tabs", {N(0), N(0), N(240), N(28), N(0), N(5)}), "5");
    EXPECT_EQ(c("ui_dpad"), "0");
    EXPECT_EQ(c("ui_hot", {N(0), N(0)}), "true");  // no window: the pointer is at (0, 0)
    EXPECT_EQ(c("ui_hot", {N(10), N(10)}), "false");
    EXPECT_EQ(c("ui_sound", {S("confirm")}), "()");
    // Values far outside the integer range must still be drawn without an error.
    EXPECT_EQ(c("ui_counter", {N(0), N(60), N(14), N(24), N(-1e300), N(1e30)}), "()");
    EXPECT_EQ(c("ui_compass", {N(0), N(0), N(300), N(24), N(1e9)}), "()");
}

// A click is the change from released to pressed, seen for one frame. Both buttons report it in
// the first round, giving "11", and the four rounds with the button still held give zeros.
TEST_F(UiBuiltins, ButtonClickOnlyOnTheFreshPress) {
    EXPECT_EQ(c("gfx_window", {N(160), N(90), S("ui")}), "()");
    sys().move_mouse(50, 20);
    sys().set_mouse_button(tovu::platform::MouseButton::Left, true);
    frame();
    std::string clicks;
    for (int i = 0; i < 5; ++i) {
        clicks += c("ui_button", {N(0), N(0), N(120), N(40)});
        clicks += c("ui_knopf", {N(0), N(0), N(120), N(40)});  // the same frame sees the same press
        frame();
    }
    EXPECT_EQ(clicks, "1100000000");
    sys().set_mouse_button(tovu::platform::MouseButton::Left, false);
    frame();
    frame();
    sys().set_mouse_button(tovu::platform::MouseButton::Left, true);
    frame();
    EXPECT_EQ(c("ui_button", {N(0), N(0), N(120), N(40)}), "1");
    // Moving in while held does not click.
    sys().move_mouse(150, 80);
    frame();
    sys().move_mouse(50, 20);
    frame();
    EXPECT_EQ(c("ui_button", {N(0), N(0), N(120), N(40)}), "0");
}

// One press at (40, 100) serves the whole table, as no frame is presented between the rows.
TEST_F(UiBuiltins, InteractiveWidgetsFollowTheMouse) {
    EXPECT_EQ(c("gfx_window", {N(320), N(200), S("ui")}), "()");
    sys().move_mouse(40, 100);
    sys().set_mouse_button(tovu::platform::MouseButton::Left, true);
    frame();
    // Results follow from the pointer: the slider gives 40 / 160 = 0.25, the stepper's minus side
    // gives 5 - 2 = 3, and three tabs of 80 pixels put x = 40 in tab 0. A slider of zero width has
    // no position to compute and keeps its value. The pad gives 3 with the pointer 40 pixels below
    // its position, 1 right on it and 0 when far away.
    struct Case {
        const char* name;
        std::vector<Value> args;
        const char* result;
    } cases[] = {
        {"ui_slider", {N(0), N(100), N(160), N(0), N(0), N(1)}, "0.25"},
        {"ui_slider", {N(0), N(100), N(0), N(0.5), N(0), N(1)}, "0.5"},  // zero width, pointer outside its zone
        {"ui_toggle", {N(30), N(90), N(52), N(24), N(0)}, "1"},
        {"ui_checkbox", {N(30), N(90), N(20), N(1)}, "0"},
        {"ui_stepper", {N(30), N(90), N(120), N(28), N(5), N(2)}, "3"},
        {"ui_tabs", {N(0), N(90), N(240), N(28), N(3), N(2)}, "0"},
        {"ui_dpad", {N(40), N(60), N(50)}, "3"},
        {"ui_dpad", {N(40), N(100), N(50)}, "1"},
        {"ui_dpad", {N(200), N(100), N(50)}, "0"},
        {"ui_hot", {N(40), N(100)}, "true"},
    };
    for (const Case& cs : cases) EXPECT_EQ(c(cs.name, cs.args), cs.result) << cs.name;
    frame();  // still held: only the dragging widgets react
    // A toggle needs a fresh press and keeps its value here, while the slider goes on following
    // the pointer: 40 / 80 x 10 = 5.
    EXPECT_EQ(c("ui_toggle", {N(30), N(90), N(52), N(24), N(0)}), "0");
    EXPECT_EQ(c("ui_slider", {N(0), N(100), N(80), N(0), N(0), N(10)}), "5");
}

TEST_F(UiBuiltins, WidgetsPaintTheCanvas) {
    canvas(120, 60);
    // At 0.5 the fill runs from x = 10 to 60, so x = 30 is filled and x = 80 is empty. Fill and
    // outline use the second and third theme colours.
    EXPECT_EQ(c("ui_progress", {N(10), N(10), N(100), N(12), N(0.5)}), "()");
    EXPECT_EQ(px(30, 16), 0x28FFB4u);
    EXPECT_EQ(px(80, 16), 0u);
    EXPECT_EQ(px(60, 10), 0x2C3E64u);  // outline on top
    // Text and frame are drawn in the current drawing colour, not in a theme colour.
    ctx().colour = 0xFF00FF;
    EXPECT_EQ(c("ui_text", {N(10), N(30), N(16), S("I")}), "()");
    EXPECT_EQ(px(14, 35), 0xFF00FFu);  // the stem of I at 10 + 0.5 * 9.92
    EXPECT_EQ(c("ui_frame", {N(80), N(30), N(30), N(20)}), "()");
    EXPECT_EQ(px(80, 30), 0xFF00FFu);
    EXPECT_EQ(px(95, 40), 0u);
    EXPECT_EQ(c("ui_vignette", {N(0)}), "()");
    EXPECT_EQ(px(0, 30), 0u);
    // Additive blend adds the fill onto what is there.
    canvas(20, 20, 0x101010);
    ctx().user_blend = 1;
    // The blue 0x10 is added to the grey background, 0x10 + 0x10 = 0x20, while red and green gain
    // nothing.
    EXPECT_EQ(c("ui_bar", {N(0), N(0), N(20), N(20), N(1), N(1), N(0), N(0), N(16)}), "()");
    EXPECT_EQ(px(10, 10), 0x101020u);
}

TEST_F(UiBuiltins, Easing) {
    struct Case {
        const char* name;
        std::vector<Value> args;
        const char* result;
    } cases[] = {
        {"tween_ease", {N(10), N(20), N(0.5)}, "15"},
        {"tween_ease", {N(10), N(20), N(0.5), S("Smooth")}, "15"},
        {"tween_ease", {N(0), N(1), N(0.5), S("quad in out")}, "0.5"},
        {"tween_ease", {N(0), N(100), N(0.25), S("nope")}, "25"},
        {"tween_ease", {N(5)}, "5"},
        {"tween_ease", {}, "0"},
        {"tween_lisse", {N(0), N(10), N(9), N(3)}, "10"},
        {"tween_ease", {N(0), N(10), S("0.5"), S("quadin")}, "2.5"},
        {"ease", {S("Quad-Out"), N(0.5)}, "0.75"},
        {"ease", {S("sine"), N(0.5)}, "0.5"},
        {"ease", {S("sine_inout"), N(0.25)}, "0.1464466154575348"},
        {"ease", {S("sine_in_out"), N(0.25)}, "0.125"},
        {"ease", {}, "0"},
        {"ease", {S("quadout"), N(0.5)}, "0.5"},
        {"ease", {S("cubic_in_out"), N(0.25)}, "0.125"},
        {"ease", {S("cubic_inout"), N(0.25)}, "0.0625"},
        {"ease", {S("linear"), N(-4)}, "0"},
    };
    for (const Case& cs : cases) EXPECT_EQ(c(cs.name, cs.args), cs.result) << cs.name;
    EXPECT_EQ(c("tween_ease", {N(0), S("x")}).substr(0, 6), "error:");
}

// Installs a sound engine on a fake device, then compares what the built-in plays with a reference
// mixer fed the expected tones. Both run the same mixing code at 48000 Hz, so the samples must
// match exactly.
TEST_F(UiBuiltins, SoundsPlayOnTheInterpretersOutput) {
    using tovu::sound::BlipRequest;
    using tovu::sound::WaveShape;
    auto host = std::make_unique<tovu::platform::FakeAudioHost>();
    tovu::platform::FakeDeviceSpec spec;
    spec.name = "speakers";
    spec.default_output = tovu::platform::StreamConfig{2, 48000, tovu::platform::SampleFormat::F32, std::nullopt};
    auto dev = host->add_output(spec);
    host->set_default_output(dev);
    auto started = tovu::sound::start_sound_engine(*host);
    ASSERT_EQ(started.index(), 0u);
    in->sound = std::make_shared<SoundOutput>();
    // Marks the start as already attempted, so the built-in uses the engine installed here.
    in->sound->tried = true;
    // Moving the pointer does not move the host object itself, so the engine started on it still
    // refers to a live host.
    in->sound->host = std::move(host);
    in->sound->engine = std::get<0>(std::move(started));

    struct Case {
        std::vector<Value> args;
        std::vector<BlipRequest> blips;
    };
    const BlipRequest click{720, 0.26f, 0.05f, WaveShape::Square};
    const Case cases[] = {
        {{S("tick")}, {{1500, 0.12f, 0.02f, WaveShape::Square}}},
        {{S("hover")}, {{880, 0.10f, 0.04f, WaveShape::Sine}}},
        {{S("toggle")}, {{520, 0.22f, 0.05f, WaveShape::Triangle}}},
        {{S("error")}, {{180, 0.30f, 0.16f, WaveShape::Saw}, {140, 0.30f, 0.18f, WaveShape::Saw}}},
        {{S("confirm")}, {{660, 0.22f, 0.07f, WaveShape::Square}, {990, 0.18f, 0.10f, WaveShape::Square}}},
        {{S("click")}, {click}},
        {{}, {click}},
        {{S("Error")}, {click}},  // names are compared exactly
        {{N(3)}, {click}},
    };
    for (const Case& k : cases) {
        ASSERT_EQ(c("ui_sound", k.args), "()");
        // The blips start together; 0.2 s covers the longest one.
        tovu::sound::MixerState ref(48000);
        for (const BlipRequest& b : k.blips) tovu::sound::queue_blip(ref, b);
        // 9600 stereo frames are 0.2 s, and the longest tone of 0.18 s ends after 8640. Pulling
        // past the end leaves the engine silent for the next case.
        const std::vector<float> got = dev->pull_f32(2 * 9600);
        float peak = 0;
        for (std::size_t f = 0; f < 9600; ++f) {
            const tovu::sound::Frame want = tovu::sound::mix_frame(ref);
            ASSERT_EQ(got[2 * f], want.left) << k.blips[0].frequency << " frame " << f;
            ASSERT_EQ(got[2 * f + 1], want.right);
            peak = std::max(peak, std::fabs(got[2 * f]));
        }
        EXPECT_GT(peak, 0.04f);  // the quietest, "hover", peaks at tanh(0.10 / 2)
        // The reference has run out of tones, which confirms that the pulled stretch covered them
        // completely.
        EXPECT_TRUE(ref.blips.empty());
    }
}

// Two calls produce one message, because the failed start is remembered: the sound state exists
// afterwards but holds no engine.
TEST_F(UiBuiltins, SoundWithoutAnOutputDeviceDoesNothing) {
    // The headless devices have no sound card: the start fails once, loudly,
    // and the built-in goes on without sound.
    std::string err;
    set_stderr_capture(&err);
    EXPECT_EQ(c("ui_sound", {S("error")}), "()");
    EXPECT_EQ(c("ui_sound"), "()");
    set_stderr_capture(nullptr);
    EXPECT_EQ(err, "audio init failed (no sound): no default audio output device\n");
    ASSERT_TRUE(in->sound);
    EXPECT_EQ(in->sound->engine, nullptr);
}
