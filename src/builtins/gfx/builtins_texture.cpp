// Noise values and the procedural texture built-ins: each texture reads its
// rectangle (x, y, w, h) first, then its own numbers and palette name, and
// paints the canvas pixels the rectangle covers.
#include "builtins/gfx/canvas_args.h"
#include "builtins/gfx/graphics_state.h"
#include "gfx/colour.h"
#include "gfx/noise.h"
#include "gfx/textures.h"
#include "runtime/builtin_fns.h"

namespace tovu::runtime {
namespace {

// x and y as unsigned positions, w and h raised to at least 1.
Result<gfx::TexRect> rect_args(const Args& args) {
    // A script that gives no rectangle gets 256 by 256 pixels at the origin. Raising the size to 1
    // means a width of 0 still covers one column, so the painters never receive an empty rectangle
    // from here.
    auto v = read_numbers<4>(args, {0, 0, 256, 256});
    if (!v) return v.take_flow();
    const auto& a = v.value();
    return gfx::TexRect{u64(a[0]), u64(a[1]), std::max<uint64_t>(u64(a[2]), 1), std::max<uint64_t>(u64(a[3]), 1)};
}

// The view refers to the interpreter's own canvas, so what a texture paints through it needs no
// copying back.
gfx::PixelWindow canvas_of(Interpreter& in) { return graphics(in).ctx.canvas.view(); }

}  // namespace

BuiltinResult builtin_vnoise(Interpreter&, Args& args) {
    auto v = read_numbers<3>(args, {0, 0, 0});
    if (!v) return v.take_flow();
    // Script numbers are doubles; the coordinates are narrowed to float and the third argument
    // becomes an unsigned integer, which drops its fraction.
    return Value::number(gfx::vnoise(f32(v.value()[0]), f32(v.value()[1]), u32(v.value()[2])));
}

BuiltinResult builtin_fbm(Interpreter&, Args& args) {
    auto v = read_numbers<4>(args, {0, 0, 4, 0});
    if (!v) return v.take_flow();
    const auto& a = v.value();
    // The first two numbers stay fractional, while the last two are converted to unsigned
    // integers. With no arguments the call is made with 0, 0, 4 and 0.
    return Value::number(gfx::fbm_noise(f32(a[0]), f32(a[1]), u32(a[2]), u32(a[3])));
}

BuiltinResult builtin_perlin(Interpreter&, Args& args) {
    auto v = read_numbers<3>(args, {0, 0, 0});
    if (!v) return v.take_flow();
    // Unlike in vnoise, the third number is a float here, so fractional steps in it reach the
    // noise function.
    return Value::number(gfx::perlin(f32(v.value()[0]), f32(v.value()[1]), f32(v.value()[2])));
}

BuiltinResult builtin_tex_checkerboard(Interpreter& in, Args& args) {
    // The rectangle is read first and a failure returns at once. Nothing is painted until the
    // remaining numbers have converted too, so a bad argument leaves the canvas untouched. The
    // other textures keep the same order.
    auto r = rect_args(args);
    if (!r) return r.take_flow();
    // Reading starts at index 4, just after the rectangle: argument 4 goes to a[0], 5 to 7 are the
    // first colour and 8 to 10 the second. The defaults give white and black.
    auto v = read_numbers<7>(args, {8, 255, 255, 255, 0, 0, 0}, 4);
    if (!v) return v.take_flow();
    const auto& a = v.value();
    gfx::tex_checkerboard(canvas_of(in), r.value(), u32(a[0]), gfx::pack_spilling(a[1], a[2], a[3]),
                          gfx::pack_spilling(a[4], a[5], a[6]));
    return Value::unit();
}

BuiltinResult builtin_tex_gradient(Interpreter& in, Args& args) {
    auto r = rect_args(args);
    if (!r) return r.take_flow();
    auto v = read_numbers<7>(args, {0, 0, 0, 0, 255, 255, 255}, 4);
    if (!v) return v.take_flow();
    const auto& a = v.value();
    // The colours go on as separate float channels instead of packed pixels, so fractional channel
    // values are not lost before the gradient is computed. a[0], which is argument 4, comes before
    // both colours.
    const float c1[3] = {f32(a[1]), f32(a[2]), f32(a[3])}, c2[3] = {f32(a[4]), f32(a[5]), f32(a[6])};
    gfx::tex_gradient(canvas_of(in), r.value(), f32(a[0]), c1, c2);
    return Value::unit();
}

BuiltinResult builtin_tex_noise(Interpreter& in, Args& args) {
    auto r = rect_args(args);
    if (!r) return r.take_flow();
    auto v = read_numbers<3>(args, {4, 4, 0}, 4);
    if (!v) return v.take_flow();
    // The palette name comes after four rectangle numbers and three of the texture's own, hence
    // index 7. Adding a number to the list above moves this index as well.
    const std::string palette = arg_text(args, 7, "rainbow");
    const auto& a = v.value();
    gfx::tex_noise(canvas_of(in), r.value(), f32(a[0]), u32(a[1]), u32(a[2]), palette);
    return Value::unit();
}

BuiltinResult builtin_tex_mandelbrot(Interpreter& in, Args& args) {
    auto r = rect_args(args);
    if (!r) return r.take_flow();
    auto v = read_numbers<4>(args, {1, -0.5, 0, 64}, 4);
    if (!v) return v.take_flow();
    const std::string palette = arg_text(args, 8, "psychedelic");
    const auto& a = v.value();
    // The first three numbers are passed on as doubles, without the narrowing used by the other
    // textures. A float keeps about seven decimal digits, too few to tell neighbouring pixels
    // apart at high magnification.
    gfx::tex_mandelbrot(canvas_of(in), r.value(), a[0], a[1], a[2], u32(a[3]), palette);
    return Value::unit();
}

BuiltinResult builtin_tex_julia(Interpreter& in, Args& args) {
    auto r = rect_args(args);
    if (!r) return r.take_flow();
    auto v = read_numbers<3>(args, {-0.7, 0.27, 64}, 4);
    if (!v) return v.take_flow();
    const std::string palette = arg_text(args, 7, "neon");
    const auto& a = v.value();
    // As with the Mandelbrot texture, the two leading values keep double precision; the last is
    // cut to an unsigned integer.
    gfx::tex_julia(canvas_of(in), r.value(), a[0], a[1], u32(a[2]), palette);
    return Value::unit();
}

BuiltinResult builtin_tex_spiral(Interpreter& in, Args& args) {
    auto r = rect_args(args);
    if (!r) return r.take_flow();
    auto v = read_numbers<3>(args, {5, 8, 0}, 4);
    if (!v) return v.take_flow();
    const std::string palette = arg_text(args, 7, "rainbow");
    const auto& a = v.value();
    // Each of the three numbers is narrowed to float, so fractional values are kept, unlike the
    // integer arguments of tex_noise.
    gfx::tex_spiral(canvas_of(in), r.value(), f32(a[0]), f32(a[1]), f32(a[2]), palette);
    return Value::unit();
}

BuiltinResult builtin_tex_halftone(Interpreter& in, Args& args) {
    auto r = rect_args(args);
    if (!r) return r.take_flow();
    auto v = read_numbers<2>(args, {0.05, 0}, 4);
    if (!v) return v.take_flow();
    // Only two numbers follow the rectangle here, so the palette is argument 6.
    const std::string palette = arg_text(args, 6, "rainbow");
    gfx::tex_halftone(canvas_of(in), r.value(), f32(v.value()[0]), f32(v.value()[1]), palette);
    return Value::unit();
}

BuiltinResult builtin_tex_ripple(Interpreter& in, Args& args) {
    auto r = rect_args(args);
    if (!r) return r.take_flow();
    auto v = read_numbers<4>(args, {10, 0.5, 0.5, 0}, 4);
    if (!v) return v.take_flow();
    // Four rectangle numbers and four ripple numbers put the palette at index 8.
    const std::string palette = arg_text(args, 8, "ocean");
    const auto& a = v.value();
    gfx::tex_ripple(canvas_of(in), r.value(), f32(a[0]), f32(a[1]), f32(a[2]), f32(a[3]), palette);
    return Value::unit();
}

BuiltinResult builtin_tex_voronoi(Interpreter& in, Args& args) {
    auto r = rect_args(args);
    if (!r) return r.take_flow();
    auto v = read_numbers<2>(args, {16, 42}, 4);
    if (!v) return v.take_flow();
    const std::string palette = arg_text(args, 6, "rainbow");
    // Both numbers become unsigned integers, so 16.9 is passed as 16.
    gfx::tex_voronoi(canvas_of(in), r.value(), u32(v.value()[0]), u32(v.value()[1]), palette);
    return Value::unit();
}

BuiltinResult builtin_tex_freq_map(Interpreter& in, Args& args) {
    auto r = rect_args(args);
    if (!r) return r.take_flow();
    // The two numbers still count as arguments 4 and 5 and the palette as 6; the band levels are
    // not taken from the script.
    auto v = read_numbers<2>(args, {0, 0.3}, 4);
    if (!v) return v.take_flow();
    const std::string palette = arg_text(args, 6, "rainbow");
    // No spectrum analyser stores band levels yet: 32 silent bands.
    gfx::tex_freq_map(canvas_of(in), r.value(), {}, f32(v.value()[0]), f32(v.value()[1]), palette);
    return Value::unit();
}

}  // namespace tovu::runtime
