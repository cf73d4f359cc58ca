// The window, input and gamepad built-ins on the headless facility.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/headless_gamepad.h"
#include "platform/headless_window.h"
#include "builtins/gfx/canvas_items.h"
#include "builtins/install.h"
#include "builtins/gfx/graphics_state.h"
#include "runtime/test_support.h"

using namespace tovu::runtime;
using namespace tovu::runtime::testing;

namespace {

// Runs the built-ins by name through call() and compares the text they answer, then looks behind
// them at the graphics state and the headless window system. A test gets a fresh interpreter,
// while the gamepad state lives on the thread and is reset both before and after. Input is
// scripted on sys(): in windowed mode it is taken in by the next show, in fullscreen the queries
// see it without one. Scripted pads arrive by two routes: the gamepad_ family reads a library set
// on the thread, the pad_ family one installed through the devices.
class WindowBuiltins : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("TOVU_HEADLESS", "1", 1);
        ::unsetenv("TOVU_FPS_CAP");
        // The gamepad state belongs to the thread: earlier tests may have
        // built it on another library.
        reset_thread_gamepads();
        in = interp_new();
    }
    void TearDown() override {
        // The interpreter goes first, while the gamepad state it may have used still exists.
        in.reset();
        // scripted_pads() hands the thread's state the address of pad_clock, a member of this
        // fixture. The state outlives the fixture, so it has to be dropped here or a later test on
        // this thread would hold a dangling clock.
        reset_thread_gamepads();
        ::unsetenv("TOVU_HEADLESS");
    }
    tovu::gfx::GfxContext& ctx() { return graphics(*in).ctx; }
    // The cast is to a reference, so a window system of another type throws std::bad_cast instead
    // of giving a null pointer. This relies on TOVU_HEADLESS being set before interp_new().
    tovu::platform::HeadlessWindowSystem& sys() {
        return dynamic_cast<tovu::platform::HeadlessWindowSystem&>(*graphics(*in).system);
    }
    // Scripted pads for the gamepad built-ins of this thread.
    tovu::platform::HeadlessGamepads& scripted_pads() {
        auto lib = std::make_unique<tovu::platform::HeadlessGamepads>();
        // Taken before the move: moving the unique_ptr hands over ownership but leaves the object
        // where it is. The reference stays good until the next reset_thread_gamepads().
        tovu::platform::HeadlessGamepads& pads = *lib;
        reset_thread_gamepads(std::move(lib), &pad_clock);
        return pads;
    }
    // Moves only when a test advances it, so rumble lengths can be checked to the millisecond
    // without sleeping.
    tovu::platform::ManualClock pad_clock;
    std::unique_ptr<Interpreter> in;
};

}  // namespace

TEST_F(WindowBuiltins, OpeningArguments) {
    // A negative size is not an error: -5 becomes a width of 0 and the window still opens.
    EXPECT_EQ(call(*in, "gfx_window", {N(-5), N(10)}), "()");
    EXPECT_EQ(ctx().canvas.width, 0u);
    EXPECT_EQ(ctx().canvas.height, 10u);
    // The fourth number is a switch with its threshold between 0.5 and 0.6. It is not truncated as
    // the vsync argument is, since 0.6 would then read as off.
    EXPECT_EQ(call(*in, "gfx_window", {N(8), N(6), S("x"), N(0.5)}), "()");
    EXPECT_FALSE(ctx().auto_resize);
    EXPECT_EQ(call(*in, "open_window", {N(8), N(6), S("x"), N(0.6)}), "()");
    EXPECT_TRUE(ctx().auto_resize);
    EXPECT_EQ(call(*in, "get_width", {}), "8");
    EXPECT_EQ(call(*in, "高", {}), "6");
    // The refused size leaves the earlier canvas in place, so the width still reads 8 afterwards.
    EXPECT_EQ(call(*in, "gfx_window", {N(1e9), N(10)}), "error: cannot open window: size 1000000000x10 is too large");
    EXPECT_EQ(call(*in, "get_width", {}), "8");
    // A text that is no number is accepted as the fullscreen width and the screen's own size is
    // used. The scaled opening below is stricter and answers an error for such a text.
    EXPECT_EQ(call(*in, "fullscreen", {S("t"), S("abc")}), "()");
    EXPECT_EQ(call(*in, "get_width", {}), "1920");
    EXPECT_EQ(call(*in, "get_height", {}), "1080");
    // The canvas is the screen divided by the scale: 1920 / 4 = 480 and 1080 / 4 = 270.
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
    // Opening a window does not restart the counter: one frame was shown before it and one after,
    // which makes 2.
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
    // FrameDuration holds seconds and nanoseconds. With vsync off the target is 10000 ns, that is
    // 10 microseconds per frame.
    EXPECT_EQ(ctx().window->limiter().target(), (tovu::platform::FrameDuration{0, 10000}));
    call(*in, "vsync", {});
    EXPECT_TRUE(ctx().vsync);
    // Rates below 1 are raised to 1 frame per second, which gives a target of one whole second and
    // avoids dividing by zero.
    for (double fps : {0.0, -3.0}) {
        call(*in, "set_fps", {N(fps)});
        EXPECT_EQ(ctx().window->limiter().target(), (tovu::platform::FrameDuration{1, 0}));
    }
    call(*in, "set_fps", {});
    // The default is 60 frames per second. The period is worked out in single precision, hence
    // 16666668 ns where exact rounding would give 16666667.
    EXPECT_EQ(ctx().window->limiter().target(), (tovu::platform::FrameDuration{0, 16666668}));
    EXPECT_EQ(call(*in, "set_fps", {S("fast")}).rfind("error: ", 0), 0u);
}

