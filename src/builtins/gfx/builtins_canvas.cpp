// Pixel-canvas drawing and colour built-ins: the drawing state (colour,
// alpha, blend mode, antialias, colour and gradient spaces, frame
// persistence, line hue cycle), colour conversions, and the immediate
// shapes and gradients, which write the canvas before they return.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

#include "builtins/gfx/canvas_args.h"
#include "builtins/gfx/graphics_state.h"
#include "gfx/canvas_shapes.h"
#include "gfx/colour.h"
#include "gfx/contour.h"
#include "gfx/distort.h"
#include "gfx/draw_list.h"
#include "gfx/gradient.h"
#include "gfx/span.h"
#include "runtime/builtin_fns.h"
#include "runtime/interpreter.h"
#include "runtime/profiler.h"

namespace tovu::runtime {
namespace {


// Returns a reference into the interpreter's graphics state, so whatever a built-in writes through
// it lasts until a later call changes it.
gfx::GfxContext& builtins_canvas_ctx_of(Interpreter& in) { return graphics(in).ctx; }

// Gathers the user's opacity, blend mode and two colour-space switches into one value for the
// gradient built-ins. It is a snapshot: a setter called later does not alter settings already
// handed over.
gfx::BlendSettings blend_of(const gfx::GfxContext& c) {
    gfx::BlendSettings s;
    s.opacity = c.user_opacity;
    s.mode = c.user_blend;
    s.linear = c.linear_light;
    s.perceptual = c.perceptual_gradients;
    return s;
}

// NaN has to be caught first, because every comparison inside std::clamp is false for NaN and it
// would come back unchanged.
float clamp01(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

}  // namespace

// ---- drawing state ----

BuiltinResult builtin_color(Interpreter& in, Args& args) {
    auto v = read_numbers<3>(args, {255, 255, 255});
    // A failed read hands its flow back before the colour is touched, so a bad argument leaves the
    // drawing state as it was. The setters below keep the same order.
    if (!v) return v.take_flow();
    builtins_canvas_ctx_of(in).colour = gfx::pack_spilling(v.value()[0], v.value()[1], v.value()[2]);
    return Value::unit();
}

BuiltinResult builtin_set_alpha(Interpreter& in, Args& args) {
    auto a = arg_number(args, 0, 1);
    if (!a) return a.take_flow();
    gfx::GfxContext& c = builtins_canvas_ctx_of(in);
    // Opacity is kept within 0..1: 1.7 is stored as 1, -0.2 and NaN as 0.
    c.user_opacity = clamp01(f32(a.value()));
    // The draw list receives opacity and blend mode as a pair, so this setter and set_blend each
    // pass the other's current value along. Without this call the context and the queued drawing
    // would disagree.
    gfx::set_draw_opacity(c.draw_list, c.user_blend, c.user_opacity);
    return Value::unit();
}

BuiltinResult builtin_set_blend(Interpreter& in, Args& args) {
    auto m = arg_number(args, 0, 0);
    if (!m) return m.take_flow();
    gfx::GfxContext& c = builtins_canvas_ctx_of(in);
    // Clamping comes before the cast because converting a double outside 0..255 to uint8_t is
    // undefined. The cast then truncates, so 1.9 selects mode 1 and 300 selects mode 255.
    const double v = std::isnan(m.value()) ? 0.0 : std::clamp(m.value(), 0.0, 255.0);
    c.user_blend = static_cast<uint8_t>(v);
    gfx::set_draw_opacity(c.draw_list, c.user_blend, clamp01(c.user_opacity));
    return Value::unit();
}

BuiltinResult builtin_set_antialias(Interpreter& in, Args& args) {
    auto v = arg_number(args, 0, 1);
    if (!v) return v.take_flow();
    // Anything above 0.5 switches smoothing on. Exactly 0.5 leaves it off, and so does NaN, since
    // the comparison is then false.
    builtins_canvas_ctx_of(in).anti_alias = v.value() > 0.5;
    return Value::unit();
}

BuiltinResult builtin_get_antialias(Interpreter& in, Args&) { return Value::boolean(builtins_canvas_ctx_of(in).anti_alias); }

BuiltinResult builtin_set_color_space(Interpreter& in, Args& args) {
    auto v = arg_number(args, 0, 0);
    if (!v) return v.take_flow();
    // The number is truncated before the test, unlike the 0.5 threshold of set_antialias: 0.9
    // becomes 0 and means off, while -1 is non-zero and means on.
    builtins_canvas_ctx_of(in).linear_light = i64(v.value()) != 0;
    return Value::unit();
}

BuiltinResult builtin_set_gradient_space(Interpreter& in, Args& args) {
    auto v = arg_number(args, 0, 1);
    if (!v) return v.take_flow();
    // Same truncating test as set_color_space, but the default is 1, so calling it without an
    // argument turns perceptual gradients on. The flag reaches the gradients through blend_of.
    builtins_canvas_ctx_of(in).perceptual_gradients = i64(v.value()) != 0;
    return Value::unit();
}

BuiltinResult builtin_frame_blur(Interpreter& in, Args& args) {
    auto v = arg_number(args, 0, 0);
    if (!v) return v.take_flow();
    gfx::GfxContext& c = builtins_canvas_ctx_of(in);
    const float f = f32(v.value());
    // The upper limit of 0.95 keeps the stored amount below 1 whatever the script asks for.
    c.frame_blur = std::isnan(f) ? 0.0f : std::clamp(f, 0.0f, 0.95f);
    // Swapping with a temporary vector gives the memory back, which clear() would not do because
    // it keeps the capacity. It happens only at exactly 0, which the clamp above also yields for
    // negative input and NaN.
    if (c.frame_blur == 0.0f) std::vector<uint32_t>().swap(c.frame_blur_pixels);
    return Value::unit();
}

BuiltinResult builtin_set_line_hue_cycle(Interpreter&, Args& args) {
    auto v = arg_number(args, 0, 0);
    if (!v) return v.take_flow();
    // The current time goes along with the value. The setting is not stored in the interpreter's
    // context, which is why that parameter is unnamed here.
    gfx::set_line_hue_cycle(v.value(), now_unix_secs());
    return Value::unit();
}

// ---- colour computations ----

BuiltinResult builtin_hsl_color(Interpreter&, Args& args) {
    auto v = read_numbers<3>(args, {0, 70, 50});
    if (!v) return v.take_flow();
    // Answers the colour as text and leaves the current drawing colour alone; set_color_hsl runs
    // the same conversion with the same defaults and stores the result instead.
    return Value::str(gfx::colour_hex(gfx::hsl_to_rgb(v.value()[0], v.value()[1], v.value()[2])));
}

BuiltinResult builtin_set_color_hsl(Interpreter& in, Args& args) {
    auto v = read_numbers<3>(args, {0, 70, 50});
    if (!v) return v.take_flow();
    builtins_canvas_ctx_of(in).colour = gfx::hsl_to_rgb(v.value()[0], v.value()[1], v.value()[2]);
    return Value::unit();
}

BuiltinResult builtin_hsv_to_rgb(Interpreter&, Args& args) {
    auto v = read_numbers<3>(args, {0, 1, 1});
    if (!v) return v.take_flow();
    const auto rgb = gfx::hsv_to_rgb(v.value()[0], v.value()[1], v.value()[2]);
    // The three channels are returned as a list in red, green, blue order, and the drawing colour
    // is not changed. The defaults for saturation and value are 1, not percentages as in the HSL
    // pair above.
    return Value::list(std::vector<Value>{Value::number(rgb[0]), Value::number(rgb[1]), Value::number(rgb[2])});
}

BuiltinResult builtin_lerp_color(Interpreter& in, Args& args) {
    auto v = read_numbers<7>(args, {0, 0, 0, 255, 255, 255, 0});
    if (!v) return v.take_flow();
    const auto& a = v.value();
    // The mixing factor is not limited to 0..1 here, so values outside it extrapolate: from 0 to
    // 100 with t = 2 a channel becomes 0 + (100 - 0) * 2 = 200, which goes to the packer as it is.
    const double t = a[6];
    builtins_canvas_ctx_of(in).colour =
        gfx::pack_spilling(a[0] + (a[3] - a[0]) * t, a[1] + (a[4] - a[1]) * t, a[2] + (a[5] - a[2]) * t);
    return Value::unit();
}

BuiltinResult builtin_mix_color(Interpreter& in, Args& args) {
    auto v = read_numbers<7>(args, {0, 0, 0, 255, 255, 255, 0.5});
    if (!v) return v.take_flow();
    // Unlike lerp_color, which interpolates each channel by itself, this packs both end colours
    // first and mixes them in Oklab. The factor defaults to 0.5, an even mix, and is passed on
    // without a clamp.
    const auto& a = v.value();
    builtins_canvas_ctx_of(in).colour =
        gfx::oklab_mix(gfx::pack_clamped(a[0], a[1], a[2]), gfx::pack_clamped(a[3], a[4], a[5]), f32(a[6]));
    return Value::unit();
}

// ---- immediate drawing ----

BuiltinResult builtin_pixel(Interpreter& in, Args& args) {
    auto v = read_numbers<2>(args, {0, 0});
    if (!v) return v.take_flow();
    gfx::GfxContext& c = builtins_canvas_ctx_of(in);
    const int32_t x = i32(v.value()[0]), y = i32(v.value()[1]);
    // A pixel outside the canvas is silently ignored. The sign is tested before the casts, since a
    // negative number turned into size_t would become a huge one.
    if (x >= 0 && y >= 0 && static_cast<size_t>(x) < c.canvas.width && static_cast<size_t>(y) < c.canvas.height) {
        // Rows are stored one after another: on a canvas 100 wide, x = 3 and y = 2 give index 2 *
        // 100 + 3 = 203. The colour then replaces the old pixel without regard to opacity or blend
        // mode.
        const size_t i = static_cast<size_t>(y) * c.canvas.width + static_cast<size_t>(x);
        if (i < c.canvas.pixels.size()) c.canvas.pixels[i] = c.colour;
    }
    return Value::unit();
}

BuiltinResult builtin_line(Interpreter& in, Args& args) {
    auto v = read_numbers<4>(args, {0, 0, 0, 0});
    if (!v) return v.take_flow();
    gfx::GfxContext& c = builtins_canvas_ctx_of(in);
    const auto& a = v.value();
    // The two line routines take different arguments: the smoothed one is also told whether blend
    // mode 1 is active, the clipped one gets just the colour.
    if (c.anti_alias)
        gfx::draw_line_wu(c.canvas.view(), c.colour, c.user_blend == 1, f32(a[0]), f32(a[1]), f32(a[2]), f32(a[3]));
    else
        gfx::draw_line_clipped(c.canvas.view(), c.colour, f32(a[0]), f32(a[1]), f32(a[2]), f32(a[3]));
    return Value::unit();
}

BuiltinResult builtin_fill(Interpreter& in, Args& args) {
    auto v = read_numbers<3>(args, {0, 0, 0});
    if (!v) return v.take_flow();
    // The fill colour comes from the arguments alone, so the current drawing colour survives a
    // fill.
    gfx::canvas_clear(builtins_canvas_ctx_of(in), gfx::pack_spilling(v.value()[0], v.value()[1], v.value()[2]));
    return Value::unit();
}

BuiltinResult builtin_triangle(Interpreter& in, Args& args) {
    auto v = read_numbers<6>(args, {0, 0, 0, 0, 0, 0});
    if (!v) return v.take_flow();
    gfx::GfxContext& c = builtins_canvas_ctx_of(in);
    const auto& a = v.value();
    gfx::fill_triangle(c.canvas.view(), c.colour, f32(a[0]), f32(a[1]), f32(a[2]), f32(a[3]), f32(a[4]), f32(a[5]));
    return Value::unit();
}

BuiltinResult builtin_arc(Interpreter& in, Args& args) {
    // The default end angle is rounded through float first, so it equals the full-turn value that
    // draw_circle passes.
    auto v = read_numbers<5>(args, {0, 0, 10, 0, static_cast<double>(static_cast<float>(2 * std::numbers::pi))});
    if (!v) return v.take_flow();
    const auto& a = v.value();
    const float cx = f32(a[0]), cy = f32(a[1]), r = f32(a[2]), a0 = f32(a[3]), a1 = f32(a[4]);
    uint32_t segments;
    // The segment count is converted only if a sixth argument was given, so the 0 used as its
    // fallback never takes effect. Otherwise the count is derived from the radius and both angles.
    if (args.size() > 5) {
        auto s = arg_number(args, 5, 0);
        if (!s) return s.take_flow();
        segments = u32(s.value());
    } else {
        segments = gfx::arc_default_segments(r, a0, a1);
    }
    gfx::GfxContext& c = builtins_canvas_ctx_of(in);
    gfx::draw_arc(c.canvas.view(), c.colour, c.anti_alias, c.user_blend == 1, cx, cy, r, a0, a1, segments);
    return Value::unit();
}

BuiltinResult builtin_draw_circle(Interpreter& in, Args& args) {
    auto v = read_numbers<3>(args, {0, 0, 10});
    if (!v) return v.take_flow();
    gfx::GfxContext& c = builtins_canvas_ctx_of(in);
    // Centre and radius become whole numbers in both modes, so even a smoothed circle is centred
    // on whole coordinates: 10.7 is drawn at 10.
    const int32_t cx = i32(v.value()[0]), cy = i32(v.value()[1]), r = i32(v.value()[2]);
    // With smoothing on, the circle is an arc from 0 to a full turn whose segment count depends on
    // the radius. With it off, the outline routine takes the integers directly, and the full blend
    // mode instead of a yes or no for mode 1.
    if (c.anti_alias) {
        const uint32_t segments = gfx::circle_segments(r);
        gfx::draw_arc(c.canvas.view(), c.colour, true, c.user_blend == 1, static_cast<float>(cx),
                      static_cast<float>(cy), static_cast<float>(r), 0.0f, static_cast<float>(2 * std::numbers::pi),
                      segments);
    } else {
        gfx::draw_circle_outline(c.canvas.view(), cx, cy, r, c.colour, c.user_blend);
    }
    return Value::unit();
}

BuiltinResult builtin_draw_disc(Interpreter& in, Args& args) {
    auto v = read_numbers<3>(args, {0, 0, 10});
    if (!v) return v.take_flow();
    gfx::GfxContext& c = builtins_canvas_ctx_of(in);
    gfx::draw_disc(c.canvas.view(), i32(v.value()[0]), i32(v.value()[1]), i32(v.value()[2]), c.colour, c.user_blend);
    return Value::unit();
}

BuiltinResult builtin_draw_poly(Interpreter& in, Args& args) {
    // A missing argument or one that is not a list draws nothing and raises no error; neither does
    // a list too short to hold one point.
    if (args.empty() || !args[0].is_list()) return Value::unit();
    const std::vector<Value>& items = args[0].as_list().items();
    if (items.size() < 2) return Value::unit();
    std::vector<gfx::PointF> pts;
    pts.reserve(items.size() / 2 + 1);
    auto item = [&](size_t i) {
        auto n = value_as_number(items[i]);
        return n ? static_cast<float>(n.value()) : 0.0f;  // a stray item counts as 0
    };
    // The list is flat, x and y in turn. The test on i + 1 drops an unpaired last item: five items
    // give the points (0, 1) and (2, 3) by index, and item 4 is ignored.
    for (size_t i = 0; i + 1 < items.size(); i += 2) pts.push_back({item(i), item(i + 1)});
    GraphicsState& g = graphics(in);
    // The polygon also receives the clip kept beside the context in the graphics state, which is
    // why the whole state is fetched here.
    gfx::draw_polygon(g.ctx.canvas.view(), g.ctx.colour, g.ctx.user_blend == 1, std::move(pts), g.px_clip);
    return Value::unit();
}

BuiltinResult builtin_grad_rect(Interpreter& in, Args& args) {
    auto v = read_numbers<11>(args, {0, 0, 0, 0, 255, 255, 255, 0, 0, 0, 1});
    if (!v) return v.take_flow();
    const auto& a = v.value();
    gfx::GfxContext& c = builtins_canvas_ctx_of(in);
    // The direction flag is clamped and then truncated, so 0.9, -1 and NaN all count as 0, while 1
    // and above count as set.
    const double vert = std::isnan(a[10]) ? 0.0 : std::clamp(a[10], 0.0, 255.0);
    gfx::grad_rect(c.canvas.view(), blend_of(c), f32(a[0]), f32(a[1]), f32(a[2]), f32(a[3]),
                   gfx::pack_clamped(a[4], a[5], a[6]), gfx::pack_clamped(a[7], a[8], a[9]),
                   static_cast<uint8_t>(vert) != 0);
    return Value::unit();
}

BuiltinResult builtin_grad_triangle(Interpreter& in, Args& args) {
    auto v = read_numbers<15>(args, {0, 0, 255, 255, 255, 0, 0, 255, 255, 255, 0, 0, 255, 255, 255});
    if (!v) return v.take_flow();
    const auto& a = v.value();
    // Each corner takes five consecutive numbers, x, y, red, green and blue, so the three corners
    // start at 0, 5 and 10. Changing that stride means changing the defaults and these offsets
    // together.
    auto vertex = [&](size_t k) {
        return gfx::GradVertex{f32(a[k]), f32(a[k + 1]), gfx::pack_clamped(a[k + 2], a[k + 3], a[k + 4])};
    };
    gfx::GfxContext& c = builtins_canvas_ctx_of(in);
    gfx::grad_triangle(c.canvas.view(), blend_of(c), vertex(0), vertex(5), vertex(10));
    return Value::unit();
}

BuiltinResult builtin_sparkle(Interpreter& in, Args& args) {
    auto v = read_numbers<6>(args, {0, 0, 200, 200, 40, 0});
    if (!v) return v.take_flow();
    const auto& a = v.value();
    gfx::GfxContext& c = builtins_canvas_ctx_of(in);
    gfx::draw_sparkles(c.canvas.view(), c.colour, c.user_blend == 1, f32(a[0]), f32(a[1]), f32(a[2]), f32(a[3]),
                       i32(a[4]), f32(a[5]));
    return Value::unit();
}

BuiltinResult builtin_screen_distort(Interpreter& in, Args& args) {
    auto v = read_numbers<3>(args, {8, 0, 1});
    if (!v) return v.take_flow();
    const auto& a = v.value();
    // A negative step is raised to 0 before it is converted to an unsigned number.
    const uint64_t step = u64(std::max(a[2], 0.0));
    // A steady clock is used because it never runs backwards, so the unsigned cast of the elapsed
    // time cannot meet a negative value. Reading the arguments is not part of the measured time.
    const auto start = std::chrono::steady_clock::now();
    gfx::GfxContext& c = builtins_canvas_ctx_of(in);
    // The context's own distort_pixels buffer is passed in, so it outlives the call and is there
    // again for the next one.
    gfx::screen_distort(c.canvas.view(), c.distort_pixels, f32(a[0]), f32(a[1]), step);
    if (tls_init_phase_timing().enabled)
        phase_add(Phase::distort, static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                            std::chrono::steady_clock::now() - start)
                                                            .count()));
    return Value::unit();
}

