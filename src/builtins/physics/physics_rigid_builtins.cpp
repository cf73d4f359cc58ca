// The rb_ built-ins: the interpreter's rigid world of boxes.
#include "builtins/gfx/canvas_args.h"
#include "builtins/physics/physics_args.h"
#include "physics/rigid.h"
#include "runtime/builtin_fns.h"
#include "runtime/interpreter.h"

namespace tovu::runtime {

namespace {

// The body named by argument 0, or null when it names none.
physics::RigidBody* rigid_body_at(Interpreter& in, double handle) {
    physics::RigidWorld& w = physics_tables(in).rigid;
    const std::uint64_t i = physics_handle(handle);
    return i < w.bodies.size() ? &w.bodies[i] : nullptr;
}

// rb_spin, rb_torque and rb_impulse: a body and a vector.
template <class Apply>
BuiltinResult rigid_poke(Interpreter& in, Args& args, Apply apply) {
    auto v = read_numbers<4>(args, {0, 0, 0, 0});
    if (!v) return v.take_flow();
    const auto& a = v.value();
    if (physics::RigidBody* b = rigid_body_at(in, a[0]); b != nullptr && !b->is_static)
        apply(*b, physics::Vec3{f32(a[1]), f32(a[2]), f32(a[3])});
    return Value::unit();
}

}  // namespace

BuiltinResult builtin_rb_add(Interpreter& in, Args& args) {
    auto v = read_floats<4>(args, {0, 0, 0, 1});
    if (!v) return v.take_flow();
    physics::RigidWorld& w = physics_tables(in).rigid;
    if (w.bodies.size() >= physics::kMaxRigidBodies)
        return Flow::runtime("rb_add: the rigid world already holds " + std::to_string(physics::kMaxRigidBodies) +
                             " bodies");
    const auto& a = v.value();
    return Value::number(static_cast<double>(physics::rb_add(w, physics::rigid_box({a[0], a[1], a[2]}, a[3]))));
}

BuiltinResult builtin_rb_step(Interpreter& in, Args& args) {
    auto dt = arg_number(args, 0, 0.016);
    if (!dt) return dt.take_flow();
    physics::rb_step(physics_tables(in).rigid, f32(dt.value()));
    return Value::unit();
}

BuiltinResult builtin_rb_gravity(Interpreter& in, Args& args) {
    auto v = read_floats<3>(args, {0, 9.81, 0});
    if (!v) return v.take_flow();
    physics_tables(in).rigid.gravity = {v.value()[0], v.value()[1], v.value()[2]};
    return Value::unit();
}

BuiltinResult builtin_rb_impulse(Interpreter& in, Args& args) {
    return rigid_poke(in, args, [](physics::RigidBody& b, physics::Vec3 j) {
        if (b.mass > 0) b.velocity = b.velocity + j / b.mass;
    });
}

BuiltinResult builtin_rb_torque(Interpreter& in, Args& args) {
    return rigid_poke(in, args, [](physics::RigidBody& b, physics::Vec3 t) { b.torque = b.torque + t; });
}

BuiltinResult builtin_rb_spin(Interpreter& in, Args& args) {
    return rigid_poke(in, args,
                      [](physics::RigidBody& b, physics::Vec3 w) { b.angular_velocity = b.angular_velocity + w; });
}

BuiltinResult builtin_rb_floor(Interpreter& in, Args& args) {
    auto v = read_numbers<4>(args, {0, 0, 0.6, 0.6});
    if (!v) return v.take_flow();
    const auto& a = v.value();
    if (physics::RigidBody* b = rigid_body_at(in, a[0]))
        physics::rigid_floor_contact(*b, f32(a[1]), f32(a[2]), f32(a[3]));
    return Value::unit();
}

BuiltinResult builtin_rb_pos(Interpreter& in, Args& args) {
    auto h = arg_number(args, 0, 0);
    if (!h) return h.take_flow();
    const physics::RigidBody* b = rigid_body_at(in, h.value());
    return physics_vec3_value(b != nullptr ? b->position : physics::Vec3{});
}

BuiltinResult builtin_rb_rot(Interpreter& in, Args& args) {
    auto h = arg_number(args, 0, 0);
    if (!h) return h.take_flow();
    const physics::RigidBody* b = rigid_body_at(in, h.value());
    const physics::Quat q = b != nullptr ? b->orientation : physics::Quat{};
    return physics_number_list({q.x, q.y, q.z, q.w});
}

}  // namespace tovu::runtime