TEST_F(WindowBuiltins, PacingBeforeAndAcrossOpenings) {
    using tovu::platform::FrameDuration;
    EXPECT_EQ(call(*in, "set_fps", {N(5)}), "()");  // no window: nothing to pace
    EXPECT_EQ(call(*in, "垂直同步", {N(0)}), "()");  // stored for the next opening
    call(*in, "gfx_window", {N(4), N(4)});
    // The earlier set_fps(5) would have meant 200 ms. It left no trace, while the stored vsync
    // flag did decide the target.
    EXPECT_EQ(ctx().window->limiter().target(), (FrameDuration{0, 10000}));
    call(*in, "set_fps", {N(2.5)});  // whole frames per second: 2
    EXPECT_EQ(ctx().window->limiter().target(), (FrameDuration{0, 500000000}));
    // NaN ends up at the lowest rate, 1 frame per second, like zero and negative rates.
    call(*in, "set_fps", {N(std::nan(""))});
    EXPECT_EQ(ctx().window->limiter().target(), (FrameDuration{1, 0}));
    call(*in, "target_fps", {N(30)});
    // The 30 frames per second asked for just above are lost here, so a program has to set its
    // rate again after reopening.
    call(*in, "gfx_window", {N(4), N(4)});  // a new window is paced from the vsync flag again
    EXPECT_EQ(ctx().window->limiter().target(), (FrameDuration{0, 10000}));
    ::setenv("TOVU_FPS_CAP", "25", 1);
    // The cap is set after the window was opened and removed right after this call, so the
    // variable must be read during the call itself. With no argument the switch means on.
    call(*in, "set_vsync", {});
    ::unsetenv("TOVU_FPS_CAP");
    // The float nearest to 0.04 lies slightly below it, and cutting to whole nanoseconds gives
    // 39999999 instead of 40000000.
    EXPECT_EQ(ctx().window->limiter().target(), (FrameDuration{0, 39999999}));  // single-precision 1/25
    call(*in, "vsync", {N(-0.9)});  // truncates to 0: off
    EXPECT_FALSE(ctx().vsync);
    // -1 stays nonzero after truncation, so a negative number can switch vsync on.
    call(*in, "vsync", {N(-1)});
    EXPECT_TRUE(ctx().vsync);
}

TEST_F(WindowBuiltins, InputWithoutEvents) {
    call(*in, "gfx_window", {N(4), N(4)});
    call(*in, "show", {});
    EXPECT_EQ(call(*in, "key_down", {S("a")}), "false");
    EXPECT_EQ(call(*in, "key_pressed", {S("return")}), "false");
    // An unknown key name reads as a key that is not held; it is no error.
    EXPECT_EQ(call(*in, "key_down", {S("banana")}), "false");
    EXPECT_EQ(call(*in, "mouse_scroll_x", {}), "0");
    EXPECT_EQ(call(*in, "mouse_down", {}), "false");
    EXPECT_EQ(call(*in, "mouse_dx", {}), "0");
    // The typing buffer stores text, so the number is kept as "42".
    EXPECT_EQ(call(*in, "text_set", {N(42)}), "()");
    EXPECT_EQ(call(*in, "text_get", {}), "42");
    EXPECT_EQ(call(*in, "text_poll", {}), "42");
    EXPECT_EQ(call(*in, "text_clear", {}), "()");
    EXPECT_EQ(call(*in, "text_get", {}), "");
}

