// Window, frame, display, keyboard, mouse, text and gamepad built-ins: they
// convert their arguments and call the window session of src/gfx.
#include <cmath>
#include <limits>

#include "gfx/draw_list.h"
#include "gfx/flush.h"
#include "gfx/frame_pace.h"
#include "gfx/pixels.h"
#include "runtime/args.h"
#include "runtime/builtin_fns.h"
#include "builtins/gfx/graphics_state.h"
#include "builtins/install.h"
#include "game/input_state.h"
#include "platform/end_signals.h"
#include "runtime/profiler.h"

namespace tovu::runtime {
namespace {

using platform::MouseButton;

// The first call for an interpreter creates its graphics state, so even a query made before a
// window is opened has a context to read.
gfx::GfxContext& builtins_window_ctx_of(Interpreter& in) { return graphics(in).ctx; }
// The host is built together with the graphics state, so the pointer is already set when it is
// dereferenced here.
gfx::WindowHost& host_of(Interpreter& in) { return *graphics(in).host; }

// Reads the argument as a double and then narrows it, passing a failed conversion on to the caller
// as its flow.
Result<float> arg_f32(const Args& args, std::size_t i, double def) {
    auto v = arg_number(args, i, def);
    if (!v) return v.take_flow();
    return static_cast<float>(v.value());
}

// Signed 32-bit, truncated toward zero, saturating, NaN 0.
int32_t to_i32(double v) { return gfx::sat_i32(v); }

int64_t to_i64(double v) {
    // NaN needs its own test: it fails both range comparisons below and would reach the cast,
    // which is undefined for it.
    if (std::isnan(v)) return 0;
    // The literal has no exact double and rounds up to 2^63, the first value that does not fit.
    // With > instead of >=, 2^63 itself would reach the cast and overflow.
    if (v >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
    if (v <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}

Value builtins_window_number(double d) { return Value::number(d); }

}  // namespace

// ---- opening windows ----

BuiltinResult builtin_gfx_window(Interpreter& in, Args& args) {
    // All conversions come before graphics(in), so a bad width, height or resizable argument
    // returns its error with no window opened.
    auto w = arg_count(args, 0, 800);
    if (!w) return w.take_flow();
    auto h = arg_count(args, 1, 600);
    if (!h) return h.take_flow();
    const std::string title = arg_text(args, 2, "Tovu");
    auto resizable = arg_number(args, 3, 0);
    if (!resizable) return resizable.take_flow();
    GraphicsState& g = graphics(in);
    // A set result is the error text, and an empty one means the window opened. The flag counts as
    // on only above 0.5: 1 turns resizing on, while 0.5 and NaN leave it off.
    if (auto e = gfx::open_window(g.ctx, *g.host, w.value(), h.value(), title, resizable.value() > 0.5))
        return Flow::runtime("cannot open window: " + *e);
    return Value::unit();
}

BuiltinResult builtin_fullscreen(Interpreter& in, Args& args) {
    const std::string title = arg_text(args, 0, "Tovu");
    // A size that does not convert falls back to the screen's.
    auto size = [&](std::size_t i) -> std::optional<std::uint64_t> {
        // An absent size must stay distinct from a size of 0, so the argument count is tested
        // first and the default of 0 on the next line is never used.
        if (args.size() <= i) return std::nullopt;
        auto v = arg_count(args, i, 0);
        // Unlike in builtin_gfx_window, the failure is dropped here and the script sees no error
        // for it.
        if (!v) return std::nullopt;
        return v.value();
    };
    GraphicsState& g = graphics(in);
    // The title is argument 0, so the two optional sizes are arguments 1 and 2. Each falls back on
    // its own: one may be given and the other left out.
    if (auto e = gfx::open_fullscreen(g.ctx, *g.host, title, size(1), size(2)))
        return Flow::runtime("cannot open fullscreen: " + *e);
    return Value::unit();
}

BuiltinResult builtin_open_fullscreen_scaled(Interpreter& in, Args& args) {
    const std::string title = arg_text(args, 0, "Tovu");
    auto scale = arg_number(args, 1, 1);
    if (!scale) return scale.take_flow();
    GraphicsState& g = graphics(in);
    // The scale is cut to a whole number first, so 2.9 is passed on as 2 and NaN as 0.
    if (auto e = gfx::open_fullscreen_scaled(g.ctx, *g.host, title, to_i32(scale.value())))
        return Flow::runtime("cannot open fullscreen: " + *e);
    return Value::unit();
}

// ---- frames ----

BuiltinResult builtin_show(Interpreter& in, Args&) {
    GraphicsState& g = graphics(in);
    // The frame state goes along with the context and host. A returned text is a failure and ends
    // the call as a runtime error instead of being ignored.
    if (auto e = gfx::show(g.ctx, g.frame, *g.host)) return Flow::runtime("present error: " + *e);
    return Value::unit();
}

BuiltinResult builtin_gfx_wait(Interpreter& in, Args&) {
    gfx::gfx_wait(builtins_window_ctx_of(in), host_of(in));
    return Value::unit();
}

BuiltinResult builtin_vsync(Interpreter& in, Args& args) {
    // Called without an argument, this switches vsync on.
    bool on = true;
    if (!args.empty()) {
        auto v = arg_number(args, 0, 1);
        if (!v) return v.take_flow();
        // The value is truncated before the test, so 0.5 and NaN switch vsync off, while 1 and -1
        // switch it on.
        on = to_i64(v.value()) != 0;
    }
    gfx::set_vsync(builtins_window_ctx_of(in), host_of(in), on);
    return Value::unit();
}

BuiltinResult builtin_set_fps(Interpreter& in, Args& args) {
    auto fps = arg_number(args, 0, 60);
    if (!fps) return fps.take_flow();
    // The rate is passed on unclamped, so zero and negative values reach gfx::set_fps as the
    // script gave them.
    gfx::set_fps(builtins_window_ctx_of(in), fps.value());
    return Value::unit();
}

BuiltinResult builtin_frame_count(Interpreter& in, Args&) {
    // Script numbers are doubles, so the counter is exact up to 2^53.
    return builtins_window_number(static_cast<double>(graphics(in).frame.frame_counter));
}

BuiltinResult builtin_quit(Interpreter& in, Args&) {
    // Only sets a flag: the call returns normally and the script carries on with its next
    // statement.
    builtins_window_ctx_of(in).quit = true;
    return Value::unit();
}

BuiltinResult builtin_is_open(Interpreter& in, Args&) { return Value::boolean(gfx::is_open(builtins_window_ctx_of(in), host_of(in))); }

// A program that asks takes the close into its own hands: the window stays
// open when the user closes it and the end signals no longer end the
// process at once. The answer says what asked: "signal" (the process must
// end soon), "window" (the user may be asked first), or "".
BuiltinResult builtin_close_asked(Interpreter& in, Args&) {
    gfx::GfxContext& ctx = builtins_window_ctx_of(in);
    // Comes before the test below, so that a signal arriving from now on is caught and can be
    // reported by this or a later call.
    platform::catch_end_signals();
    // A signal outranks a window close. This return comes before take_close_request, so a close
    // request still waiting on the window is not taken by this answer.
    if (platform::end_signal_caught() != 0) return Value::str("signal");
    // Without a window there is nothing to hold open, and ctx.window must not be dereferenced
    // below.
    if (!ctx.window) return Value::str("");
    // Repeated on each call that gets here, so a window opened after an earlier call is held open
    // too.
    ctx.window->hold_close();
    return Value::str(ctx.window->take_close_request() ? "window" : "");
}

// Width and height here are those of the canvas; the screen_ built-ins below give the monitor's
// instead.
BuiltinResult builtin_get_width(Interpreter& in, Args&) { return builtins_window_number(static_cast<double>(builtins_window_ctx_of(in).canvas.width)); }
BuiltinResult builtin_get_height(Interpreter& in, Args&) {
    return builtins_window_number(static_cast<double>(builtins_window_ctx_of(in).canvas.height));
}

BuiltinResult builtin_screen_width(Interpreter& in, Args&) {
    // Asks the window system and not the context's window, and takes a new reading on each call.
    return builtins_window_number(gfx::monitor_metrics(*graphics(in).system).width);
}
BuiltinResult builtin_screen_height(Interpreter& in, Args&) {
    return builtins_window_number(gfx::monitor_metrics(*graphics(in).system).height);
}
BuiltinResult builtin_monitor_hz(Interpreter& in, Args&) {
    return builtins_window_number(gfx::monitor_metrics(*graphics(in).system).refresh_hz);
}
BuiltinResult builtin_screen_info(Interpreter& in, Args&) {
    // One reading supplies all three numbers, so they belong together. Separate screen_width and
    // screen_height calls could fall on either side of a display mode change.
    const gfx::MonitorMetrics m = gfx::monitor_metrics(*graphics(in).system);
    return Value::list(std::vector<Value>{builtins_window_number(m.width), builtins_window_number(m.height), builtins_window_number(m.refresh_hz)});
}
BuiltinResult builtin_display_info(Interpreter& in, Args&) {
    // Scripts pick these values by position: width, height, refresh rate, dpi, bits per pixel.
    // Changing the order would break them without any error.
    const gfx::DisplayMetrics d = gfx::window_set_dpi_aware(*graphics(in).system);
    return Value::list(std::vector<Value>{builtins_window_number(d.width), builtins_window_number(d.height), builtins_window_number(d.refresh_hz), builtins_window_number(d.dpi),
                                          builtins_window_number(d.bits_per_pixel)});
}

// ---- captures ----

BuiltinResult builtin_screenshot(Interpreter& in, Args& args) {
    // The name defaults to "game", and the text gfx::screenshot returns goes to the script as it
    // is, with no error raised here.
    return Value::str(gfx::screenshot(builtins_window_ctx_of(in), host_of(in), arg_text(args, 0, "game")));
}

BuiltinResult builtin_record_frame(Interpreter& in, Args&) {
    GraphicsState& g = graphics(in);
    return builtins_window_number(gfx::record_frame(g.ctx, g.frame, *g.host));
}

BuiltinResult builtin_record_count(Interpreter& in, Args&) {
    // Reads the count kept in the frame state without recording anything, so it can be called at
    // any time.
    return builtins_window_number(graphics(in).frame.recorded_frames);
}

// ---- cursor ----

BuiltinResult builtin_cursor_hide(Interpreter& in, Args&) {
    gfx::cursor_hide(builtins_window_ctx_of(in));
    return Value::unit();
}
BuiltinResult builtin_cursor_show(Interpreter& in, Args&) {
    gfx::cursor_show(builtins_window_ctx_of(in));
    return Value::unit();
}
BuiltinResult builtin_capture_mouse(Interpreter& in, Args&) {
    gfx::capture_mouse(builtins_window_ctx_of(in));
    return Value::unit();
}
BuiltinResult builtin_release_mouse(Interpreter& in, Args&) {
    gfx::release_mouse(builtins_window_ctx_of(in), host_of(in));
    return Value::unit();
}

// ---- keyboard, mouse and text ----

BuiltinResult builtin_key_down(Interpreter& in, Args& args) {
    return Value::boolean(gfx::key_down(builtins_window_ctx_of(in), host_of(in), arg_text(args, 0)));
}

BuiltinResult builtin_key_pressed(Interpreter& in, Args& args) {
    // existing_gamepads() is null until this thread has used a gamepad_ built-in. Using it instead
    // of thread_gamepads keeps a plain key test from loading the gamepad library.
    return Value::boolean(gfx::key_pressed(builtins_window_ctx_of(in), host_of(in), arg_text(args, 0), existing_gamepads()));
}

BuiltinResult builtin_mouse_x(Interpreter& in, Args&) { return builtins_window_number(gfx::mouse_x(builtins_window_ctx_of(in))); }
BuiltinResult builtin_mouse_y(Interpreter& in, Args&) { return builtins_window_number(gfx::mouse_y(builtins_window_ctx_of(in))); }
// Reads the stored movement without clearing it, so several reads in a row agree until the context
// is updated.
BuiltinResult builtin_mouse_dx(Interpreter& in, Args&) { return builtins_window_number(builtins_window_ctx_of(in).mouse_dx); }
BuiltinResult builtin_mouse_dy(Interpreter& in, Args&) { return builtins_window_number(builtins_window_ctx_of(in).mouse_dy); }
BuiltinResult builtin_mouse_down(Interpreter& in, Args&) {
    return Value::boolean(gfx::mouse_down(builtins_window_ctx_of(in), host_of(in), MouseButton::Left));
}
BuiltinResult builtin_mouse_down_middle(Interpreter& in, Args&) {
    return Value::boolean(gfx::mouse_down(builtins_window_ctx_of(in), host_of(in), MouseButton::Middle));
}
BuiltinResult builtin_mouse_down_right(Interpreter& in, Args&) {
    return Value::boolean(gfx::mouse_down(builtins_window_ctx_of(in), host_of(in), MouseButton::Right));
}
BuiltinResult builtin_mouse_scroll(Interpreter& in, Args&) { return builtins_window_number(gfx::mouse_scroll(builtins_window_ctx_of(in))); }
// Horizontal scrolling is not reported: the answer is 0 in every case, and the interpreter is not
// even consulted.
BuiltinResult builtin_mouse_scroll_x(Interpreter&, Args&) { return builtins_window_number(0); }

// Returns the text collected so far without polling for more. The four text_ built-ins share this
// one buffer in the frame state.
BuiltinResult builtin_text_get(Interpreter& in, Args&) { return Value::str(graphics(in).frame.text_input); }
BuiltinResult builtin_text_set(Interpreter& in, Args& args) {
    // Replaces the whole buffer and does not append to it.
    graphics(in).frame.text_input = arg_text(args, 0);
    return Value::unit();
}
BuiltinResult builtin_text_clear(Interpreter& in, Args&) {
    graphics(in).frame.text_input.clear();
    return Value::unit();
}
BuiltinResult builtin_text_poll(Interpreter& in, Args&) {
    GraphicsState& g = graphics(in);
    // The step must run before the buffer is read, or the script would get the text as it stood
    // before this poll.
    gfx::text_poll_step(g.ctx, g.frame, *g.host);
    return Value::str(g.frame.text_input);
}

// ---- pad runtime ----

namespace {
// Shared by the six axis built-ins below. The pad number is argument 0 and defaults to pad 0; its
// range is not checked here, and it goes to pad_axis_value as converted.
BuiltinResult pad_axis(Interpreter& in, Args& args, uint8_t axis) {
    auto pad = arg_count(args, 0, 0);
    if (!pad) return pad.take_flow();
    return builtins_window_number(gfx::pad_axis_value(graphics(in).pads, pad.value(), axis));
}
BuiltinResult pad_button_query(Interpreter& in, Args& args, bool edge) {
    auto pad = arg_count(args, 0, 0);
    if (!pad) return pad.take_flow();
    const std::optional<uint8_t> index = gfx::pad_button_index(arg_text(args, 1));
    // An unknown button name answers false instead of failing, whereas a pad number that does not
    // convert is an error.
    if (!index) return Value::boolean(false);
    const gfx::PadInput& pads = graphics(in).pads;
    // With edge set this asks for a press (pad_pressed), otherwise for a button being held
    // (pad_button).
    return Value::boolean(edge ? gfx::pad_button_pressed(pads, pad.value(), *index)
                               : gfx::pad_button_held(pads, pad.value(), *index));
}
}  // namespace

// The axis numbers 0 to 5 are the contract with gfx::pad_axis_value, so the order lx, ly, rx, ry,
// lt, rt must be kept.
BuiltinResult builtin_pad_lx(Interpreter& in, Args& args) { return pad_axis(in, args, 0); }
BuiltinResult builtin_pad_ly(Interpreter& in, Args& args) { return pad_axis(in, args, 1); }
BuiltinResult builtin_pad_rx(Interpreter& in, Args& args) { return pad_axis(in, args, 2); }
BuiltinResult builtin_pad_ry(Interpreter& in, Args& args) { return pad_axis(in, args, 3); }
BuiltinResult builtin_pad_lt(Interpreter& in, Args& args) { return pad_axis(in, args, 4); }
BuiltinResult builtin_pad_rt(Interpreter& in, Args& args) { return pad_axis(in, args, 5); }
BuiltinResult builtin_pad_button(Interpreter& in, Args& args) { return pad_button_query(in, args, false); }
BuiltinResult builtin_pad_pressed(Interpreter& in, Args& args) { return pad_button_query(in, args, true); }
BuiltinResult builtin_pad_poll(Interpreter& in, Args&) {
    // The game runtime's input library serves the pad built-ins; a library
    // that cannot start leaves no state, so the next poll tries again.
    gfx::PadInput& pads = graphics(in).pads;
    if (!pads.runtime) {
        const builtins::Devices devices = builtins::installed_devices();
        // The library factory may be empty, so it is tested before the call. The runtime then
        // stays null, and pad_poll below still runs and gives the answer.
        if (devices.gamepad_library) pads.runtime = game::input_runtime_open(devices.gamepad_library());
    }
    return builtins_window_number(static_cast<double>(gfx::pad_poll(pads)));
}
BuiltinResult builtin_pad_connected(Interpreter& in, Args& args) {
    auto pad = arg_count(args, 0, 0);
    if (!pad) return pad.take_flow();
    return Value::boolean(gfx::pad_connected(graphics(in).pads, pad.value()));
}
BuiltinResult builtin_pad_count(Interpreter& in, Args&) {
    return builtins_window_number(static_cast<double>(gfx::pad_count(graphics(in).pads)));
}
BuiltinResult builtin_pad_rumble(Interpreter& in, Args& args) {
    // The pad runtime has no rumble output: the arguments are checked and the
    // pad looked up, and nothing vibrates (gamepad_rumble is the one that does).
    auto pad = arg_count(args, 0, 0);
    if (!pad) return pad.take_flow();
    auto strength = arg_number(args, 1, 0);
    if (!strength) return strength.take_flow();
    auto duration = arg_number(args, 2, 0);
    if (!duration) return duration.take_flow();
    (void)gfx::pad_connected(graphics(in).pads, pad.value());
    return Value::unit();
}

// ---- gamepad state ----

BuiltinResult builtin_gamepad_poll(Interpreter& in, Args&) {
    // The gamepad_ built-ins use the state of the calling thread, apart from the pads used by the
    // pad_ built-ins, so pad_poll does not stand in for this call. The queries below do not poll
    // by themselves.
    thread_gamepads(in).poll();
    return Value::unit();
}
// The gamepad_ queries answer with the numbers 1 and 0, where their pad_ counterparts give
// booleans.
BuiltinResult builtin_gamepad_any(Interpreter& in, Args&) { return builtins_window_number(thread_gamepads(in).any() ? 1 : 0); }
BuiltinResult builtin_gamepad_button(Interpreter& in, Args& args) {
    return builtins_window_number(thread_gamepads(in).button(arg_text(args, 0)) ? 1 : 0);
}
BuiltinResult builtin_gamepad_axis(Interpreter& in, Args& args) {
    return builtins_window_number(thread_gamepads(in).axis(arg_text(args, 0)));
}
BuiltinResult builtin_gamepad_list(Interpreter& in, Args&) {
    std::string text;
    thread_gamepads(in).status_text(text);
    return Value::str(std::move(text));
}
BuiltinResult builtin_gamepad_rumble(Interpreter& in, Args& args) {
    // The first strength drives the weak (high-frequency) motor, the second the strong one.
    auto weak = arg_f32(args, 0, 0);
    if (!weak) return weak.take_flow();
    auto strong = arg_f32(args, 1, 0);
    if (!strong) return strong.take_flow();
    auto duration = arg_number(args, 2, 200);
    if (!duration) return duration.take_flow();
    // start_rumble takes the strong motor first, the reverse of the script's order, so the two
    // strengths are crossed over here. All three arguments are converted by now, so a bad duration
    // starts no rumble.
    thread_gamepads(in).start_rumble(gfx::rumble_magnitude(strong.value()), gfx::rumble_magnitude(weak.value()),
                                     gfx::rumble_duration_ms(duration.value()));
    return Value::unit();
}

// ---- draw list ----

BuiltinResult builtin_depth_triangle(Interpreter& in, Args& args) {
    // All seven numbers are read before anything is drawn. A failed one returns from inside the
    // loop, so the call below never sees an unset element, and missing ones count as 0.
    float v[7];
    for (std::size_t i = 0; i < 7; ++i) {
        auto x = arg_f32(args, i, 0);
        if (!x) return x.take_flow();
        v[i] = x.value();
    }
    gfx::depth_triangle_current(builtins_window_ctx_of(in), v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
    return Value::unit();
}

BuiltinResult builtin_depth_line(Interpreter& in, Args& args) {
    // Works as in builtin_depth_triangle, with five numbers: none reaches the context unless all
    // of them convert.
    float v[5];
    for (std::size_t i = 0; i < 5; ++i) {
        auto x = arg_f32(args, i, 0);
        if (!x) return x.take_flow();
        v[i] = x.value();
    }
    gfx::depth_line_current(builtins_window_ctx_of(in), v[0], v[1], v[2], v[3], v[4]);
    return Value::unit();
}

BuiltinResult builtin_flush_3d(Interpreter& in, Args&) {
    // Takes no arguments and has no error path: the script gets unit back in every case.
    gfx::flush_sequence(builtins_window_ctx_of(in));
    return Value::unit();
}

BuiltinResult builtin_post_now(Interpreter& in, Args&) {
    gfx::post_now(builtins_window_ctx_of(in));
    return Value::unit();
}

}  // namespace tovu::runtime
