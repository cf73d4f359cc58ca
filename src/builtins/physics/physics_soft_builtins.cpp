// The soft_ built-ins: spring-and-node balls in the interpreter's table.
#include "builtins/gfx/canvas_args.h"
#include "builtins/physics/physics_args.h"
#include "physics/soft.h"
#include "runtime/builtin_fns.h"
#include "runtime/interpreter.h"

namespace tovu::runtime {

namespace {

// Checks the handle against the table's size, so an index past the end gives null instead of a bad
// access. The pointer leads into a vector that builtin_soft_ball grows, so it must not be kept
// across a push_back, which may move the bodies.
physics::SoftBody* soft_body_at(Interpreter& in, double handle) {
    std::vector<physics::SoftBody>& t = physics_tables(in).soft_bodies;
    const std::uint64_t i = physics_handle(handle);
    return i < t.size() ? &t[i] : nullptr;
}

// Reads N numbers (argument 0 the handle) and hands the body and the
// numbers narrowed to f32 to `act` when the handle names a body.
template <std::size_t N, class Act>
BuiltinResult soft_action(Interpreter& in, Args& args, const std::array<double, N>& defs, Act act) {
    // The numbers are all read before the table is touched, so a bad argument ends the call with
    // no body changed.
    auto v = read_numbers<N>(args, defs);
    if (!v) return v.take_flow();
    std::array<float, N> f{};
    // The handle is narrowed too, which keeps f in step with the argument numbers: the actions
    // find argument 1 at a[1]. The lookup uses the double instead, because a float holds whole
    // numbers exactly only up to 16,777,216.
    for (std::size_t i = 0; i < N; ++i) f[i] = f32(v.value()[i]);
    if (physics::SoftBody* b = soft_body_at(in, v.value()[0])) act(*b, f);
    return Value::unit();
}

// The body named by argument 0 for the queries, or null.
Result<const physics::SoftBody*> soft_query(Interpreter& in, Args& args) {
    auto h = arg_number(args, 0, 0);
    if (!h) return h.take_flow();
    return static_cast<const physics::SoftBody*>(soft_body_at(in, h.value()));
}

}  // namespace

BuiltinResult builtin_soft_ball(Interpreter& in, Args& args) {
    auto v = read_floats<4>(args, {0, 0, 0, 1});
    if (!v) return v.take_flow();
    std::vector<physics::SoftBody>& t = physics_tables(in).soft_bodies;
    const auto& a = v.value();
    // The handle returned is the index of the entry just added: on an empty table the first ball
    // gives 0 and the next 1.
    t.push_back(physics::soft_ball({a[0], a[1], a[2]}, a[3], 8, 12));
    return Value::number(static_cast<double>(t.size() - 1));
}

BuiltinResult builtin_soft_step(Interpreter& in, Args& args) {
    // Argument 2 fills only the y part of the vector, with x and z fixed at 0.
    return soft_action<3>(in, args, {0, 0.016, 15}, [](physics::SoftBody& b, const auto& a) {
        physics::soft_step(b, a[1], {0, a[2], 0}, 4);
    });
}

BuiltinResult builtin_soft_kick(Interpreter& in, Args& args) {
    return soft_action<5>(in, args, {0, 0, 0, 0, 0.1}, [](physics::SoftBody& b, const auto& a) {
        physics::soft_kick(b, {a[1], a[2], a[3]}, a[4]);
    });
}

BuiltinResult builtin_soft_spin(Interpreter& in, Args& args) {
    return soft_action<5>(in, args, {0, 0, 0, 0, 0.1}, [](physics::SoftBody& b, const auto& a) {
        physics::soft_spin(b, {a[1], a[2], a[3]}, a[4]);
    });
}

BuiltinResult builtin_soft_bounce(Interpreter& in, Args& args) {
    return soft_action<3>(in, args, {0, 0, 0.5},
                          [](physics::SoftBody& b, const auto& a) { physics::soft_bounce(b, a[1], a[2]); });
}

BuiltinResult builtin_soft_contain(Interpreter& in, Args& args) {
    // Arguments 1 to 3 and 4 to 6 are two corner points. With the defaults they are (-5, -5, -5)
    // and (5, 5, 5).
    return soft_action<8>(in, args, {0, -5, -5, -5, 5, 5, 5, 0.6}, [](physics::SoftBody& b, const auto& a) {
        physics::soft_contain(b, {a[1], a[2], a[3]}, {a[4], a[5], a[6]}, a[7]);
    });
}

BuiltinResult builtin_soft_deform(Interpreter& in, Args& args) {
    auto b = soft_query(in, args);
    if (!b) return b.take_flow();
    // An unknown handle gives 0 and no error, so a script cannot tell it from a body that measures
    // 0.
    return Value::number(b.value() != nullptr ? physics::soft_deform(*b.value()) : 0.0);
}

BuiltinResult builtin_soft_angular_speed(Interpreter& in, Args& args) {
    auto b = soft_query(in, args);
    if (!b) return b.take_flow();
    return Value::number(b.value() != nullptr ? physics::soft_angular_speed(*b.value()) : 0.0);
}

BuiltinResult builtin_soft_nodes(Interpreter& in, Args& args) {
    auto b = soft_query(in, args);
    if (!b) return b.take_flow();
    std::vector<Value> items;
    if (const physics::SoftBody* body = b.value()) {
        // The list is flat with three numbers a node: node k starts at index 3k, so the y of node
        // 2 is item 7. An unknown handle gives an empty list.
        items.reserve(body->nodes.size() * 3);
        for (const physics::SoftNode& n : body->nodes)
            for (float x : {n.pos.x, n.pos.y, n.pos.z}) items.push_back(Value::number(static_cast<double>(x)));
    }
    return Value::list(std::move(items));
}

BuiltinResult builtin_soft_centroid(Interpreter& in, Args& args) {
    auto b = soft_query(in, args);
    if (!b) return b.take_flow();
    return physics_vec3_value(b.value() != nullptr ? physics::soft_centroid(*b.value()) : physics::Vec3{});
}

}  // namespace tovu::runtime
