// The liquid_ built-ins: two-dye grid liquids in the interpreter's table,
// drawn flat as blocks or wrapped around a 3-D shape through the camera.
#include <algorithm>

#include "builtins/gfx/canvas_args.h"
#include "builtins/gfx/graphics_state.h"
#include "builtins/physics/physics_args.h"
#include "gfx/camera.h"
#include "gfx/contour.h"
#include "physics/liquid.h"
#include "runtime/builtin_fns.h"
#include "runtime/interpreter.h"

namespace tovu::runtime {

namespace {

physics::LiquidGrid* liquid_at(Interpreter& in, double handle) {
    std::vector<physics::LiquidGrid>& t = physics_tables(in).liquids;
    const std::uint64_t i = physics_handle(handle);
    return i < t.size() ? &t[i] : nullptr;
}

template <std::size_t N, class Act>
BuiltinResult liquid_action(Interpreter& in, Args& args, const std::array<double, N>& defs, Act act) {
    auto v = read_numbers<N>(args, defs);
    if (!v) return v.take_flow();
    if (physics::LiquidGrid* g = liquid_at(in, v.value()[0])) act(*g, v.value());
    return Value::unit();
}

void liquid_paint_blocks(gfx::Canvas& canvas, const physics::LiquidGrid& g, std::int64_t x, std::int64_t y,
                         std::int64_t cell) {
    const auto w = static_cast<std::int64_t>(canvas.width), h = static_cast<std::int64_t>(canvas.height);
    if (!canvas.consistent()) return;
    for (std::uint64_t j = 0; j < g.height; ++j)
        for (std::uint64_t i = 0; i < g.width; ++i) {
            const std::uint32_t colour = physics::liquid_draw_fields(g, i, j);
            const std::int64_t px0 = x + static_cast<std::int64_t>(i) * cell;
            const std::int64_t py0 = y + static_cast<std::int64_t>(j) * cell;
            const std::int64_t xa = std::max<std::int64_t>(px0, 0), xb = std::min(px0 + cell, w);
            const std::int64_t ya = std::max<std::int64_t>(py0, 0), yb = std::min(py0 + cell, h);
            for (std::int64_t py = ya; py < yb; ++py)
                std::fill(canvas.pixels.begin() + py * w + xa, canvas.pixels.begin() + py * w + xb, colour);
        }
}

void liquid_paint_surface(gfx::GfxContext& c, const physics::LiquidGrid& g, std::int32_t shape,
                          std::array<float, 3> centre, float radius, float height) {
    const gfx::ViewCamera& cam = c.camera;
    const float near = gfx::camera_near_depth(cam);
    const float w = static_cast<float>(g.width), h = static_cast<float>(g.height);
    const auto depth = [&](const std::array<float, 3>& p) { return gfx::camera_view_depth(cam, p[0], p[1], p[2]); };
    const gfx::PixelWindow win = c.canvas.view();
    if (!c.canvas.consistent()) return;
    for (std::uint64_t j = 0; j < g.height; ++j)
        for (std::uint64_t i = 0; i < g.width; ++i) {
            const float u0 = static_cast<float>(i) / w, u1 = static_cast<float>(i + 1) / w;
            const float v0 = static_cast<float>(j) / h, v1 = static_cast<float>(j + 1) / h;
            const physics::SurfacePoint mid = physics::liquid_surface_point(
                shape, (static_cast<float>(i) + 0.5f) / w, (static_cast<float>(j) + 0.5f) / h, centre, radius, height);
            const float dc = depth(mid.point);
            if (!(dc > near)) continue;
            if (shape != 0) {
                const std::array<float, 3> out{mid.point[0] + 0.06f * mid.normal[0], mid.point[1] + 0.06f * mid.normal[1],
                                               mid.point[2] + 0.06f * mid.normal[2]};
                if (depth(out) > dc) continue;
            }
            gfx::Contour contour;
            contour.reserve(5);
            bool visible = true;
            for (const auto& [u, v] : {std::pair{u0, v0}, std::pair{u1, v0}, std::pair{u1, v1}, std::pair{u0, v1}}) {
                const std::array<float, 3> q = physics::liquid_surface_point(shape, u, v, centre, radius, height).point;
                if (!(depth(q) > near)) {
                    visible = false;
                    break;
                }
                const gfx::Point3 s = gfx::camera_screen_point(cam, q[0], q[1], q[2]);
                contour.push_back({s[0], s[1]});
            }
            if (!visible) continue;
            contour.push_back(contour.front());
            const std::uint32_t colour = physics::liquid_draw_fields(g, i, j);
            if (c.anti_alias)
                gfx::fill_contours(win, colour, c.user_blend == 1, {contour});
            else
                gfx::fill_segment_shape(win, colour, c.user_blend == 1, {contour});
        }
}

}  // namespace

BuiltinResult builtin_liquid_new(Interpreter& in, Args& args) {
    auto v = read_numbers<2>(args, {64, 64});
    if (!v) return v.take_flow();
    const std::uint64_t w = physics_handle(v.value()[0]), h = physics_handle(v.value()[1]);
    if (!physics::liquid_size_allowed(w, h))
        return Flow::runtime("liquid_new: a grid of " + std::to_string(w) + " x " + std::to_string(h) +
                             " cells is larger than allowed (at most " + std::to_string(physics::kMaxLiquidSide) +
                             " a side and " + std::to_string(physics::kMaxLiquidCells) + " cells)");
    std::vector<physics::LiquidGrid>& t = physics_tables(in).liquids;
    t.push_back(physics::liquid_new(w, h));
    return Value::number(static_cast<double>(t.size() - 1));
}

BuiltinResult builtin_liquid_step(Interpreter& in, Args& args) {
    return liquid_action<2>(in, args, {0, 0.016},
                            [](physics::LiquidGrid& g, const auto& a) { physics::liquid_step(g, f32(a[1])); });
}

BuiltinResult builtin_liquid_step_all(Interpreter& in, Args& args) {
    auto dt = arg_number(args, 0, 0.016);
    if (!dt) return dt.take_flow();
    physics::liquid_step_all(physics_tables(in).liquids, f32(dt.value()));
    return Value::unit();
}

BuiltinResult builtin_liquid_splat(Interpreter& in, Args& args) {
    return liquid_action<6>(in, args, {0, 0, 0, 0, 1, 4}, [](physics::LiquidGrid& g, const auto& a) {
        physics::liquid_splat(g, f32(a[1]), f32(a[2]), i32(a[3]), f32(a[4]), f32(a[5]));
    });
}

BuiltinResult builtin_liquid_mix(Interpreter& in, Args& args) {
    auto h = arg_number(args, 0, 0);
    if (!h) return h.take_flow();
    const physics::LiquidGrid* g = liquid_at(in, h.value());
    return Value::number(g != nullptr ? physics::liquid_mix(*g) : 0.0);
}

BuiltinResult builtin_liquid_gravity(Interpreter& in, Args& args) {
    return liquid_action<3>(in, args, {0, 0, 60}, [](physics::LiquidGrid& g, const auto& a) {
        g.gravity_x = f32(a[1]);
        g.gravity_y = f32(a[2]);
    });
}

BuiltinResult builtin_liquid_rainbow(Interpreter& in, Args& args) {
    return liquid_action<2>(in, args, {0, 1}, [](physics::LiquidGrid& g, const auto& a) { g.rainbow = a[1] > 0.5; });
}

BuiltinResult builtin_liquid_set_colors(Interpreter& in, Args& args) {
    return liquid_action<7>(in, args, {0, 40, 110, 235, 240, 175, 45}, [](physics::LiquidGrid& g, const auto& a) {
        g.color_a = {f32(a[1]), f32(a[2]), f32(a[3])};
        g.color_b = {f32(a[4]), f32(a[5]), f32(a[6])};
    });
}

BuiltinResult builtin_liquid_draw(Interpreter& in, Args& args) {
    auto v = read_numbers<4>(args, {0, 0, 0, 4});
    if (!v) return v.take_flow();
    const physics::LiquidGrid* g = liquid_at(in, v.value()[0]);
    if (g == nullptr) return Value::unit();
    const std::int32_t cell = std::max(i32(v.value()[3]), 1);
    liquid_paint_blocks(graphics(in).ctx.canvas, *g, i32(v.value()[1]), i32(v.value()[2]), cell);
    return Value::unit();
}

BuiltinResult builtin_liquid_draw_surface(Interpreter& in, Args& args) {
    auto v = read_numbers<7>(args, {0, 1, 0, 0, 0, 2, 3});
    if (!v) return v.take_flow();
    const auto& a = v.value();
    const physics::LiquidGrid* g = liquid_at(in, a[0]);
    if (g == nullptr) return Value::unit();
    liquid_paint_surface(graphics(in).ctx, *g, i32(a[1]), {f32(a[2]), f32(a[3]), f32(a[4])}, f32(a[5]), f32(a[6]));
    return Value::unit();
}

}  // namespace tovu::runtime