// The two families answer differently: pad_ queries say true or false and pad_poll gives the
// number of pads, while gamepad_ queries say 1 or 0 and gamepad_poll gives nothing.
TEST_F(WindowBuiltins, PadsAndGamepads) {
    EXPECT_EQ(call(*in, "pad_poll", {}), "0");
    EXPECT_EQ(call(*in, "pad_button", {N(0), S("a")}), "false");
    EXPECT_EQ(call(*in, "pad_button", {N(0), S("banana")}), "false");
    EXPECT_EQ(call(*in, "pad_button", {S("x"), S("a")}).rfind("error: ", 0), 0u);
    EXPECT_EQ(call(*in, "pad_lx", {N(7)}), "0");
    // 256 is cut to its low 8 bits and means slot 0, which is empty here.
    // PadBuiltinsSeeTheInstalledPads asks the same with a pad in that slot.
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

// The pad built-ins read the installed gamepad library: scripted pads stand
// in for a real one.
class SharedPads final : public tovu::platform::GamepadLibrary {
public:
    // The library factory has to return a unique_ptr, yet the test must keep scripting the same
    // pads. This thin forwarder is what gets handed over, and the shared pointer keeps the pads
    // alive for both sides.
    explicit SharedPads(std::shared_ptr<tovu::platform::HeadlessGamepads> pads) : pads_(std::move(pads)) {}
    std::string name() const override { return pads_->name(); }
    std::unique_ptr<tovu::platform::GamepadContext> create() override { return pads_->create(); }

private:
    std::shared_ptr<tovu::platform::HeadlessGamepads> pads_;
};

TEST_F(WindowBuiltins, PadBuiltinsSeeTheInstalledPads) {
    using tovu::platform::PadAxis;
    using tovu::platform::PadButton;
    auto pads = std::make_shared<tovu::platform::HeadlessGamepads>();
    tovu::builtins::Devices devices = tovu::builtins::headless_devices();
    devices.gamepad_library = [pads] { return std::make_unique<SharedPads>(pads); };
    // The interpreter was made in SetUp, before this install, and still sees the new pads. The
    // library is therefore looked up when a pad built-in runs, not when the interpreter is built.
    tovu::builtins::install(devices);
    // The installed devices outlast the test, so they are put back on scope exit, including an
    // early return or an exception. Declared last, the guard runs before the test's own references
    // to the pads and devices go.
    struct Restore {
        ~Restore() { tovu::builtins::install(tovu::builtins::headless_devices()); }
    } restore;
    EXPECT_EQ(call(*in, "pad_poll", {}), "0");  // no pad yet: the state exists, the count is 0
    EXPECT_EQ(call(*in, "pad_connected", {N(0)}), "false");
    // 7 is the library's id for the pad, not its slot. The pad takes the first free slot, so the
    // built-ins address it as 0.
    pads->add_pad(7, "first");
    pads->set_button(7, PadButton::South, true);
    pads->set_axis(7, PadAxis::LeftY, 0.5f);
    pads->set_axis(7, PadAxis::LeftX, 0.25f);
    pads->set_axis(7, PadAxis::LeftTrigger, 0.75f);
    // The trigger is scripted twice, as an axis and as a button; pad_lt reads the former and
    // pad_button with "lt" the latter.
    pads->set_button(7, PadButton::LeftTrigger, true);
    pads->set_button(7, PadButton::Guide, true);
    EXPECT_EQ(call(*in, "pad_poll", {}), "1");
    EXPECT_EQ(call(*in, "pad_button", {N(0), S("home")}), "true");
    EXPECT_EQ(call(*in, "pad_count", {}), "1");
    EXPECT_EQ(call(*in, "pad_connected", {N(0)}), "true");
    EXPECT_EQ(call(*in, "pad_connected", {N(256)}), "true");  // only the low 8 bits
    EXPECT_EQ(call(*in, "pad_connected", {N(1)}), "false");
    // Names ignore case in this family and have aliases: "A", "a" and "cross" all mean the south
    // button. gamepad_button does tell "A" from "a".
    EXPECT_EQ(call(*in, "pad_button", {N(0), S("A")}), "true");
    EXPECT_EQ(call(*in, "pad_pressed", {N(0), S("cross")}), "true");
    EXPECT_EQ(call(*in, "pad_button", {N(7), S("a")}), "false");  // slot 7 of 4
    EXPECT_EQ(call(*in, "pad_ly", {N(0)}), "-0.5");  // stick y negated
    EXPECT_EQ(call(*in, "pad_lx", {}), "0.25");
    EXPECT_EQ(call(*in, "pad_lt", {N(0)}), "0.75");
    EXPECT_EQ(call(*in, "pad_button", {N(0), S("lt")}), "true");
    EXPECT_EQ(call(*in, "pad_rumble", {N(0), N(1), N(100)}), "()");
    // South is still held during this second poll. The press edge ends while the held state goes
    // on.
    EXPECT_EQ(call(*in, "pad_poll", {}), "1");
    EXPECT_EQ(call(*in, "pad_pressed", {N(0), S("a")}), "false");  // a press lasts one poll
    EXPECT_EQ(call(*in, "pad_button", {N(0), S("a")}), "true");
    pads->set_button(7, PadButton::South, false);
    // The release shows only after a poll, because the queries answer from the last polled state.
    call(*in, "pad_poll", {});
    EXPECT_EQ(call(*in, "pad_button", {N(0), S("a")}), "false");
    // A second pad takes the next slot.
    pads->add_pad(8, "second");
    pads->set_button(8, PadButton::East, true);
    EXPECT_EQ(call(*in, "pad_poll", {}), "2");
    EXPECT_EQ(call(*in, "pad_button", {N(1), S("b")}), "true");
    EXPECT_EQ(call(*in, "pad_button", {N(0), S("b")}), "false");
}

TEST_F(WindowBuiltins, GamepadBuiltinsFollowTheActivePad) {
    using tovu::platform::PadAxis;
    using tovu::platform::PadButton;
    // These pads are set on the thread's gamepad state directly, without installing devices, so no
    // restore guard is needed; TearDown drops them.
    auto& pads = scripted_pads();
    pads.add_pad(1, "one");
    pads.add_pad(2, "two", false);
    // Input on pad 2 makes it the active one at the next poll, although pad 1 was added first.
    pads.set_button(2, PadButton::South, true);
    EXPECT_EQ(call(*in, "gamepad_any", {}), "0");  // nothing before the first poll
    EXPECT_EQ(call(*in, "gamepad_poll", {}), "()");
    EXPECT_EQ(call(*in, "gamepad_any", {}), "1");
    EXPECT_EQ(call(*in, "gamepad_button", {S("a")}), "1");
    EXPECT_EQ(call(*in, "จอยปุ่ม", {S("a")}), "1");
    EXPECT_EQ(call(*in, "gamepad_button", {S("A")}), "0");  // case-sensitive here
    EXPECT_EQ(call(*in, "gamepad_button", {}), "0");
    pads.set_axis(2, PadAxis::LeftY, 0.25f);
    EXPECT_EQ(call(*in, "استطلع_يد_اللعب", {}), "()");
    // The stick's y comes through with its sign unchanged here, whereas pad_ly negates it.
    EXPECT_EQ(call(*in, "gamepad_axis", {S("ly")}), "0.25");
    EXPECT_EQ(call(*in, "ציר_בקר_משחק", {S("ly")}), "0.25");
    EXPECT_EQ(call(*in, "gamepad_axis", {S("LY")}), "0");
    // The call still answers normally when the active pad cannot rumble; the request has no
    // effect.
    EXPECT_EQ(call(*in, "gamepad_rumble", {N(1), N(1), N(100)}), "()");
    EXPECT_EQ(pads.rumbles_started(), 0);  // pad 2 has no force feedback
    // Start on pad 1: it becomes the active pad, and "return" hears the edge.
    pads.set_button(1, PadButton::Start, true);
    // Start is already down on the pad, but the edge is noticed by gamepad_poll, so nothing is
    // heard before it.
    EXPECT_EQ(call(*in, "key_pressed", {S("return")}), "false");
    call(*in, "gamepad_poll", {});
    EXPECT_EQ(call(*in, "key_pressed", {S("return")}), "true");
    EXPECT_EQ(call(*in, "key_pressed", {S("enter")}), "true");
    EXPECT_EQ(call(*in, "key_pressed", {S("Return")}), "false");
    // Pad 2 still holds its south button. The answer is 0 because the active pad is now pad 1.
    EXPECT_EQ(call(*in, "gamepad_button", {S("a")}), "0");
    call(*in, "gamepad_poll", {});
    // Start is still held, but its edge lasted a single poll.
    EXPECT_EQ(call(*in, "key_pressed", {S("return")}), "false");
    // Rumble: kept for its length plus 50 ms on the injected clock.
    EXPECT_EQ(call(*in, "gamepad_rumble", {N(2), N(-1), N(100)}), "()");
    EXPECT_EQ(pads.rumbles_playing(), 1);
    // The rumble runs until 100 + 50 = 150 ms. At 149 ms the poll leaves it playing, and one
    // millisecond later the poll ends it.
    pad_clock.advance_ms(149);
    call(*in, "gamepad_poll", {});
    EXPECT_EQ(pads.rumbles_playing(), 1);
    pad_clock.advance_ms(1);
    call(*in, "gamepad_poll", {});
    EXPECT_EQ(pads.rumbles_playing(), 0);
    // The first strength is the weak motor's, the second the strong motor's.
    struct Case {
        std::vector<Value> args;
        // Strengths scale to 16 bits and are cut, not rounded: 0.5 * 65535 = 32767.5 gives 32767
        // and 0.25 gives 16383. NaN counts as 0, and a text holding a number is converted.
        uint16_t weak, strong;
        // The length in ticks of 50 ms, rounded up: 50 ms is 1 tick and 51 ms is 2. A negative
        // length gives 0. A huge one is first held to the 32-bit limit, and 4294967295 / 50 rounds
        // up to 85899346.
        uint32_t ticks;
    } cases[] = {
        {{N(2), N(-1), N(100)}, 65535, 0, 2},
        {{N(0.5)}, 32767, 0, 4},  // 200 ms by default
        {{S("0.25"), N(1), N(-5)}, 16383, 65535, 0},
        {{N(std::nan("")), N(1), N(1e12)}, 0, 65535, 85899346},
        {{N(1), N(0), N(50)}, 65535, 0, 1},
        {{N(1), N(0), N(51)}, 65535, 0, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(call(*in, "จอยสั่น", c.args), "()");
        EXPECT_EQ(pads.last_strong(), c.strong);
        EXPECT_EQ(pads.last_weak(), c.weak);
        EXPECT_EQ(pads.last_ticks(), c.ticks);
    }
    EXPECT_EQ(call(*in, "gamepad_list", {}),
              "1: \"one\" connected=true rumble=true map=SdlMappings\n"
              "2: \"two\" connected=true rumble=false map=SdlMappings\n");
}

TEST_F(WindowBuiltins, GamepadStateBelongsToTheThread) {
    scripted_pads().add_pad(1, "one");
    std::string elsewhere;
    // The new thread builds its own gamepad state from the default headless library, which has no
    // pads. Joining at once keeps the interpreter in use by one thread at a time and makes the
    // result ready to read.
    std::thread([&] { elsewhere = call(*in, "gamepad_list", {}); }).join();
    EXPECT_EQ(elsewhere, "(no gamepads seen by headless \xE2\x80\x94 try the controller's PC/X-input mode)\n");
    EXPECT_EQ(call(*in, "gamepad_list", {}), "1: \"one\" connected=true rumble=true map=SdlMappings\n");
}

TEST_F(WindowBuiltins, GamepadLibraryThatCannotStart) {
    // The failure is arranged after the library was handed over and still takes effect, so the
    // context is created on first use. The queries then answer neutrally, and gamepad_list is
    // where the failure can be seen.
    scripted_pads().fail_create(true);
    EXPECT_EQ(call(*in, "gamepad_poll", {}), "()");
    EXPECT_EQ(call(*in, "gamepad_any", {}), "0");
    EXPECT_EQ(call(*in, "gamepad_axis", {S("lx")}), "0");
    EXPECT_EQ(call(*in, "gamepad_rumble", {N(1), N(1)}), "()");
    EXPECT_EQ(call(*in, "key_pressed", {S("return")}), "false");
    EXPECT_EQ(call(*in, "gamepad_list", {}), "(headless failed to initialise)\n");
}

TEST_F(WindowBuiltins, WindowedKeysAndMouse) {
    using tovu::platform::MouseButton;
    call(*in, "gfx_window", {N(100), N(50)});
    sys().press_key(0x41);
    sys().move_mouse(10, 20);
    sys().set_mouse_button(MouseButton::Middle, true);
    sys().scroll_wheel(-2);
    call(*in, "show", {});
    struct Case {
        const char* name;
        std::vector<Value> args;
        const char* want;
    };
    // The frame number only labels a failed expectation; the caller has to run show itself before
    // checking.
    auto check = [&](const std::vector<Case>& cases, int frame) {
        for (const auto& c : cases) EXPECT_EQ(call(*in, c.name, c.args), c.want) << c.name << " frame " << frame;
    };
    check({{"key_down", {S("a")}, "true"},
           {"按键", {S("a")}, "true"},
           {"key_down", {S("A")}, "false"},
           {"key_down", {}, "false"},
           {"key_pressed", {S("a")}, "true"},
           {"キー押した", {S("a")}, "true"},  // twice in one frame
           {"key_pressed", {S("return")}, "false"},
           {"mouse_x", {}, "10"},
           {"mouse_y", {}, "20"},
           {"mouse_dx", {}, "0"},  // no earlier position
           {"mouse_down", {}, "false"},
           {"mouse_down_middle", {}, "true"},
           {"เมาส์กลาง", {}, "true"},
           {"mouse_down_right", {}, "false"},
           {"mouse_scroll", {}, "-2"},
           {"滚轮", {}, "-2"},
           {"mouse_scroll_x", {}, "0"}},
          1);
    // Deltas compare the positions of two shown frames: 15 - 10 = 5 and 17 - 20 = -3.
    sys().move_mouse(15, 17);
    sys().set_mouse_button(MouseButton::Middle, false);
    sys().set_mouse_button(MouseButton::Right, true);
    sys().scroll_wheel(std::nanf(""));
    call(*in, "show", {});
    // The key was never released, so it still reads as down, but its press belonged to the frame
    // before.
    check({{"key_down", {S("a")}, "true"},
           {"key_pressed", {S("a")}, "false"},
           {"mouse_dx", {}, "5"},
           {"鼠ΔX", {}, "5"},
           {"mouse_dy", {}, "-3"},
           {"мышь_dy", {}, "-3"},
           {"mouse_down_middle", {}, "false"},
           {"mouse_down_right", {}, "true"},
           {"เมาส์ขวา", {}, "true"},
           {"mouse_scroll", {}, "0"}},  // NaN reads as 0
          2);
    // The key and the right button are still physically held; without focus they read as up.
    sys().set_focus(false);
    call(*in, "show", {});
    check({{"key_down", {S("a")}, "false"},
           {"mouse_down_right", {}, "false"},
           {"mouse_x", {}, "15"}},  // the position is not held back
          3);
    sys().set_focus(true);
    // Keys stay muted for four frames after focus returns (frames 4 to 7 of this test), and the
    // still-held ones come back in the fifth.
    for (int i = 0; i < 4; ++i) {
        call(*in, "show", {});
        EXPECT_EQ(call(*in, "key_down", {S("a")}), "false") << i;
    }
    call(*in, "show", {});
    check({{"key_down", {S("a")}, "true"}, {"mouse_down_right", {}, "true"}}, 8);
}

TEST_F(WindowBuiltins, FullscreenKeysAndTyping) {
    call(*in, "fullscreen", {S("t"), N(64), N(32)});
    // No show follows the scripted keys in this test: in fullscreen the queries pick them up by
    // themselves.
    sys().press_key(0xA1);  // right Shift
    sys().press_key(0x32);
    EXPECT_EQ(call(*in, "key_down", {S("2")}), "true");
    EXPECT_EQ(call(*in, "key_down", {S("rshift")}), "true");
    EXPECT_EQ(call(*in, "text_poll", {}), "@");  // the press goes to typing
    // A press goes to whichever reader asks first. text_poll has just turned it into "@", so
    // nothing is left for key_pressed.
    EXPECT_EQ(call(*in, "key_pressed", {S("2")}), "false");
    sys().press_key(0x20);
    EXPECT_EQ(call(*in, "key_pressed", {S("space")}), "true");
    EXPECT_EQ(call(*in, "key_pressed", {S("space")}), "false");
    // This time key_pressed took the space, so it never reaches the text. Polling does not empty
    // the buffer either, which is why "@" is still there.
    EXPECT_EQ(call(*in, "text_poll", {}), "@");
    sys().set_focus(false);
    sys().press_key(0x41);
    EXPECT_EQ(call(*in, "key_down", {S("a")}), "false");  // not the foreground window
    EXPECT_EQ(call(*in, "text_poll", {}), "@");
}

TEST_F(WindowBuiltins, OnlyNumberConversionsFail) {
    // Conversion is strict: an empty text and " 1" with its leading space both fail. The slot is
    // converted before the button name is looked at, so an unknown name does not hide a bad slot.
    struct Case {
        const char* name;
        std::vector<Value> args;
        const char* want;
    } failing[] = {
        {"pad_lx", {S("x")}, "error: cannot convert 'x' to number"},
        {"pad_ly", {S("x")}, "error: cannot convert 'x' to number"},
        {"pad_rx", {S("x")}, "error: cannot convert 'x' to number"},
        {"pad_ry", {S("x")}, "error: cannot convert 'x' to number"},
        {"pad_lt", {S("x")}, "error: cannot convert 'x' to number"},
        {"pad_rt", {L({N(1)})}, "error: expected number, got List([Number(1.0)])"},
        {"pad_button", {S("x"), S("a")}, "error: cannot convert 'x' to number"},
        {"pad_button", {S("x"), S("banana")}, "error: cannot convert 'x' to number"},
        {"pad_pressed", {S(" 1"), S("a")}, "error: cannot convert ' 1' to number"},
        {"pad_connected", {S("")}, "error: cannot convert '' to number"},
        {"pad_rumble", {S("p")}, "error: cannot convert 'p' to number"},
        {"pad_rumble", {N(0), S("hard")}, "error: cannot convert 'hard' to number"},
        {"pad_rumble", {N(0), N(1), S("long")}, "error: cannot convert 'long' to number"},
        {"gamepad_rumble", {S("x")}, "error: cannot convert 'x' to number"},
        {"gamepad_rumble", {N(0), S("y")}, "error: cannot convert 'y' to number"},
        {"gamepad_rumble", {N(0), N(0), S("z")}, "error: cannot convert 'z' to number"},
    };
    for (const auto& c : failing) EXPECT_EQ(call(*in, c.name, c.args), c.want) << c.name;
    // Everything else answers something neutral, with or without a window.
    const std::vector<Value> odd = {L({N(1)}), S("x"), B(true)};
    for (const char* name : {"key_down", "key_pressed", "mouse_x", "mouse_y", "mouse_dx", "mouse_dy", "mouse_down",
                             "mouse_down_middle", "mouse_down_right", "mouse_scroll", "mouse_scroll_x", "text_get",
                             "text_poll", "text_clear", "pad_poll", "pad_count", "gamepad_poll", "gamepad_any",
                             "gamepad_button", "gamepad_axis", "gamepad_list"}) {
        // The search is anchored at position 0, so npos means the answer does not begin with
        // "error".
        EXPECT_EQ(call(*in, name, odd).rfind("error", 0), std::string::npos) << name;
    }
    EXPECT_EQ(call(*in, "text_set", odd), "()");
    // The list is stored as its printed text, and the arguments after it are ignored.
    EXPECT_EQ(call(*in, "text_get", {}), "[1]");
    EXPECT_EQ(call(*in, "text_set", {}), "()");
    EXPECT_EQ(call(*in, "text_get", {}), "");
    EXPECT_EQ(call(*in, "pad_lx", {N(-3)}), "0");
    // A slot far beyond the integer range is still a number, so the answer is a plain false.
    EXPECT_EQ(call(*in, "pad_button", {N(1e300), S("a")}), "false");
}

TEST_F(WindowBuiltins, DrawListBuiltins) {
    call(*in, "gfx_window", {N(4), N(4)});
    // The corners reach outside the 4x4 canvas so that the triangle covers all of it. The line
    // runs along the diagonal, which leaves pixel 1 of the first row to the triangle's white.
    EXPECT_EQ(call(*in, "depth_triangle", {N(-1), N(-1), N(9), N(-1), N(-1), N(9), N(2)}), "()");
    EXPECT_EQ(call(*in, "depth_line", {N(0), N(0), N(3), N(3), N(1)}), "()");
    EXPECT_EQ(ctx().draw_list.commands.size(), 2u);
    EXPECT_EQ(call(*in, "render_3d", {}), "()");
    // Rendering empties the list, so a second render would not draw the same pieces again.
    EXPECT_TRUE(ctx().draw_list.commands.empty());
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
    // The two sizes fall back differently: a negative number counts as 0, while a text that is no
    // number gives way to the screen's height.
    EXPECT_EQ(call(*in, "fullscreen", {S("t"), N(-1), S("tall")}), "()");  // negative width: 0
    EXPECT_EQ(call(*in, "get_width", {}), "0");
    EXPECT_EQ(call(*in, "get_height", {}), "1080");
    struct Case {
        std::vector<Value> args;
        const char* width;
        // The scale the window system was asked for. It is truncated and never below 1: 4.9 gives
        // 4 and a width of 1920 / 4 = 480, while NaN and -4 give 1.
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
        EXPECT_EQ(sys().last_options().scale, t.window_scale);
    }
    EXPECT_EQ(call(*in, "gfx_window", {N(8), N(8), N(12)}), "()");  // a number as title
    EXPECT_EQ(sys().last_title(), "12");
    // The flag was set by the fullscreen openings above; an ordinary window has to clear it.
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
        // The failure is spent on one opening, so it is armed again for each name, and the plain
        // opening after the loop succeeds.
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
    EXPECT_EQ(call(*in, "gfx_window", {N(4), N(4), S("t"), S("yes")}).rfind("error: ", 0), 0u);
}

TEST_F(WindowBuiltins, CursorAndCapture) {
    EXPECT_EQ(call(*in, "cursor_hide", {}), "()");  // no window: no counter change
    EXPECT_EQ(sys().cursor_counter(), 0);
    // Without a window the cursor clip is released all the same, but the counter stays put, since
    // no capture had lowered it.
    EXPECT_EQ(call(*in, "release_mouse", {}), "()");
    EXPECT_TRUE(sys().cursor_clip_released());
    EXPECT_EQ(sys().cursor_counter(), 0);
    call(*in, "gfx_window", {N(40), N(20)});
    call(*in, "cursor_hide", {});
    call(*in, "cursor_hide", {});
    call(*in, "cursor_show", {});
    // Hides and shows add up as a counter: -1 - 1 + 1 = -1, so one more show is needed to reach 0.
    EXPECT_EQ(sys().cursor_counter(), -1);
    call(*in, "cursor_show", {});
    EXPECT_EQ(call(*in, "捕鼠", {}), "()");
    // Capturing hides the cursor with one step of the same counter, and release_mouse below takes
    // that step back.
    EXPECT_EQ(sys().cursor_counter(), -1);
    EXPECT_TRUE(ctx().mouse_capture);
    call(*in, "show", {});
    EXPECT_EQ(call(*in, "mouse_dx", {}), "0");
    // Each captured frame puts the cursor back in the middle: half of 40x20 is (20, 10), added to
    // a client origin of (100, 100). That jump is not reported as movement, so mouse_dx stays 0.
    EXPECT_EQ(sys().cursor_position(), (std::pair<int32_t, int32_t>{120, 110}));  // the client centre
    call(*in, "release_mouse", {});
    EXPECT_EQ(sys().cursor_counter(), 0);
    EXPECT_FALSE(ctx().mouse_capture);
}

TEST_F(WindowBuiltins, ScreenshotDefaultNameAndAlias) {
    // The process id keeps test runs that share the temporary folder apart.
    const auto dir = std::filesystem::temp_directory_path() / ("tovu_rt_shot_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    graphics(*in).host->capture_dir = dir.string();
    call(*in, "gfx_window", {N(3), N(2)});
    // The expected name is built before the capture, so it holds only while the headless clock
    // stays in the same second.
    const std::string secs = std::to_string(static_cast<long long>(sys().clock().wall_seconds()));
    const std::string want = "screenshots/ss_" + secs + "_game_3x2.png";
    // The answer is relative to capture_dir, so the file itself is looked for under dir.
    EXPECT_EQ(call(*in, "screenshot", {}), want);
    EXPECT_TRUE(std::filesystem::exists(dir / want));
    // The space and the exclamation mark each become an underscore. With the separator before the
    // size, that makes two in a row.
    EXPECT_EQ(call(*in, "لقطة_شاشة", {S("my shot!")}), "screenshots/ss_" + secs + "_my_shot__3x2.png");
    // Frames are numbered from 0, so the first answer is 0 while the count is already 1.
    EXPECT_EQ(call(*in, "record_frame", {}), "0");
    EXPECT_EQ(call(*in, "record_count", {}), "1");
    EXPECT_TRUE(std::filesystem::exists(dir / "recordings" / "frame_00000.ppm"));
    std::filesystem::remove_all(dir);
}

// A capture never fails: a file that cannot be written still answers its
// path or its frame number, and the frame is counted.
TEST_F(WindowBuiltins, CapturesThatCannotBeWrittenStillAnswer) {
    const auto blocker = std::filesystem::temp_directory_path() / ("tovu_rt_noshot_" + std::to_string(::getpid()));
    std::filesystem::remove_all(blocker);
    // With a plain file at this path no folder can be created below it. The temporary stream
    // closes at the end of the statement, so the file is in place before the first capture.
    std::ofstream(blocker) << "a file where the capture folder would go";
    graphics(*in).host->capture_dir = blocker.string();
    call(*in, "gfx_window", {N(3), N(2)});
    const std::string secs = std::to_string(static_cast<long long>(sys().clock().wall_seconds()));
    EXPECT_EQ(call(*in, "screenshot", {}), "screenshots/ss_" + secs + "_game_3x2.png");
    EXPECT_EQ(call(*in, "record_frame", {}), "0");
    EXPECT_EQ(call(*in, "record_frame", {}), "1");
    EXPECT_EQ(call(*in, "record_count", {}), "2");
    std::filesystem::remove_all(blocker);
}

TEST_F(WindowBuiltins, DrawListBuiltinArgumentOrder) {
    // depth_triangle(x0, y0, x1, y1, x2, y2, depth) and
    // depth_line(x0, y0, x1, y1, depth), in the current colour; missing
    // numbers count as 0.
    ctx().colour = 0x123456;
    // No window is open here: queuing needs the draw list alone.
    EXPECT_EQ(call(*in, "depth_triangle", {N(1), N(2), N(3), N(4), N(5), N(6), N(7)}), "()");
    EXPECT_EQ(call(*in, "depth_line", {N(11), N(12), N(13), N(14), N(15)}), "()");
    EXPECT_EQ(call(*in, "depth_triangle", {N(1), N(2)}), "()");
    // Bound after the last call that adds a piece, because growth of the list could move the
    // elements and leave t and l dangling.
    const auto& cmds = ctx().draw_list.commands;
    ASSERT_EQ(cmds.size(), 3u);
    const tovu::gfx::DrawCmd& t = cmds[0];
    EXPECT_EQ(t.kind, tovu::gfx::kFlatTriangle);
    EXPECT_EQ((std::vector<float>{t.x[0], t.y[0], t.x[1], t.y[1], t.x[2], t.y[2]}),
              (std::vector<float>{1, 2, 3, 4, 5, 6}));
    // The single depth goes to all three corners and to the sorting key, so a flat piece is
    // ordered by the depth it was given.
    EXPECT_EQ((std::vector<float>{t.z[0], t.z[1], t.z[2], t.sort_depth}), (std::vector<float>{7, 7, 7, 7}));
    EXPECT_EQ(t.colour, 0x123456u);
    EXPECT_EQ(t.mark, 0);
    const tovu::gfx::DrawCmd& l = cmds[1];
    EXPECT_EQ(l.kind, tovu::gfx::kSegment);
    EXPECT_EQ((std::vector<float>{l.x[0], l.y[0], l.x[1], l.y[1]}), (std::vector<float>{11, 12, 13, 14}));
    EXPECT_EQ((std::vector<float>{l.z[0], l.z[1], l.sort_depth}), (std::vector<float>{15, 15, 15}));
    EXPECT_EQ(l.colour, 0x123456u);
    // The third triangle was given its first corner alone; its depth and its second corner's x
    // were filled with 0.
    EXPECT_EQ(cmds[2].sort_depth, 0.0f);
    EXPECT_EQ(cmds[2].x[1], 0.0f);
}

// Unlike the built-ins' number arguments, a list item never fails to convert: a text that is no
// number, a unit or a nested list reads as 0, and true reads as 1.
TEST(CanvasItems, ListItemAsNumber) {
    const std::vector<Value> items = {S("2.5"), S("abc"), Value::unit(), B(true), B(false), N(-7), L({N(1)})};
    const double want[] = {2.5, 0, 0, 1, 0, -7, 0};
    for (std::size_t i = 0; i < items.size(); ++i) EXPECT_EQ(list_item_as_f64(items, i), want[i]) << i;
    // An index just past the end, or into an empty list, gives 0 as well, so callers may read
    // optional trailing items without checking the length.
    EXPECT_EQ(list_item_as_f64(items, items.size()), 0.0);
    EXPECT_EQ(list_item_as_f64({}, 0), 0.0);
}
