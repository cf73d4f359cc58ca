// The game family's drawing arms: they read their arguments, pick the
// texture and hand the work to the game area's scene drawer
// (game/scene_draw.h) on the interpreter's graphics context.
#include <algorithm>
#include <array>
#include <cmath>

#include "builtins/game/game_args.h"
#include "builtins/game/game_draw_arms.h"
#include "builtins/gfx/graphics_state.h"
#include "game/field_texture.h"
#include "game/scene_draw.h"
#include "game/scene_shapes.h"
#include "game/screen_effects.h"
#include "gfx/contour.h"
#include "gfx/light_shapes.h"
#include "platform/clock.h"
#include "platform/number_cast.h"
#include "runtime/interpreter.h"
#include "text/utf8.h"

namespace tovu::runtime {
namespace {

using DrawArgs = std::vector<Value>;
using TexturePtr = std::shared_ptr<const game::GameImage>;

// A colour argument: negatives 0, truncated, the low 24 bits.
std::uint32_t draw_colour(const DrawArgs& args, std::size_t i) {
    // The default is white. Larger numbers wrap instead of saturating: 16777216 has no low 24 bits
    // set and gives black.
    return static_cast<std::uint32_t>(game_index(game_arg_f64(args, i, 16777215.0)) & 0xFFFFFFu);
}

// NaN needs its own test because std::clamp would hand it back unchanged.
float unit_clamped(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

// NaN is replaced before the cast, which would be undefined for it. Values outside the range
// saturate, so 300 gives 255, and fractions are dropped.
std::uint8_t byte_clamped(double v) { return static_cast<std::uint8_t>(std::clamp(std::isnan(v) ? 0.0 : v, 0.0, 255.0)); }

// A texture number: negative picks `fallback`; out of range gives none.
TexturePtr texture_or(game::GameState& g, double number, TexturePtr fallback) {
    // NaN is not below zero, so it skips the fallback and game_index turns it into texture 0, or
    // into none when the table is empty.
    if (number < 0) return fallback;
    const std::uint64_t i = game_index(number);
    return i < g.textures.size() ? g.textures[i] : nullptr;
}

std::int32_t shape_kind(const DrawArgs& args, double def) { return platform::saturate_i32(game_arg_f64(args, 0, def)); }

// Slots 1 to 7 hold position, scale and angles for both tm_wire and tm_solid, which keep the kind
// in slot 0 and the colour in slot 8. Moving a slot here changes the argument order of both.
game::ShapePlace shape_place(const DrawArgs& args) {
    game::ShapePlace p;
    p.at = {game_arg_f32(args, 1, 0), game_arg_f32(args, 2, 0), game_arg_f32(args, 3, 0)};
    p.scale = game_arg_f32(args, 4, 1);
    p.angles = {game_arg_f32(args, 5, 0), game_arg_f32(args, 6, 0), game_arg_f32(args, 7, 0)};
    return p;
}

}  // namespace

// Answers the count from draw_mesh, or 0 when the mesh or texture number names nothing. The mesh
// number is checked before any other work, and a missing one counts as -1.
BuiltinResult tm_draw(Interpreter& in, const DrawArgs& args) {
    game::GameState& g = game_state_of(in);
    const double mesh = game_arg_f64(args, 0, -1);
    if (mesh < 0 || game_index(mesh) >= g.meshes.size()) return Value::number(0);
    const double texture = game_arg_f64(args, 2, -1);
    const TexturePtr image = texture_or(g, texture, gfx::sprite_falloff_table());
    if (!image) return Value::number(0);
    game::MeshDraw how;
    const double part = game_arg_f64(args, 1, -1);
    // Any negative part becomes exactly -1. The cap keeps huge numbers from turning negative in
    // the signed cast and so being taken for that -1.
    how.part = part < 0 ? -1 : static_cast<std::int64_t>(std::min<std::uint64_t>(game_index(part), INT64_MAX));
    how.at = {game_arg_f32(args, 3, 0), game_arg_f32(args, 4, 0), game_arg_f32(args, 5, 0)};
    how.scale = game_arg_f32(args, 6, 1);
    how.rotation = game_arg_rotation(args, 7);
    how.colour = draw_colour(args, 8);
    how.opacity = unit_clamped(game_arg_f32(args, 9, 1));
    how.uv_offset = {game_arg_f32(args, 10, 0), game_arg_f32(args, 11, 0)};
    how.uv_scale = {game_arg_f32(args, 12, 1), game_arg_f32(args, 13, 1)};
    how.shading = unit_clamped(game_arg_f32(args, 14, 0));
    how.blend = byte_clamped(game_arg_f64(args, 15, 0));
    how.cull = byte_clamped(game_arg_f64(args, 16, 0));
    how.light = game_arg_f32(args, 17, -1);
    std::vector<gfx::Ripple> ripples;
    // Stored ripples are aged with the same monotonic clock that tm_ripple stamps them with. While
    // ripples are off the mesh gets an empty list and the stored ones are left untouched.
    if (g.ripples_on) ripples = g.ripples.age_and_collect(platform::system_clock().monotonic_ns());
    gfx::GfxContext& ctx = graphics(in).ctx;
    const std::uint64_t n = game::draw_mesh(ctx, g.meshes[game_index(mesh)], image, how, g.hole, std::move(ripples));
    return Value::number(static_cast<double>(n));
}

BuiltinResult tm_wire(Interpreter& in, const DrawArgs& args) {
    const double seg = game_arg_f64(args, 9, 12);
    // Held within 3 to 64, so 2 gives 3 and 100 gives 64; a missing argument gives 12.
    const std::int32_t segments = std::min(std::max(platform::saturate_i32(seg), 3), 64);
    const std::int32_t n = segments < 4 ? 3 : segments;
    game::draw_wire(graphics(in).ctx, shape_kind(args, 0), n, shape_place(args), draw_colour(args, 8),
                    game_arg_f64(args, 10, 0) > 0.5);
    return Value::unit();
}

BuiltinResult tm_solid(Interpreter& in, const DrawArgs& args) {
    const std::int32_t kind = shape_kind(args, 3);
    // The kind is read first because it picks this default: 2.4 for kind 9 and 1 for the others.
    // An explicit stretch overrides both.
    const float stretch = game_arg_f32(args, 11, kind == 9 ? 2.4f : 1.0f);
    game::draw_solid(graphics(in).ctx, kind, shape_place(args), draw_colour(args, 8),
                     unit_clamped(game_arg_f32(args, 9, 1)), byte_clamped(game_arg_f64(args, 10, 0)), stretch);
    return Value::unit();
}

// An unusable mesh number gives an empty list rather than an error. The part follows the same rule
// as in tm_draw, and a negative or NaN limit becomes 0.
BuiltinResult tm_edges(Interpreter& in, const DrawArgs& args) {
    game::GameState& g = game_state_of(in);
    const double mesh = game_arg_f64(args, 0, -1);
    if (mesh < 0 || game_index(mesh) >= g.meshes.size()) return Value::list(std::vector<Value>{});
    const double part = game_arg_f64(args, 1, -1);
    const std::int64_t p = part < 0 ? -1 : static_cast<std::int64_t>(std::min<std::uint64_t>(game_index(part), INT64_MAX));
    const double max = game_arg_f64(args, 2, 4000);
    return game_number_list(game::mesh_open_edges(g.meshes[game_index(mesh)], p, game_index(max)));
}

BuiltinResult tm_fov(Interpreter& in, const DrawArgs& args) {
    gfx::GfxContext& ctx = graphics(in).ctx;
    // The NaN default fails both comparisons below, so a call without an angle resets the focal
    // length to the canvas height, as does an angle outside 1 to 179.
    const float fov = game_arg_f32(args, 0, NAN);
    const float width = game_arg_f32(args, 1, static_cast<float>(ctx.canvas.width));
    // Half the width over the tangent of half the angle, converted from degrees: a width of 800 at
    // 90 degrees gives 400 / tan(45°) = 400. The open bounds keep the tangent away from 0 and from
    // its pole at 90 degrees.
    if (fov > 1.0f && fov < 179.0f)
        ctx.camera.focal = width * 0.5f / std::tan(fov * 0.017453292f * 0.5f);
    else
        ctx.camera.focal = static_cast<float>(ctx.canvas.height);
    return Value::unit();
}

BuiltinResult tm_hole(Interpreter& in, const DrawArgs& args) {
    game::GameState& g = game_state_of(in);
    // The four values stay in the game state and go to each later tm_draw until set again. Missing
    // ones become 0, so a call without arguments zeroes them all.
    for (std::size_t k = 0; k < 4; ++k) g.hole[k] = game_arg_f32(args, k, 0);
    return Value::unit();
}

BuiltinResult tm_quad(Interpreter& in, const DrawArgs& args) {
    game::GameState& g = game_state_of(in);
    const double t = game_arg_f64(args, 0, -1);
    TexturePtr image;
    // Two negative ranges pick two built-in images: -2 gives the default sprite, while -1, also
    // the value of a missing argument, gives the falloff table through texture_or.
    if (t <= -1.5) image = game::default_sprite();
    else image = texture_or(g, t, gfx::sprite_falloff_table());
    if (!image) return Value::unit();
    game::QuadDraw q;
    q.centre = {game_arg_f32(args, 1, 0), game_arg_f32(args, 2, 0), game_arg_f32(args, 3, 0)};
    // By default the two edge vectors run along x and z, so a quad without them lies flat in the
    // x-z plane.
    q.u = {game_arg_f32(args, 4, 1), game_arg_f32(args, 5, 0), game_arg_f32(args, 6, 0)};
    q.v = {game_arg_f32(args, 7, 0), game_arg_f32(args, 8, 0), game_arg_f32(args, 9, 1)};
    q.colour = draw_colour(args, 10);
    q.opacity = unit_clamped(game_arg_f32(args, 11, 1));
    q.blend = byte_clamped(game_arg_f64(args, 12, 0));
    q.depth_bias = game_arg_f32(args, 13, 0);
    q.uv0 = {game_arg_f32(args, 14, 0), game_arg_f32(args, 15, 0)};
    q.uv_extent = {game_arg_f32(args, 16, 0.999f), game_arg_f32(args, 17, 0.999f)};
    game::draw_quad(graphics(in).ctx, image, q);
    return Value::unit();
}

BuiltinResult tm_bounds(Interpreter& in, const DrawArgs& args) {
    game::GameState& g = game_state_of(in);
    // A missing or negative mesh number reads as mesh 0 here, whereas tm_draw refuses it.
    const std::uint64_t mesh = game_arg_index(args, 0);
    const double part = game_arg_f64(args, 1, -1);
    // Stands in for a mesh number out of range, so the call still answers six numbers. It must
    // live as long as the reference `m` bound to it.
    game::GameMesh none;
    const game::GameMesh& m = mesh < g.meshes.size() ? g.meshes[mesh] : none;
    // Only a negative number means every part; NaN converts to part 0.
    std::int64_t p = part < 0 ? -1 : static_cast<std::int64_t>(std::min<std::uint64_t>(game_index(part), INT64_MAX));
    if (mesh >= g.meshes.size()) p = -1;
    const std::array<float, 6> box = game::mesh_bounds(m, p);
    return game_number_list(std::vector<float>(box.begin(), box.end()));
}

// Renders one character as a square white texture, with its shape in the alpha byte, and appends
// it to the texture table. Answers the new texture number and the extent in outline units that the
// side of the square covers; -1 and 0 mean that nothing was added.
BuiltinResult tm_glyph(Interpreter& in, const DrawArgs& args) {
    const Value failed = game_number_list({-1, 0});
    const double size = game_arg_f64(args, 2, 256);
    std::uint64_t want = std::min<std::uint64_t>(game_index(size), 4294967295u);
    // Limits the size to 16 to 2048 before the loop below rounds it up to a power of two: 300
    // doubles from 16 up to 512. The upper limit also keeps the doubling from overflowing.
    want = std::min<std::uint64_t>(std::max<std::uint64_t>(want, 16), 2048);
    std::uint32_t side = 16;
    while (side < want) side *= 2;
    const double font = game_arg_f64(args, 0, -1);
    GraphicsState& gs = graphics(in);
    // NaN is tested apart because it is not below zero and game_index would turn it into font 0.
    if (font < 0 || std::isnan(font) || game_index(font) >= gs.fonts.fonts.size()) return failed;
    const std::string text = game_arg_text(args, 1);
    // Empty text is treated as a space; of longer text only the first character is decoded.
    char32_t code = U' ';
    if (!text.empty()) {
        std::size_t at = 0;
        code = text::utf8_decode(text, at);
    }
    const font::GlyphContours glyph = font::font_glyph_outline(gs.fonts, game_index(font), code, 0.002f);
    // The box starts inside out, so a glyph without points still has its maximum below its minimum
    // and fails the size test further down.
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const auto& c : glyph.contours)
        for (const font::Point& p : c) {
            // NaN coordinates are left out of the box, each axis on its own.
            if (!std::isnan(p.x)) x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
            if (!std::isnan(p.y)) y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
        }
    // Also rejects outlines with no width or no height, which keeps the division by `extent` away
    // from zero.
    if (!(x1 > x0) || !(y1 > y0)) return failed;
    // The longer dimension is enlarged by 12 percent to leave a margin: on a side of 256 the glyph
    // spans about 229 pixels, with the rest split between both edges.
    const float extent = std::max(x1 - x0, y1 - y0) * 1.12f;
    const float k = static_cast<float>(side) / extent, cx = (x0 + x1) / 2.0f, cy = (y0 + y1) / 2.0f;
    const float half = static_cast<float>(side) / 2.0f;
    std::vector<gfx::Contour> path;
    for (const auto& c : glyph.contours) {
        // Fewer than three points enclose no area. The skip also guarantees that front() below has
        // a point to read.
        if (c.size() < 3) continue;
        gfx::Contour out;
        // Moves the middle of the glyph to the middle of the square. The y difference is reversed
        // because outline y grows upward while pixel rows grow downward.
        for (const font::Point& p : c) out.push_back({half + k * (p.x - cx), half + k * (cy - p.y)});
        // Repeats the first point to close the contour before it is filled.
        out.push_back(out.front());
        path.push_back(std::move(out));
    }
    if (path.empty()) return failed;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(side) * side, 0);
    gfx::fill_contours(gfx::PixelWindow{pixels.data(), pixels.size(), side, side}, 0xFFFFFF, false, path);
    auto img = std::make_shared<game::GameImage>();
    img->width = img->height = side;
    img->pixels.reserve(pixels.size());
    // The fill was white on black, so the red byte serves as coverage. It moves to the alpha byte
    // over plain white: 0x808080 becomes 0x80FFFFFF.
    for (std::uint32_t p : pixels) img->pixels.push_back(((p >> 16) & 0xFFu) << 24 | 0xFFFFFFu);
    game::GameState& g = game_state_of(in);
    g.textures.push_back(std::move(img));
    // The number is taken after the push, so it names the texture just added.
    return game_number_list({static_cast<float>(g.textures.size() - 1), extent});
}

