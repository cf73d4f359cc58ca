// The immediate-mode UI widget built-ins: numbers and colour read by the
// widget conventions, the pointer read from the window, the widget body
// built by the UI library and painted onto the canvas at once; the theme,
// the stroke-font text, frames and bevels, and the interface sounds.
#include <algorithm>
#include <cmath>

#include "builtins/gfx/canvas_args.h"
#include "builtins/gfx/graphics_state.h"
#include "builtins/sound/sound_state.h"
#include "gfx/span.h"
#include "runtime/builtin_fns.h"
#include "runtime/interpreter.h"
#include "ui/stroke_font.h"
#include "ui/widgets.h"

namespace tovu::runtime {
namespace {


// Three numbers from `index` on, each clamped below at 0, truncated and cut
// to its low 8 bits; the default when one is missing or does not convert.
uint32_t colour_arg(const Args& args, std::size_t index, uint32_t def) {
    // All three channels must be present. With six arguments and index 4, 4 + 2 reaches the size,
    // so the two stray numbers are ignored and the default is used.
    if (index + 2 >= args.size()) return def;
    uint32_t out = 0;
    for (std::size_t k = 0; k < 3; ++k) {
        auto v = value_as_number(args[index + k]);
        if (!v) return def;
        // Each step moves the earlier channels up 8 bits, so 255, 128, 0 gives 0xFF8000. Values
        // above 255 wrap instead of saturating: 300 becomes 44. A negative value becomes 0.
        out = (out << 8) | (u32(v.value()) & 0xFF);
    }
    return out;
}

// What one widget call needs, built afresh by ui_of on each call. The graphics state is a
// reference, so painting reaches the real canvas; the theme is a copy, so changing th would not
// alter the interpreter's theme.
struct Ui {
    GraphicsState& g;
    ui::Theme th;  // the interpreter's theme, as the widget bodies take it
    const ui::Theme& theme() const { return th; }
    void paint(const ui::WidgetDraw& d) {
        // Only a user_blend of exactly 1 turns the last flag on; any other mode is painted as if
        // it were off.
        ui::paint_widget(g.ctx.canvas.view(), d, g.ctx.user_blend == 1);
    }
    // The pointer in canvas pixels, (0, 0) and never held without a window.
    ui::Pointer pointer() const {
        ui::Pointer p;
        platform::Window* win = g.ctx.window.get();
        // The position is read only when the client area has a size; otherwise it keeps the
        // Pointer's initial values. The button below is still read as long as a window exists.
        if (win && win->client_width() != 0 && win->client_height() != 0) {
            const auto [x, y] = win->mouse_position();
            p.x = x;
            p.y = y;
        }
        p.held = win && win->mouse_button(platform::MouseButton::Left);
        // The previous button state comes from the frame record, which is not updated here.
        // Widgets drawn in the same frame therefore compare against the same earlier state and can
        // tell a new press from a button that stays down.
        p.held_at_last_frame = g.frame.prev_mouse_down != 0;
        return p;
    }
};

Ui ui_of(Interpreter& in) {
    Ui u{graphics(in), {}};
    // Copies as many entries as the interpreter's array has, so ui::Theme must have room for at
    // least that many.
    std::copy(std::begin(in.ui_theme), std::end(in.ui_theme), u.th.begin());
    return u;
}

// The theme supplies the default, so a widget called without a full, convertible colour follows
// the current theme. The slot is used unchecked and must be a valid theme index.
uint32_t slot_colour(const Args& args, std::size_t index, Ui& u, int slot) {
    return colour_arg(args, index, u.theme()[static_cast<std::size_t>(slot)]);
}

// The comparison is strict: 0.5 counts as off and 1 as on. NaN also counts as off.
bool flag(float v) { return v > 0.5f; }

// The Number elements of a list argument, narrowed; nothing for another kind.
std::vector<float> number_elements(const Args& args, std::size_t i) {
    // Elements of other kinds are skipped without leaving a gap, so a list of 1, a text and 3
    // gives two values and the 3 moves to second place. A missing or non-list argument gives an
    // empty vector, not an error.
    std::vector<float> out;
    if (i >= args.size() || !args[i].is_list()) return out;
    for (const Value& v : args[i].as_list().items())
        if (v.is_number()) out.push_back(f32(v.as_number()));
    return out;
}

// Shared ending for widgets that report nothing to the script. Interactive widgets paint for
// themselves because they also return a result.
BuiltinResult drawn(Ui& u, const ui::WidgetDraw& d) {
    u.paint(d);
    return Value::unit();
}

// Uses the current drawing colour, not the theme, and draws lines straight onto the canvas. The
// blend flag that Ui::paint passes along plays no part here.
void draw_segments(Interpreter& in, const std::vector<ui::StrokeSegment>& segs) {
    gfx::GfxContext& c = graphics(in).ctx;
    const gfx::PixelWindow w = c.canvas.view();
    for (const ui::StrokeSegment& s : segs) gfx::draw_line_clipped(w, c.colour, s.x0, s.y0, s.x1, s.y1);
}

}  // namespace

// ---- interactive ----

BuiltinResult builtin_ui_button(Interpreter& in, Args& args) {
    // The pattern for the widgets below: numbers first, colour right after them. Four numbers put
    // the colour at index 4, so adding a number to a widget moves its colour index too.
    auto v = read_floats<4>(args, {0, 0, 120, 40});
    if (!v) return v.take_flow();
    auto [x, y, w, h] = v.value();
    Ui u = ui_of(in);
    // One call both tests the pointer and builds the drawing, so the picture and the returned
    // result come from the same pointer reading.
    auto r = ui::button(u.theme(), slot_colour(args, 4, u, 0), u.pointer(), x, y, w, h);
    u.paint(r.draw);
    return Value::number(r.result ? 1 : 0);
}

BuiltinResult builtin_ui_checkbox(Interpreter& in, Args& args) {
    auto v = read_floats<4>(args, {0, 0, 20, 0});
    if (!v) return v.take_flow();
    auto [x, y, s, t] = v.value();
    Ui u = ui_of(in);
    // The script passes the present state in as t on each call; this built-in stores nothing
    // between frames. A script that ignores the returned number loses the change.
    auto r = ui::checkbox(u.theme(), slot_colour(args, 4, u, 0), u.pointer(), x, y, s, flag(t));
    u.paint(r.draw);
    return Value::number(r.result ? 1 : 0);
}

BuiltinResult builtin_ui_toggle(Interpreter& in, Args& args) {
    auto v = read_floats<5>(args, {0, 0, 52, 24, 0});
    if (!v) return v.take_flow();
    auto [x, y, w, h, on] = v.value();
    Ui u = ui_of(in);
    // Five numbers move the colour to index 5, and its default is theme slot 1 where button and
    // checkbox use slot 0.
    auto r = ui::toggle(u.theme(), slot_colour(args, 5, u, 1), u.pointer(), x, y, w, h, flag(on));
    u.paint(r.draw);
    return Value::number(r.result ? 1 : 0);
}

BuiltinResult builtin_ui_slider(Interpreter& in, Args& args) {
    auto v = read_floats<6>(args, {0, 0, 160, 0, 0, 1});
    if (!v) return v.take_flow();
    auto [x, y, w, value, lo, hi] = v.value();
    Ui u = ui_of(in);
    auto r = ui::slider(u.theme(), slot_colour(args, 6, u, 0), u.pointer(), x, y, w, value, lo, hi);
    u.paint(r.draw);
    // The result is returned as a number in its own right, not reduced to 1 or 0. As the value
    // came in as an argument, the script has to keep the result and pass it back next frame.
    return Value::number(r.result);
}

BuiltinResult builtin_ui_stepper(Interpreter& in, Args& args) {
    auto v = read_floats<6>(args, {0, 0, 120, 28, 0, 1});
    if (!v) return v.take_flow();
    // The fourth number, s, is a size with a default of 28; the current value and the step follow
    // it.
    auto [x, y, w, s, value, step] = v.value();
    Ui u = ui_of(in);
    auto r = ui::stepper(u.theme(), slot_colour(args, 6, u, 0), u.pointer(), x, y, w, s, value, step);
    u.paint(r.draw);
    return Value::number(r.result);
}

BuiltinResult builtin_ui_tabs(Interpreter& in, Args& args) {
    // Read as plain numbers instead of floats because the last two become integers: the tab count
    // unsigned, the selected index signed. The four geometry values are narrowed one by one.
    auto v = read_numbers<6>(args, {0, 0, 240, 28, 3, 0});
    if (!v) return v.take_flow();
    const auto& a = v.value();
    Ui u = ui_of(in);
    auto r = ui::tabs(u.theme(), slot_colour(args, 6, u, 0), u.pointer(), f32(a[0]), f32(a[1]), f32(a[2]), f32(a[3]),
                      u64(a[4]), i32(a[5]));
    u.paint(r.draw);
    return Value::number(r.result);
}

BuiltinResult builtin_ui_dpad(Interpreter& in, Args& args) {
    auto v = read_floats<3>(args, {0, 0, 50});
    if (!v) return v.take_flow();
    // The local is named r_ because r holds the widget's result below.
    auto [cx, cy, r_] = v.value();
    Ui u = ui_of(in);
    auto r = ui::dpad(u.theme(), slot_colour(args, 3, u, 0), u.pointer(), cx, cy, r_);
    u.paint(r.draw);
    return Value::number(r.result);
}

BuiltinResult builtin_ui_hot(Interpreter& in, Args& args) {
    auto v = read_floats<4>(args, {0, 0, 0, 0});
    if (!v) return v.take_flow();
    auto [x, y, w, h] = v.value();
    // Paints nothing and returns a boolean, where the other pointer widgets return numbers. The
    // test uses the pointer position alone, so the button state does not matter.
    return Value::boolean(ui_of(in).pointer().inside(x, y, w, h));
}

// ---- bars and meters ----

BuiltinResult builtin_ui_progress(Interpreter& in, Args& args) {
    auto v = read_floats<5>(args, {0, 0, 200, 12, 0});
    if (!v) return v.take_flow();
    auto [x, y, w, h, f] = v.value();
    Ui u = ui_of(in);
    // The default colour is theme slot 1, as for the health bar and battery; the plain and
    // segmented bars use slot 0.
    return drawn(u, ui::progress(u.theme(), slot_colour(args, 5, u, 1), x, y, w, h, f));
}

BuiltinResult builtin_ui_bar(Interpreter& in, Args& args) {
    auto v = read_floats<6>(args, {0, 0, 160, 16, 0, 1});
    if (!v) return v.take_flow();
    // With only the value given, max is 1, so the value works as a fraction. Scripts with other
    // ranges have to pass max as well.
    auto [x, y, w, h, value, max] = v.value();
    Ui u = ui_of(in);
    return drawn(u, ui::bar(u.theme(), slot_colour(args, 6, u, 0), x, y, w, h, value, max));
}

BuiltinResult builtin_ui_segbar(Interpreter& in, Args& args) {
    // Seven numbers put the colour at index 7. The last is a segment count and is converted to an
    // unsigned integer, which is why the set is read as numbers and narrowed separately.
    auto v = read_numbers<7>(args, {0, 0, 160, 16, 0, 1, 10});
    if (!v) return v.take_flow();
    const auto& a = v.value();
    Ui u = ui_of(in);
    return drawn(u, ui::segbar(u.theme(), slot_colour(args, 7, u, 0), f32(a[0]), f32(a[1]), f32(a[2]), f32(a[3]),
                               f32(a[4]), f32(a[5]), u64(a[6])));
}

BuiltinResult builtin_ui_healthbar(Interpreter& in, Args& args) {
    auto v = read_floats<7>(args, {0, 0, 180, 16, 1, 1, 0});
    if (!v) return v.take_flow();
    // The value and max default to 1 here, so a bar called with geometry alone is drawn full. The
    // pulse is supplied by the caller; nothing here advances it with time.
    auto [x, y, w, h, value, max, pulse] = v.value();
    Ui u = ui_of(in);
    return drawn(u, ui::healthbar(u.theme(), slot_colour(args, 7, u, 1), x, y, w, h, value, max, pulse));
}

BuiltinResult builtin_ui_battery(Interpreter& in, Args& args) {
    auto v = read_floats<6>(args, {0, 0, 50, 22, 1, 1});
    if (!v) return v.take_flow();
    auto [x, y, w, h, value, max] = v.value();
    Ui u = ui_of(in);
    return drawn(u, ui::battery(u.theme(), slot_colour(args, 6, u, 1), x, y, w, h, value, max));
}

BuiltinResult builtin_ui_counter(Interpreter& in, Args& args) {
    auto v = read_numbers<6>(args, {0, 0, 14, 24, 0, 4});
    // The counter value must not pass through float, which cannot hold every integer above
    // 16777216: 16777217 would show as 16777216. It goes from double straight to a signed 64-bit
    // integer, so negative values survive too.
    if (!v) return v.take_flow();
    const auto& a = v.value();
    Ui u = ui_of(in);
    return drawn(u, ui::counter(u.theme(), slot_colour(args, 6, u, 0), f32(a[0]), f32(a[1]), f32(a[2]), f32(a[3]),
                                i64(a[4]), u64(a[5])));
}

BuiltinResult builtin_ui_scanlines(Interpreter& in, Args& args) {
    auto v = read_numbers<5>(args, {0, 0, 200, 120, 24});
    if (!v) return v.take_flow();
    const auto& a = v.value();
    Ui u = ui_of(in);
    // Takes no theme; slot 2 only supplies the default colour. The line count is the one value
    // converted to an integer.
    return drawn(u, ui::scanlines(slot_colour(args, 5, u, 2), f32(a[0]), f32(a[1]), f32(a[2]), f32(a[3]), u64(a[4])));
}

BuiltinResult builtin_ui_vu(Interpreter& in, Args& args) {
    auto v = read_floats<4>(args, {0, 0, 160, 60});
    if (!v) return v.take_flow();
    auto [x, y, w, h] = v.value();
    Ui u = ui_of(in);
    // The list of levels is argument 4, between the numbers and the colour, so the colour sits at
    // index 5 although only four numbers were read. Without a list the meter is still drawn, from
    // an empty vector.
    return drawn(u, ui::vumeter(u.theme(), slot_colour(args, 5, u, 0), x, y, w, h, number_elements(args, 4)));
}

BuiltinResult builtin_ui_spark(Interpreter& in, Args& args) {
    auto v = read_floats<4>(args, {0, 0, 160, 40});
    if (!v) return v.take_flow();
    auto [x, y, w, h] = v.value();
    Ui u = ui_of(in);
    // Same argument order as the VU meter, with the list at 4 and the colour at 5, but the theme
    // gives only the default colour, from slot 1.
    return drawn(u, ui::spark(slot_colour(args, 5, u, 1), x, y, w, h, number_elements(args, 4)));
}

BuiltinResult builtin_ui_vignette(Interpreter& in, Args& args) {
    auto v = read_floats<1>(args, {0.5});
    if (!v) return v.take_flow();
    Ui u = ui_of(in);
    // The size comes from the canvas, not from arguments, so the effect spans whatever canvas is
    // current. The strength is the one number read, which puts the colour at index 1.
    const gfx::Canvas& c = u.g.ctx.canvas;
    return drawn(u, ui::vignette(slot_colour(args, 1, u, 3), v.value()[0], static_cast<float>(c.width),
                                 static_cast<float>(c.height)));
}

// ---- dials, radars and frames ----

BuiltinResult builtin_ui_ring(Interpreter& in, Args& args) {
    auto v = read_floats<5>(args, {0, 0, 40, 0, 1});
    if (!v) return v.take_flow();
    auto [cx, cy, r, value, max] = v.value();
    Ui u = ui_of(in);
    // Round widgets take a centre and a radius where the bars take a corner and a size, so five
    // numbers are enough and the colour is argument 5.
    return drawn(u, ui::ring(u.theme(), slot_colour(args, 5, u, 0), cx, cy, r, value, max));
}

BuiltinResult builtin_ui_gauge(Interpreter& in, Args& args) {
    auto v = read_floats<5>(args, {0, 0, 50, 0, 1});
    if (!v) return v.take_flow();
    auto [cx, cy, r, value, max] = v.value();
    Ui u = ui_of(in);
    // The default colour is theme slot 3, unlike the ring and the 3D gauge, which use slot 0.
    return drawn(u, ui::gauge(u.theme(), slot_colour(args, 5, u, 3), cx, cy, r, value, max));
}

BuiltinResult builtin_ui_gauge3d(Interpreter& in, Args& args) {
    auto v = read_floats<6>(args, {0, 0, 50, 0, 1, 0});
    if (!v) return v.take_flow();
    // The spin is whatever the script passes; to animate the gauge the script must change it from
    // frame to frame.
    auto [cx, cy, r, value, max, spin] = v.value();
    Ui u = ui_of(in);
    return drawn(u, ui::gauge3d(u.theme(), slot_colour(args, 6, u, 0), cx, cy, r, value, max, spin));
}

BuiltinResult builtin_ui_cooldown(Interpreter& in, Args& args) {
    auto v = read_floats<4>(args, {0, 0, 28, 0});
    if (!v) return v.take_flow();
    // The default fraction is 0. It is passed on unclamped, so any limit on its range is up to the
    // widget.
    auto [cx, cy, r, f] = v.value();
    Ui u = ui_of(in);
    return drawn(u, ui::cooldown(u.theme(), slot_colour(args, 4, u, 0), cx, cy, r, f));
}

BuiltinResult builtin_ui_radar(Interpreter& in, Args& args) {
    auto v = read_floats<4>(args, {0, 0, 60, 0});
    if (!v) return v.take_flow();
    // The sweep is an input, not a stored angle. A radar called with the same value each frame
    // stands still.
    auto [cx, cy, r, sweep] = v.value();
    Ui u = ui_of(in);
    return drawn(u, ui::radar(u.theme(), slot_colour(args, 4, u, 0), cx, cy, r, sweep));
}

BuiltinResult builtin_ui_radar3d(Interpreter& in, Args& args) {
    auto v = read_floats<5>(args, {0, 0, 60, 0.9, 0});
    if (!v) return v.take_flow();
    // The tilt comes before the sweep, so the sweep is argument 4 here but argument 3 in the flat
    // radar.
    auto [cx, cy, r, tilt, sweep] = v.value();
    Ui u = ui_of(in);
    return drawn(u, ui::radar3d(u.theme(), slot_colour(args, 5, u, 0), cx, cy, r, tilt, sweep));
}

BuiltinResult builtin_ui_compass(Interpreter& in, Args& args) {
    auto v = read_floats<5>(args, {0, 0, 300, 24, 0});
    if (!v) return v.take_flow();
    auto [x, y, w, h, heading] = v.value();
    Ui u = ui_of(in);
    return drawn(u, ui::compass(u.theme(), slot_colour(args, 5, u, 0), x, y, w, h, heading));
}

BuiltinResult builtin_ui_reticle(Interpreter& in, Args& args) {
    auto v = read_floats<4>(args, {0, 0, 30, 0});
    if (!v) return v.take_flow();
    auto [cx, cy, r, spread] = v.value();
    Ui u = ui_of(in);
    // Needs no theme beyond the default colour from slot 0.
    return drawn(u, ui::reticle(slot_colour(args, 4, u, 0), cx, cy, r, spread));
}

BuiltinResult builtin_ui_target(Interpreter& in, Args& args) {
    auto v = read_floats<5>(args, {0, 0, 80, 80, 0});
    if (!v) return v.take_flow();
    auto [x, y, w, h, lock] = v.value();
    Ui u = ui_of(in);
    return drawn(u, ui::target(u.theme(), slot_colour(args, 5, u, 0), x, y, w, h, lock));
}

BuiltinResult builtin_ui_panel(Interpreter& in, Args& args) {
    auto v = read_floats<5>(args, {0, 0, 200, 120, 12});
    if (!v) return v.take_flow();
    // The cut has a default of 12 and follows the size, so the colour moves to index 5. panel3d
    // keeps the same order with a depth in that place.
    auto [x, y, w, h, cut] = v.value();
    Ui u = ui_of(in);
    return drawn(u, ui::panel(u.theme(), slot_colour(args, 5, u, 0), x, y, w, h, cut));
}

BuiltinResult builtin_ui_panel3d(Interpreter& in, Args& args) {
    auto v = read_floats<5>(args, {0, 0, 200, 120, 14});
    if (!v) return v.take_flow();
    auto [x, y, w, h, depth] = v.value();
    Ui u = ui_of(in);
    return drawn(u, ui::panel3d(u.theme(), slot_colour(args, 5, u, 0), x, y, w, h, depth));
}

BuiltinResult builtin_ui_tooltip(Interpreter& in, Args& args) {
    auto v = read_floats<4>(args, {0, 0, 120, 28});
    if (!v) return v.take_flow();
    auto [x, y, w, h] = v.value();
    Ui u = ui_of(in);
    return drawn(u, ui::tooltip(u.theme(), slot_colour(args, 4, u, 0), x, y, w, h));
}

BuiltinResult builtin_ui_minimap(Interpreter& in, Args& args) {
    auto v = read_floats<4>(args, {0, 0, 140, 140});
    if (!v) return v.take_flow();
    auto [x, y, w, h] = v.value();
    Ui u = ui_of(in);
    return drawn(u, ui::minimap(u.theme(), slot_colour(args, 4, u, 0), x, y, w, h));
}

BuiltinResult builtin_ui_slotgrid(Interpreter& in, Args& args) {
    auto v = read_numbers<6>(args, {0, 0, 4, 1, 36, -1});
    if (!v) return v.take_flow();
    const auto& a = v.value();
    Ui u = ui_of(in);
    // The last number is converted as signed so that its default of -1 survives; the column and
    // row counts are unsigned.
    return drawn(u, ui::slotgrid(u.theme(), slot_colour(args, 6, u, 0), f32(a[0]), f32(a[1]), u64(a[2]), u64(a[3]),
                                 f32(a[4]), i32(a[5])));
}

BuiltinResult builtin_ui_frame(Interpreter& in, Args& args) {
    auto v = read_floats<5>(args, {0, 0, 0, 0, 14});
    if (!v) return v.take_flow();
    auto [x, y, w, h, len] = v.value();
    // There is no colour argument: the brackets take the current drawing colour, so the script
    // sets that first. Width and height default to 0, so a useful frame needs both.
    draw_segments(in, ui::corner_brackets(x, y, w, h, len));
    return Value::unit();
}

BuiltinResult builtin_ui_bevel(Interpreter& in, Args& args) {
    auto v = read_floats<5>(args, {0, 0, 0, 0, 10});
    if (!v) return v.take_flow();
    auto [x, y, w, h, c] = v.value();
    draw_segments(in, ui::bevel_segments(x, y, w, h, c));
    return Value::unit();
}

BuiltinResult builtin_ui_text(Interpreter& in, Args& args) {
    auto v = read_floats<3>(args, {0, 0, 16});
    if (!v) return v.take_flow();
    auto [x, y, size] = v.value();
    const std::string text = arg_text(args, 3);
    // The three lengths all scale with size, which keeps the proportions of the text fixed. At the
    // default size of 16 they are 9.92, 16 and 3.84.
    draw_segments(in, ui::stroke_text_segments(text, x, y, 0.62f * size, size, 0.24f * size));
    return Value::unit();
}

// The interface sounds: one or two blips each, played on the interpreter's
// sound output when it has one.
namespace {

using UiBlip = sound::BlipRequest;
// The array always has room for two blips, and count says how many are real. A one-blip entry
// leaves the second empty, so readers must stop at count.
struct UiSound {
    const char* name;
    std::size_t count;
    UiBlip blips[2];
};

using W = sound::WaveShape;
// Names are compared exactly; anything else sounds as "click".
constexpr UiSound kUiSounds[] = {
    {"tick", 1, {{1500, 0.12f, 0.02f, W::Square}, {}}},
    {"hover", 1, {{880, 0.10f, 0.04f, W::Sine}, {}}},
    {"toggle", 1, {{520, 0.22f, 0.05f, W::Triangle}, {}}},
    {"error", 2, {{180, 0.30f, 0.16f, W::Saw}, {140, 0.30f, 0.18f, W::Saw}}},
    {"confirm", 2, {{660, 0.22f, 0.07f, W::Square}, {990, 0.18f, 0.10f, W::Square}}},
};
// Kept outside the table because it is the fallback: the search starts from it, and asking for
// "click" finds no row and ends here as well.
constexpr UiSound kUiClick = {"click", 1, {{720, 0.26f, 0.05f, W::Square}, {}}};

}  // namespace

BuiltinResult builtin_ui_sound(Interpreter& in, Args& args) {
    const std::string name = arg_text(args, 0, "click");
    sound::SoundEngine* engine = sound_engine(in);
    // Without a sound engine the call does nothing and is not an error, so scripts run the same on
    // a silent interpreter.
    if (!engine) return Value::unit();
    const UiSound* s = &kUiClick;
    // Comparing a std::string with the row's name compares the characters, not the pointers. The
    // names in the table are distinct, so at most one row replaces the fallback.
    for (const UiSound& row : kUiSounds)
        if (name == row.name) s = &row;
    // The span covers count entries only: one for "tick", two for "error". It points into constant
    // static data, which stays valid after this call returns.
    engine->queue_blips(std::span<const UiBlip>(s->blips, s->count));
    return Value::unit();
}

BuiltinResult builtin_ui_theme(Interpreter& in, Args& args) {
    std::uint32_t* th = in.ui_theme;
    // Slot n reads arguments 3n to 3n + 2, with its present colour as the default. Three arguments
    // therefore change slot 0 alone, and a triple that is incomplete or does not convert leaves
    // its slot as it was. Widgets copy the theme on each call, so the next one drawn uses the new
    // colours.
    for (std::size_t slot = 0; slot < 6; ++slot) th[slot] = colour_arg(args, slot * 3, th[slot]);
    return Value::unit();
}

BuiltinResult builtin_ui_theme_colors(Interpreter& in, Args&) {
    std::vector<Value> out;
    // Each slot gives three numbers from the high byte down, so 0xFF8000 becomes 255, 128, 0. This
    // is the order ui_theme reads, so a script can save the list and later pass its elements back
    // to restore the theme.
    for (uint32_t c : in.ui_theme)
        for (int s : {16, 8, 0}) out.push_back(Value::number(static_cast<double>((c >> s) & 0xFF)));
    return Value::list(std::move(out));
}

}  // namespace tovu::runtime
