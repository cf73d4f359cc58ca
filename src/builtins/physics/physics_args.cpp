#include "builtins/physics/physics_args.h"

#include "platform/number_cast.h"
#include "runtime/interpreter.h"

namespace tovu::runtime {

physics::PhysicsTables& physics_tables(Interpreter& in) {
    if (!in.physics) in.physics = std::make_shared<physics::PhysicsTables>();
    return *in.physics;
}

std::uint64_t physics_handle(double v) { return platform::saturate_u64(v); }

std::uint64_t physics_model_handle(double v) { return static_cast<std::uint64_t>(platform::saturate_i64(v)); }

Value physics_number_list(std::initializer_list<float> xs) {
    std::vector<Value> items;
    items.reserve(xs.size());
    for (float x : xs) items.push_back(Value::number(static_cast<double>(x)));
    return Value::list(std::move(items));
}

Value physics_vec3_value(const physics::Vec3& v) { return physics_number_list({v.x, v.y, v.z}); }

}  // namespace tovu::runtime