BuiltinResult tm_wave_grid(Interpreter& in, const DrawArgs& args) {
    game::GameState& g = game_state_of(in);
    const double t = game_arg_f64(args, 0, -1);
    // NaN is sent to texture 0 explicitly, or to none when the table is empty, and then nothing is
    // drawn.
    const TexturePtr image = std::isnan(t) ? (g.textures.empty() ? nullptr : g.textures[0])
                                           : texture_or(g, t, gfx::sprite_falloff_table());
    if (!image) return Value::unit();
    game::WaveGrid w;
    w.x0 = game_arg_f32(args, 1, 0);
    w.z0 = game_arg_f32(args, 2, 0);
    w.size = game_arg_f32(args, 3, 64);
    // Capped at 128 before narrowing, which bounds the work of one call; negatives and NaN give 0
    // cells.
    w.cells = static_cast<std::uint32_t>(std::min<std::uint64_t>(game_index(game_arg_f64(args, 4, 32)), 128));
    w.time = game_arg_f32(args, 5, 0);
    // An element that is not a number becomes 0 instead of being skipped as game_arg_floats does,
    // so the later values keep their positions.
    if (args.size() > 6 && args[6].is_list())
        for (const Value& v : args[6].as_list().items()) w.waves.push_back(v.is_number() ? static_cast<float>(v.as_number()) : 0.0f);
    w.base = game_arg_f32(args, 7, 0);
    w.height_scale = game_arg_f32(args, 8, -1);
    w.colour = draw_colour(args, 9);
    w.opacity = unit_clamped(game_arg_f32(args, 10, 1));
    w.blend = byte_clamped(game_arg_f64(args, 11, 0));
    w.uv_offset = {game_arg_f32(args, 12, 0), game_arg_f32(args, 13, 0)};
    w.uv_scale = {game_arg_f32(args, 14, 1), game_arg_f32(args, 15, 1)};
    game::draw_wave_grid(graphics(in).ctx, image, w);
    return Value::unit();
}