// ---- soft ellipses and depth blur ----

BuiltinResult builtin_shadow_blob(Interpreter& in, Args& args) {
    auto v = read_numbers<5>(args, {0, 0, 16, 8, 0.5});
    if (!v) return v.take_flow();
    const auto& a = v.value();
    gfx::GfxContext& c = builtins_canvas_ctx_of(in);
    // The caller picks the size and opacity, but the edge softness comes from the shared shadow
    // settings, which cast_shadow reads too.
    gfx::fill_ellipse_soft(c.canvas.view(), f32(a[0]), f32(a[1]), f32(a[2]), f32(a[3]), c.colour, f32(a[4]),
                           c.shadows.softness, c.user_blend, c.linear_light);
    return Value::unit();
}

BuiltinResult builtin_cast_shadow(Interpreter& in, Args& args) {
    auto v = read_numbers<3>(args, {0, 0, 0});
    if (!v) return v.take_flow();
    const auto& a = v.value();
    gfx::GfxContext& c = builtins_canvas_ctx_of(in);
    const gfx::ShadowSettings& s = c.shadows;
    float h = f32(a[2]);
    // The negated test sends NaN to 0 along with negative heights; h <= 0 would let NaN through
    // into every formula below.
    if (!(h > 0.0f)) h = 0.0f;
    // The shadow widens with height. With a base radius of 10 and a growth of 0.5, a height of 4
    // gives rx = 12 and ry = 0.62 * 12 = 7.44. The floor of 0.5 keeps the ellipse from vanishing.
    const float rx = std::max(s.base_radius + h * s.radius_growth, 0.5f);
    const float ry = 0.62f * rx;
    // The shadow fades with height but stays at 0.04 or more: a base of 0.5 with a fade of 0.1
    // gives 0.1 at height 4, and at height 10 the result of -0.5 is raised to 0.04.
    const float opacity = std::min(std::max(s.base_opacity - h * s.opacity_fade, 0.04f), 1.0f);
    // Edges soften by 0.004 per unit of height up to 0.95: starting from 0.5, height 50 gives 0.7
    // and height 200 would give 1.3, so it is capped.
    const float softness = std::min(std::max(s.softness + 0.004f * h, 0.0f), 0.95f);
    gfx::fill_ellipse_soft(c.canvas.view(), f32(a[0]), f32(a[1]), rx, ry, c.colour, opacity, softness, c.user_blend,
                           c.linear_light);
    return Value::unit();
}

BuiltinResult builtin_depth_blur(Interpreter& in, Args& args) {
    auto v = read_numbers<4>(args, {30, 60, 3, 0});
    if (!v) return v.take_flow();
    const auto& a = v.value();
    gfx::GfxContext& c = builtins_canvas_ctx_of(in);
    // The blur needs one depth value for each canvas pixel. If the sizes differ, for example
    // because no depth has been recorded, the call leaves the picture as it is.
    if (c.depth.size() != c.canvas.width * c.canvas.height) return Value::unit();
    gfx::depth_blur(c.canvas.view(), c.depth.data(), c.depth.size(), f32(a[0]), f32(a[1]), u64(a[2]), f32(a[3]));
    return Value::unit();
}

}  // namespace tovu::runtime
