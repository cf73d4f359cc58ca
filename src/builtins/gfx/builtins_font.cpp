// The font built-ins: loading faces into the interpreter's font table,
// fallback chains, outlined and filled text on the canvas, text as 3-D
// line segments on the draw list, glyph outlines, widths and advances.
#include <cmath>
#include <filesystem>

#include "builtins/gfx/canvas_args.h"
#include "builtins/gfx/graphics_state.h"
#include "builtins/core/std_output.h"
#include "font/font_table.h"
#include "font/text_3d.h"
#include "gfx/camera.h"
#include "gfx/contour.h"
#include "gfx/span.h"
#include "runtime/builtin_fns.h"
#include "runtime/interpreter.h"
#include "text/utf8.h"

namespace tovu::runtime {
namespace {

font::FontTable& fonts_of(Interpreter& in) { return graphics(in).fonts; }

// A handle argument: truncated toward zero, saturating, NaN 0; -1 when the
// handle names no loaded font.
Result<int64_t> handle_arg(Interpreter& in, const Args& args, std::size_t i) {
    auto v = arg_number(args, i, 0);
    if (!v) return v.take_flow();
    const int64_t h = i64(v.value());
    // Answering -1 instead of failing lets callers go on reading their other arguments, so a bad
    // number among those is still reported even when the font is missing.
    return fonts_of(in).valid(h) ? h : -1;
}

// The first character of the argument's display text, a space when empty.
char32_t char_arg(const Args& args, std::size_t i) {
    // The space passed here stands in for a missing argument; the test below covers one that is
    // present but empty.
    const std::string t = arg_text(args, i, " ");
    if (t.empty()) return U' ';
    std::size_t k = 0;
    return text::utf8_decode(t, k);
}

// Copies font points into the canvas's own contour type. Order and count are kept, so an empty
// line stays in the result as an empty contour.
std::vector<gfx::Contour> to_contours(const std::vector<std::vector<font::Point>>& lines) {
    std::vector<gfx::Contour> out;
    out.reserve(lines.size());
    for (const auto& l : lines) {
        gfx::Contour c;
        c.reserve(l.size());
        for (const font::Point& p : l) c.push_back({p.x, p.y});
        out.push_back(std::move(c));
    }
    return out;
}

}  // namespace

BuiltinResult builtin_font_load(Interpreter& in, Args& args) {
    const std::string path = arg_text(args, 0);
    auto size = arg_number(args, 1, 0);
    if (!size) return size.take_flow();
    std::optional<float> weight;
    // Only a size above 0 is passed on. For 0, a negative number or NaN the optional stays empty,
    // and the loader is called without a value.
    if (size.value() > 0) weight = f32(size.value());
    font::FontLoad r = font::font_load(path, weight);
    // The path is tried as given first, and then below the interpreter's base directory. An
    // absolute path is not changed by the join, because the path operator / lets an absolute right
    // side replace the left.
    if (!r.font && in.base_dir) {
        const std::string joined = text::utf8_lossy((std::filesystem::path(*in.base_dir) / path).string());
        r = font::font_load(joined, weight);
    }
    if (!r.font) {
        // The message names the path the script wrote, but the reason comes from the last attempt,
        // since the retry overwrites the first result.
        stderr_write("font_load failed (" + path + "): " + r.error + "\n");
        return Value::number(-1);
    }
    return Value::number(static_cast<double>(fonts_of(in).push(std::move(*r.font))));
}

BuiltinResult builtin_font_fallback(Interpreter& in, Args& args) {
    auto v = read_numbers<3>(args, {-1, -1, 1});
    if (!v) return v.take_flow();
    font::FontTable& t = fonts_of(in);
    const int64_t f = i64(v.value()[0]);
    // Only the font being changed is checked here; the fallback handle and the scale go to the
    // table as they were read. Success answers the same handle, failure -1.
    if (!t.valid(f)) return Value::number(-1);
    t.set_fallback(static_cast<std::size_t>(f), i64(v.value()[1]), f32(v.value()[2]));
    return Value::number(static_cast<double>(f));
}

// The glyph outlines of font_text and font_text_fill: (handle, x, y, size,
// text) read and laid out; nothing to draw for a missing font or a size
// that is not positive.
static Result<std::vector<font::LaidOutGlyph>> text_glyphs(Interpreter& in, Args& args) {
    auto h = handle_arg(in, args, 0);
    if (!h) return h.take_flow();
    // The final 1 skips the handle, so x, y and size are arguments 1 to 3 and the text is argument
    // 4.
    auto v = read_numbers<3>(args, {0, 0, 16}, 1);
    if (!v) return v.take_flow();
    const std::string text = arg_text(args, 4);
    const float size = f32(v.value()[2]);
    // Writing the size test as a negation also rejects NaN. The empty result makes both callers
    // loop over nothing, so they need no check of their own.
    if (h.value() < 0 || !(size > 0)) return std::vector<font::LaidOutGlyph>{};
    return font::font_draw_text(fonts_of(in), static_cast<std::size_t>(h.value()), f32(v.value()[0]),
                                f32(v.value()[1]), size, text);
}

BuiltinResult builtin_font_text(Interpreter& in, Args& args) {
    auto glyphs = text_glyphs(in, args);
    if (!glyphs) return glyphs.take_flow();
    gfx::GfxContext& c = graphics(in).ctx;
    const gfx::PixelWindow w = c.canvas.view();
    for (const auto& g : glyphs.value())
        for (const auto& line : g)
            for (std::size_t i = 1; i < line.size(); ++i) {
                const font::Point a = line[i - 1], b = line[i];
                if (c.font_anti_alias)
                    gfx::draw_line_wu(w, c.colour, c.user_blend == 1, a.x, a.y, b.x, b.y);
                else
                    gfx::draw_line_clipped(w, c.colour, a.x, a.y, b.x, b.y);
            }
    return Value::unit();
}

BuiltinResult builtin_font_text_fill(Interpreter& in, Args& args) {
    auto glyphs = text_glyphs(in, args);
    if (!glyphs) return glyphs.take_flow();
    gfx::GfxContext& c = graphics(in).ctx;
    const gfx::PixelWindow w = c.canvas.view();
    for (const auto& g : glyphs.value()) {
        // All contours of a glyph are filled in one call, because a letter such as "o" needs its
        // outer and inner outline together to keep its hole. Separate calls would paint over it.
        const auto contours = to_contours(g);
        if (c.font_anti_alias)
            gfx::fill_contours(w, c.colour, c.user_blend == 1, contours);
        else
            gfx::fill_segment_shape(w, c.colour, c.user_blend == 1, contours);
    }
    return Value::unit();
}

BuiltinResult builtin_font_text_3d(Interpreter& in, Args& args) {
    auto h = handle_arg(in, args, 0);
    if (!h) return h.take_flow();
    // Ten numbers follow the handle: the origin, the u direction, the v direction and the size.
    // That puts the text at argument 11 and the hatch value at 12.
    auto v = read_numbers<10>(args, {0, 0, 0, 1, 0, 0, 0, 1, 0, 1}, 1);
    if (!v) return v.take_flow();
    const std::string text = arg_text(args, 11);
    auto hatch = arg_number(args, 12, 0);
    if (!hatch) return hatch.take_flow();
    const auto& n = v.value();
    font::TextPlane plane;
    plane.origin = {f32(n[0]), f32(n[1]), f32(n[2])};
    plane.u = {f32(n[3]), f32(n[4]), f32(n[5])};
    plane.v = {f32(n[6]), f32(n[7]), f32(n[8])};
    plane.size = f32(n[9]);
    // Tested only after every argument has been read, so a bad hatch value is reported even for a
    // missing font.
    if (h.value() < 0 || !(plane.size > 0)) return Value::unit();
    const auto segments =
        font::text_segments_3d(fonts_of(in), static_cast<std::size_t>(h.value()), plane, text, i32(hatch.value()));
    gfx::GfxContext& c = graphics(in).ctx;
    // Segments go to the draw list with the camera and colour of this moment; the canvas itself is
    // not written here.
    for (const font::WorldSegment& s : segments) gfx::queue_world_segment(c.draw_list, c.camera, c.colour, s.a, s.b);
    return Value::unit();
}

BuiltinResult builtin_font_outline(Interpreter& in, Args& args) {
    auto h = handle_arg(in, args, 0);
    if (!h) return h.take_flow();
    const char32_t ch = char_arg(args, 1);
    float tol = 0.01f;
    if (args.size() > 2) {
        auto t = arg_number(args, 2, 0.01);
        if (!t) return t.take_flow();
        // std::fmax returns the other operand when one is NaN, so NaN, zero and negative
        // tolerances all end up as 0.0001.
        tol = std::fmax(f32(t.value()), 0.0001f);
    }
    // A missing font answers an empty list, which looks the same to the script as a glyph without
    // contours.
    if (h.value() < 0) return Value::list(std::vector<Value>{});
    const font::GlyphContours g =
        font::font_glyph_outline(fonts_of(in), static_cast<std::size_t>(h.value()), ch, tol);
    std::vector<Value> out;
    for (const auto& line : g.contours) {
        std::vector<Value> pts;
        pts.reserve(line.size() * 2);
        // Points are flattened to x and y in turn: (1, 2) and (3, 4) become [1, 2, 3, 4]. This is
        // the layout draw_poly accepts, so one contour can be handed straight to it.
        for (const font::Point& p : line) {
            pts.push_back(Value::number(p.x));
            pts.push_back(Value::number(p.y));
        }
        out.push_back(Value::list(std::move(pts)));
    }
    return Value::list(std::move(out));
}

BuiltinResult builtin_font_width(Interpreter& in, Args& args) {
    auto h = handle_arg(in, args, 0);
    if (!h) return h.take_flow();
    auto size = arg_number(args, 1, 16);
    if (!size) return size.take_flow();
    const std::string text = arg_text(args, 2);
    // A missing font measures 0 instead of raising an error, so layout sums in a script carry on.
    if (h.value() < 0) return Value::number(0);
    return Value::number(
        font::font_text_width(fonts_of(in), static_cast<std::size_t>(h.value()), text, f32(size.value())));
}

BuiltinResult builtin_font_advance(Interpreter& in, Args& args) {
    auto h = handle_arg(in, args, 0);
    if (!h) return h.take_flow();
    const char32_t ch = char_arg(args, 1);
    if (h.value() < 0) return Value::number(0);
    // No size is read here, unlike font_width, so the result cannot depend on the size the text is
    // drawn at.
    return Value::number(font::font_advance(fonts_of(in), static_cast<std::size_t>(h.value()), ch));
}

BuiltinResult builtin_set_font_antialias(Interpreter& in, Args& args) {
    auto v = arg_number(args, 0, 1);
    if (!v) return v.take_flow();
    // Text has its own smoothing flag, separate from the one that set_antialias changes for lines
    // and circles. The threshold is the same: above 0.5 is on, NaN is off.
    graphics(in).ctx.font_anti_alias = v.value() > 0.5;
    return Value::unit();
}

BuiltinResult builtin_get_font_antialias(Interpreter& in, Args&) {
    return Value::boolean(graphics(in).ctx.font_anti_alias);
}

}  // namespace tovu::runtime