// Sources and spots come as lists of numbers, four to a group.
static std::vector<std::array<double, 4>> field_arg_groups(const DrawArgs& args, std::size_t i) {
    // Other elements count as 0, since dropping one would shift every later group: 1, text, 3, 4
    // stays a single group 1, 0, 3, 4.
    std::vector<double> xs;
    if (i < args.size() && args[i].is_list())
        for (const Value& v : args[i].as_list().items()) xs.push_back(v.is_number() ? v.as_number() : 0.0);
    return game::field_groups_of_four(xs);
}

// Paints a texture from its arguments, then either replaces an existing one or appends. Passing
// the returned number back as the target repaints the same slot, so the table does not grow with
// each repaint.
BuiltinResult tm_field_tex(Interpreter& in, const DrawArgs& args) {
    game::FieldPaint p;
    const double target = game_arg_f64(args, 0, -1);
    p.side = game::field_texture_side(game_arg_f64(args, 1, 128));
    p.x0 = game_arg_f64(args, 2, 0);
    p.y0 = game_arg_f64(args, 3, 0);
    p.extent = game_arg_f64(args, 4, 64);
    p.time = game_arg_f64(args, 5, 0);
    p.sources = field_arg_groups(args, 6);
    p.contrast = game_arg_f64(args, 7, 1.35);
    p.gamma = game_arg_f64(args, 8, 0.85);
    p.frequency = game_arg_f64(args, 9, 9);
    p.spots = field_arg_groups(args, 10);
    p.base_alpha = game_arg_f64(args, 11, 1);
    auto image = std::make_shared<const game::GameImage>(game::paint_field_texture(p));
    game::GameState& g = game_state_of(in);
    // A negative, NaN or out-of-range target falls through to the append. Replacing swaps only the
    // shared pointer, so a holder of the old image keeps it intact.
    if (target >= 0 && game_index(target) < g.textures.size()) {
        g.textures[game_index(target)] = std::move(image);
        return Value::number(target);
    }
    g.textures.push_back(std::move(image));
    return Value::number(static_cast<double>(g.textures.size() - 1));
}

