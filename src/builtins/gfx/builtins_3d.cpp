// 3-D camera, projection and primitive built-ins: the camera setters,
// picking queries, and the primitives that light, clip and queue their
// geometry on the draw list (or record it while a bake is open).
#include <algorithm>
#include <cmath>

#include "builtins/gfx/canvas_args.h"
#include "builtins/gfx/graphics_state.h"
#include "builtins/sound/sound_state.h"
#include "gfx/camera.h"
#include "gfx/face_light.h"
#include "gfx/window_session.h"
#include "runtime/builtin_fns.h"
#include "runtime/interpreter.h"

namespace tovu::runtime {
namespace {

gfx::GfxContext& ctx_of(Interpreter& in) { return graphics(in).ctx; }


// A flag: truncated toward zero, any non-zero integer is on.
bool flag_of(double v) { return i64(v) != 0; }

Value num_list(std::initializer_list<double> xs) {
    std::vector<Value> items;
    items.reserve(xs.size());
    for (double x : xs) items.push_back(Value::number(x));
    return Value::list(std::move(items));
}

// Appends one record of nine coordinates and the colour current at this moment. The points are
// stored as given, with no camera applied, so moving the camera during a bake does not alter the
// mesh. Callers must first check that mesh_being_baked is set, as it is dereferenced here.
void bake_triangle(gfx::GfxContext& c, const gfx::Point3& a, const gfx::Point3& b, const gfx::Point3& d) {
    c.mesh_being_baked->push_back({a[0], a[1], a[2], b[0], b[1], b[2], d[0], d[1], d[2], c.colour});
}

}  // namespace

// ---- camera ----

BuiltinResult builtin_set_camera(Interpreter& in, Args& args) {
    // Takes cosines and sines, not angles, in the order yaw then pitch; the defaults 1, 0, 1, 0
    // mean no turn. Nothing is normalised, so each pair must come from one angle or the view is
    // scaled as well as turned.
    auto v = read_floats<4>(args, {1, 0, 1, 0});
    // A bad argument returns here before any field is written, so the camera is never left half
    // changed. The other setters keep the same order.
    if (!v) return v.take_flow();
    gfx::ViewCamera& cam = ctx_of(in).camera;
    cam.yaw_cos = v.value()[0];
    cam.yaw_sin = v.value()[1];
    cam.pitch_cos = v.value()[2];
    cam.pitch_sin = v.value()[3];
    return Value::unit();
}

BuiltinResult builtin_set_camera_pos(Interpreter& in, Args& args) {
    auto v = read_floats<3>(args, {0, 0, 0});
    if (!v) return v.take_flow();
    gfx::ViewCamera& cam = ctx_of(in).camera;
    cam.pos_x = v.value()[0];
    cam.pos_y = v.value()[1];
    cam.pos_z = v.value()[2];
    // The sound listener is moved to the same spot, so positioned sounds are heard from the
    // camera.
    set_listener_position(in, cam.pos_x, cam.pos_y, cam.pos_z);
    return Value::unit();
}

BuiltinResult builtin_move_camera(Interpreter& in, Args& args) {
    auto v = read_floats<3>(args, {0, 0, 0});
    if (!v) return v.take_flow();
    gfx::ViewCamera& cam = ctx_of(in).camera;
    // The offset is added along the world axes; the camera's yaw and pitch do not turn it.
    cam.pos_x += v.value()[0];
    cam.pos_y += v.value()[1];
    cam.pos_z += v.value()[2];
    return Value::unit();
}

// Unlike set_camera, this takes the angle itself, in radians. It replaces the earlier roll and
// does not add to it.
BuiltinResult builtin_camera_roll(Interpreter& in, Args& args) {
    auto v = read_floats<1>(args, {0});
    if (!v) return v.take_flow();
    gfx::ViewCamera& cam = ctx_of(in).camera;
    cam.roll_cos = std::cos(v.value()[0]);
    cam.roll_sin = std::sin(v.value()[0]);
    return Value::unit();
}

// Sets the screen centre, focal length and depth offset together, so leaving an argument out
// resets that value to its default rather than keeping the old one. Use set_zdist to change the
// depth offset alone.
BuiltinResult builtin_set_projection(Interpreter& in, Args& args) {
    auto v = read_floats<4>(args, {960, 540, 1080, 5});
    if (!v) return v.take_flow();
    gfx::ViewCamera& cam = ctx_of(in).camera;
    cam.centre_x = v.value()[0];
    cam.centre_y = v.value()[1];
    cam.focal = v.value()[2];
    cam.depth_offset = v.value()[3];
    return Value::unit();
}

BuiltinResult builtin_set_zdist(Interpreter& in, Args& args) {
    auto v = read_floats<1>(args, {5});
    if (!v) return v.take_flow();
    ctx_of(in).camera.depth_offset = v.value()[0];
    return Value::unit();
}

BuiltinResult builtin_set_camera_hyper(Interpreter& in, Args& args) {
    auto v = read_floats<5>(args, {0, 0, 0, 0, 0});
    if (!v) return v.take_flow();
    gfx::ViewCamera& cam = ctx_of(in).camera;
    // A negative radius is raised to 0; the bend and the centre are stored as given.
    cam.warp_radius = std::max(v.value()[0], 0.0f);
    cam.warp_bend = v.value()[1];
    cam.warp_cx = v.value()[2];
    cam.warp_cy = v.value()[3];
    cam.warp_cz = v.value()[4];
    return Value::unit();
}

// ---- queries ----

BuiltinResult builtin_project_3d(Interpreter& in, Args& args) {
    auto v = read_floats<3>(args, {0, 0, 0});
    if (!v) return v.take_flow();
    const gfx::ViewCamera& cam = ctx_of(in).camera;
    const auto [x, y, z] = v.value();
    const float depth = gfx::camera_view_depth(cam, x, y, z);
    // Negated so that a NaN depth is refused too. A point at or before the near depth gets -99999
    // for both screen coordinates, but its real depth is still returned, so a program can tell how
    // far behind it lies.
    if (!(depth > gfx::camera_near_depth(cam))) return num_list({-99999.0, -99999.0, depth});
    const gfx::Point3 s = gfx::camera_screen_point(cam, x, y, z);
    return num_list({s[0], s[1], s[2]});
}

BuiltinResult builtin_mouse_ray(Interpreter& in, Args&) {
    const gfx::GfxContext& c = ctx_of(in);
    const gfx::ViewCamera& cam = c.camera;
    // The ray starts from the screen centre, which stays in use when there is no window, the
    // canvas is empty or the mouse position is not finite. The answer is then the direction
    // straight ahead.
    float mx = cam.centre_x, my = cam.centre_y;
    if (c.window && c.canvas.width > 0 && c.canvas.height > 0) {
        const float x = gfx::mouse_x(c), y = gfx::mouse_y(c);
        if (std::isfinite(x) && std::isfinite(y)) {
            mx = x;
            my = y;
        }
    }
    // Undoes the projection: pixels from the centre divided by the focal length give the slope at
    // depth 1. With focal 1080, a mouse 1080 pixels right of centre gives u = 1.
    const float u = (mx - cam.centre_x) / cam.focal, v = (my - cam.centre_y) / cam.focal;
    const float cy = cam.yaw_cos, sy = cam.yaw_sin, cp = cam.pitch_cos, sp = cam.pitch_sin;
    // Turns the view direction (u, v, 1) by pitch and then yaw into world space. With no turn, u =
    // 1 and v = 0 give (1, 0, 1), which becomes about (0.707, 0, 0.707) once scaled to length 1.
    float dx = u * cy + sy * (cp - v * sp), dy = sp + v * cp, dz = cy * (cp - v * sp) - u * sy;
    // The floor prevents a division by zero when the stored cosines and sines are all 0.
    const float len = std::max(std::sqrt(dx * dx + dy * dy + dz * dz), 0.000001f);
    dx /= len;
    dy /= len;
    dz /= len;
    return num_list({cam.pos_x, cam.pos_y, cam.pos_z, dx, dy, dz});
}

BuiltinResult builtin_cam_lift(Interpreter&, Args& args) {
    auto v = read_floats<2>(args, {0, 1});
    if (!v) return v.take_flow();
    const float angle = v.value()[0], lift = v.value()[1];
    // Rises smoothly from 0 at angle 0 to the full lift at half a turn: with lift 2, a quarter
    // turn gives 1 and a half turn gives 2. It only computes the number and leaves the camera
    // alone.
    return Value::number(lift * (1.0f - std::cos(angle)) * 0.5f);
}

// ---- primitives ----

BuiltinResult builtin_line3d(Interpreter& in, Args& args) {
    auto v = read_floats<6>(args, {0, 0, 0, 0, 0, 0});
    if (!v) return v.take_flow();
    gfx::GfxContext& c = ctx_of(in);
    const auto& p = v.value();
    gfx::Point3 a{p[0], p[1], p[2]}, b{p[3], p[4], p[5]};
    const gfx::ViewCamera& cam = c.camera;
    const float near = gfx::camera_near_depth(cam);
    const float da = gfx::camera_view_depth(cam, a[0], a[1], a[2]);
    const float db = gfx::camera_view_depth(cam, b[0], b[1], b[2]);
    // Drops the line when neither end lies beyond the near depth. Past the next test at least one
    // end is in front, which the cut below relies on.
    if (!(da > near) && !(db > near)) return Value::unit();
    if (!(da > near) || !(db > near)) {
        // Finds where the line crosses the near depth, as a fraction from a to b, and moves the
        // hidden end there. With near 0.1, da -0.9 and db 1.1, t is 1.0 / 2.0 = 0.5, the midpoint.
        // The depths lie on opposite sides of near, so the divisor is not zero.
        const float t = (near - da) / (db - da);
        gfx::Point3& moved = !(da > near) ? a : b;
        const gfx::Point3 from = a, to = b;
        for (int k = 0; k < 3; ++k) moved[k] = from[k] + t * (to[k] - from[k]);
    }
    // Receives the world points after the cut, and a false answer ends the call with nothing
    // queued.
    if (!gfx::note_drawn_segment(c, a, b)) return Value::unit();
    const gfx::Point3 pa = gfx::camera_screen_point(cam, a[0], a[1], a[2]);
    const gfx::Point3 pb = gfx::camera_screen_point(cam, b[0], b[1], b[2]);
    // One depth stands for the whole line, the mean of its ends: 4 and 6 give 5. It sets both the
    // place in the draw list and the amount of fog.
    const float depth = (pa[2] + pb[2]) / 2.0f;
    gfx::queue_depth_segment(c.draw_list, depth, gfx::apply_fog(c, c.colour, depth), pa[0], pa[1], pb[0], pb[1]);
    return Value::unit();
}

BuiltinResult builtin_triangle3d(Interpreter& in, Args& args) {
    auto v = read_floats<9>(args, {0, 0, 0, 0, 0, 0, 0, 0, 0});
    if (!v) return v.take_flow();
    gfx::GfxContext& c = ctx_of(in);
    const auto& p = v.value();
    const gfx::Point3 a{p[0], p[1], p[2]}, b{p[3], p[4], p[5]}, d{p[6], p[7], p[8]};
    // While a bake is open the triangle is recorded and not drawn.
    if (c.mesh_being_baked)
        bake_triangle(c, a, b, d);
    else
        gfx::draw_triangle3d(c, a, b, d);
    return Value::unit();
}

BuiltinResult builtin_draw_polygon_3d(Interpreter& in, Args& args) {
    std::vector<float> coords;
    // Two call forms: one list of coordinates, or the coordinates as separate arguments. In a
    // list, an entry that is not a number counts as 0; as a separate argument it is handed to
    // value_as_number, whose failure ends the call.
    if (args.size() == 1) {
        if (!args[0].is_list()) return Flow::runtime("draw_polygon_3d: expected list");
        for (const Value& e : args[0].as_list().items())
            coords.push_back(e.is_number() ? static_cast<float>(e.as_number()) : 0.0f);
    } else {
        // Only whole points are read, and at most eight: 11 arguments give 3 points and the last
        // two are ignored, and 30 arguments stop at 24.
        const std::size_t n = std::min<std::size_t>(args.size() / 3, 8) * 3;
        for (std::size_t i = 0; i < n; ++i) {
            auto x = value_as_number(args[i]);
            if (!x) return x.take_flow();
            coords.push_back(f32(x.value()));
        }
    }
    // Applies the same limits to the list form, so n never exceeds the size of pts. Fewer than
    // three points draw nothing and raise no error.
    const std::size_t n = std::min<std::size_t>(coords.size() / 3, 8);
    if (n < 3) return Value::unit();
    gfx::Point3 pts[8];
    for (std::size_t i = 0; i < n; ++i) pts[i] = {coords[3 * i], coords[3 * i + 1], coords[3 * i + 2]};
    gfx::GfxContext& c = ctx_of(in);
    if (c.mesh_being_baked) {
        // Splits the polygon into a fan around its first point: five points give triangles 0-1-2,
        // 0-2-3 and 0-3-4. This fits convex outlines given in order around the edge.
        for (std::size_t k = 1; k + 1 < n; ++k) bake_triangle(c, pts[0], pts[k], pts[k + 1]);
        return Value::unit();
    }
    gfx::draw_polygon3d(c, pts, n);
    return Value::unit();
}

BuiltinResult builtin_set_depth_test(Interpreter& in, Args& args) {
    auto v = arg_number(args, 0, 1);
    if (!v) return v.take_flow();
    // Called without an argument it switches the test on. Fractions are cut off first, so 0.5
    // switches it off.
    ctx_of(in).depth_test = flag_of(v.value());
    return Value::unit();
}

BuiltinResult builtin_clear_depth(Interpreter& in, Args&) {
    // Only leaves a request; nothing is cleared during this call, and asking twice is the same as
    // asking once.
    ctx_of(in).clear_depth_pending = true;
    return Value::unit();
}

}  // namespace tovu::runtime