BuiltinResult tm_billboard(Interpreter& in, const DrawArgs& args) {
    game::GameState& g = game_state_of(in);
    const TexturePtr image = texture_or(g, game_arg_f64(args, 0, -1), gfx::sprite_falloff_table());
    if (!image) return Value::unit();
    const game::ScenePoint at{game_arg_f32(args, 1, 0), game_arg_f32(args, 2, 0), game_arg_f32(args, 3, 0)};
    const float size = game_arg_f32(args, 4, 1);
    gfx::GfxContext& ctx = graphics(in).ctx;
    float opacity = game_arg_f32(args, 7, 1);
    // With a guard distance set, the opacity is scaled by a fade computed from the billboard's
    // position and size. The negated test drops billboards at 0.02 or less as well as a NaN fade.
    if (ctx.lens_guard > 0.0f) {
        const float fade = game::billboard_near_fade(ctx, at, size);
        if (!(fade > 0.02f)) return Value::unit();
        opacity *= fade;
    }
    // The blend is reduced to yes or no after truncation, so 0.5 counts as no and 1 or more as
    // yes.
    game::draw_billboard(ctx, image, at, size, game_arg_f32(args, 5, 0), draw_colour(args, 6), opacity,
                         byte_clamped(game_arg_f64(args, 8, 0)) != 0);
    return Value::unit();
}

BuiltinResult tm_sprite(Interpreter& in, const DrawArgs& args) {
    game::GameState& g = game_state_of(in);
    const double t = game_arg_f64(args, 0, -1);
    // NaN picks the falloff table here, where texture_or alone would take it as texture 0.
    const TexturePtr image = std::isnan(t) ? gfx::sprite_falloff_table() : texture_or(g, t, gfx::sprite_falloff_table());
    if (!image) return Value::unit();
    game::draw_canvas_sprite(graphics(in).ctx, *image, game_arg_f32(args, 1, 0), game_arg_f32(args, 2, 0),
                             game_arg_f32(args, 3, 64), game_arg_f32(args, 4, 64), game_arg_f32(args, 5, 0),
                             draw_colour(args, 6), game_arg_f32(args, 7, 1), byte_clamped(game_arg_f64(args, 8, 0)));
    return Value::unit();
}

// The time stamp must come from the monotonic clock, because tm_draw measures the age against it.
// Ripples are stored even while their use is switched off.
BuiltinResult tm_ripple(Interpreter& in, const DrawArgs& args) {
    game_state_of(in).ripples.add(platform::system_clock().monotonic_ns(), game_arg_f32(args, 0, 0),
                                  game_arg_f32(args, 1, 0), game_arg_f32(args, 2, 1), game_arg_f32(args, 3, 60),
                                  game_arg_f32(args, 4, 5), game_arg_f32(args, 5, 1.8f));
    return Value::unit();
}

BuiltinResult tm_ripple_use(Interpreter& in, const DrawArgs& args) {
    // Without an argument this switches ripples on. Switching them off keeps the stored ones;
    // tm_ripple_clear removes them.
    game_state_of(in).ripples_on = game_arg_f64(args, 0, 1) > 0.5;
    return Value::unit();
}

BuiltinResult tm_ripple_clear(Interpreter& in, const DrawArgs&) {
    game_state_of(in).ripples.clear();
    return Value::unit();
}

BuiltinResult tm_lens_guard(Interpreter& in, const DrawArgs& args) {
    const float d = game_arg_f32(args, 0, 0);
    // Negatives and NaN become 0, which turns off the fading in tm_billboard. NaN is tested first
    // because std::max would return it here.
    graphics(in).ctx.lens_guard = std::isnan(d) ? 0.0f : std::max(d, 0.0f);
    return Value::unit();
}

BuiltinResult tm_screen_lens(Interpreter& in, const DrawArgs& args) {
    // The buffer lives in the game state, so it persists from one call to the next instead of
    // being local to this one.
    game::screen_lens(graphics(in).ctx.canvas, game_arg_f32(args, 0, 0), game_state_of(in).lens_buffer);
    return Value::unit();
}

BuiltinResult tm_screen_trail(Interpreter& in, const DrawArgs& args) {
    // Uses its own persistent buffer, apart from the one of tm_screen_lens, so the two effects do
    // not overwrite each other's contents.
    game::screen_trail(graphics(in).ctx.canvas, game_arg_f32(args, 0, 0.5f), game_state_of(in).trail_buffer);
    return Value::unit();
}

BuiltinResult pfx_draw(Interpreter& in, const DrawArgs&) {
    game::GameState& g = game_state_of(in);
    // The whole texture table is handed over with the particles, so no texture is picked or
    // checked here as the other arms do.
    game::draw_particles(graphics(in).ctx, g.particles.particles(), g.textures);
    return Value::unit();
}

}  // namespace tovu::runtime
