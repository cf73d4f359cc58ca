// Mechanism and motion built-ins: stateless formulas over numbers, in
// single precision except tween.
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "runtime/args.h"
#include "runtime/builtin_fns.h"
#include "gfx/mechanism.h"

namespace tovu::runtime {

namespace {

// Turns script arguments into floats, applies one closed formula or a gfx mechanism helper, and
// hands back a number or a short list. No state is kept between calls, so time, position and
// velocity come in as arguments and anything that evolves must be passed back in by the caller.
// The single-precision functions share one path: floats() fills defaults and converts, its failure
// is returned at once, and num() or float_list() widens the result again. Missing trailing
// arguments take the defaults listed in each function, and surplus ones are ignored.
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// Narrowing that stays defined for magnitudes beyond the float range.
float narrow(double d) {
    // Casting an out-of-range double to float is undefined, so such values become infinity first:
    // 1e39 gives +infinity. NaN fails both comparisons and reaches the cast, which keeps it NaN.
    if (d > static_cast<double>(std::numeric_limits<float>::max())) return std::numeric_limits<float>::infinity();
    if (d < -static_cast<double>(std::numeric_limits<float>::max())) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

// Reads the first N arguments as f32 with the given defaults; the first
// failed conversion is the result.
template <std::size_t N>
Result<std::array<float, N>> floats(const Args& args, const std::array<float, N>& defaults) {
    std::array<float, N> out = defaults;
    // Stops at the shorter of N and the argument count, so slots without an argument keep their
    // default.
    for (std::size_t i = 0; i < N && i < args.size(); ++i) {
        auto d = value_as_number(args[i]);
        if (!d) return d.take_flow();
        out[i] = narrow(d.value());
    }
    return out;
}

Value num(float f) { return Value::number(static_cast<double>(f)); }

Value float_list(std::initializer_list<float> fs) {
    std::vector<Value> items;
    items.reserve(fs.size());
    for (float f : fs) items.push_back(num(f));
    return Value::list(std::move(items));
}

}  // namespace

BuiltinResult builtin_rack(Interpreter&, Args& args) {
    auto a = floats<2>(args, {0, 1});
    if (!a) return a.take_flow();
    auto [angle, radius] = a.value();
    return num(angle * radius);
}

BuiltinResult builtin_gear_couple(Interpreter&, Args& args) {
    auto a = floats<3>(args, {0, 1, 1});
    if (!a) return a.take_flow();
    auto [angle, teeth_a, teeth_b] = a.value();
    // A tooth count this close to zero would make the division blow up, so the driven gear is
    // reported as standing still.
    if (std::fabs(teeth_b) < 0.000001f) return num(0);
    // Meshed gears turn in opposite directions, hence the minus sign: angle 1 with 20 teeth
    // driving 40 gives -0.5.
    return num(teeth_a * -angle / teeth_b);
}

BuiltinResult builtin_gear_train(Interpreter&, Args& args) {
    auto a = floats<1>(args, {0});
    if (!a) return a.take_flow();
    // Checked after the angle was converted, so a bad angle fails the call even when the tooth
    // list is missing.
    if (args.size() < 2 || !args[1].is_list()) return Value::list(ListRef());
    std::vector<float> teeth;
    // Elements that are not numbers are dropped, not converted, so the gears after one move up a
    // place in what gear_train receives.
    for (const Value& v : args[1].as_list().items())
        if (v.is_number()) teeth.push_back(narrow(v.as_number()));
    std::vector<Value> items;
    for (float angle : gfx::gear_train(a.value()[0], teeth)) items.push_back(num(angle));
    return Value::list(std::move(items));
}

BuiltinResult builtin_piston(Interpreter&, Args& args) {
    auto a = floats<3>(args, {0, 1, 2});
    if (!a) return a.take_flow();
    auto [angle, crank, rod] = a.value();
    // Sideways offset of the crank pin from the slider's axis; the rod has to bridge it.
    const float side = crank * std::sin(angle);
    // Pin position along the axis plus the rod's reach along it, by Pythagoras. With crank 1 and
    // rod 2 the result runs from 3 at angle 0 to 1 at half a turn. A rod shorter than the offset
    // would give a negative root: crank 2, rod 1 at a quarter turn gives 1 - 4 = -3, which fmax
    // raises to 0.
    return num(crank * std::cos(angle) + std::sqrt(std::fmax(0.0f, rod * rod - side * side)));
}

// One semi-implicit Euler step of a damped spring.
BuiltinResult builtin_spring_to(Interpreter&, Args& args) {
    auto a = floats<6>(args, {0, 0, 0, 120, 14, 1.0f / 60.0f});
    if (!a) return a.take_flow();
    auto [pos, vel, target, stiffness, damping, dt] = a.value();
    // Velocity must be advanced before position, because the next line uses the new value; using
    // the old one would be explicit Euler, which is less stable. From rest at 0 towards 1 with the
    // defaults, v = 120 / 60 = 2 and p = 2 / 60, about 0.033.
    const float v = vel + ((target - pos) * stiffness - damping * vel) * dt;
    const float p = pos + v * dt;
    // Same order as the first two arguments, so a caller can feed the pair into the next step.
    return float_list({p, v});
}

BuiltinResult builtin_wobble(Interpreter&, Args& args) {
    auto a = floats<4>(args, {0, 1, 1, 0});
    if (!a) return a.take_flow();
    auto [t, freq, amp, phase] = a.value();
    // The phase is added before scaling by two pi, so it counts in whole cycles: phase 0.25 at t 0
    // gives the full amplitude.
    return num(amp * std::sin(kTwoPi * (t * freq + phase)));
}

BuiltinResult builtin_breathe(Interpreter&, Args& args) {
    auto a = floats<3>(args, {0, 1, 0.1f});
    if (!a) return a.take_flow();
    auto [t, rate, depth] = a.value();
    // Swings around 1, not 0, which makes it usable as a factor: the default depth keeps it
    // between 0.9 and 1.1.
    return num(1.0f + depth * std::sin(kTwoPi * rate * t));
}

BuiltinResult builtin_gait_phase(Interpreter&, Args& args) {
    auto a = floats<2>(args, {0, 1});
    if (!a) return a.take_flow();
    auto [t, speed] = a.value();
    // Swing and lift wrap the same product, so calls with equal t and speed stay in step with this
    // phase.
    return num(gfx::frac01(t * speed));
}

BuiltinResult builtin_gait_swing(Interpreter&, Args& args) {
    auto a = floats<3>(args, {0, 1, 1});
    if (!a) return a.take_flow();
    auto [t, speed, amp] = a.value();
    return num(amp * std::sin(kTwoPi * gfx::frac01(t * speed)));
}

// The foot is raised during the first half of the cycle and rests during
// the second.
BuiltinResult builtin_gait_lift(Interpreter&, Args& args) {
    auto a = floats<3>(args, {0, 1, 1});
    if (!a) return a.take_flow();
    auto [t, speed, height] = a.value();
    // The negative half of the sine is cut to 0: a quarter into the cycle gives the full height,
    // three quarters gives sine -1 and so 0.
    return num(height * std::fmax(std::sin(kTwoPi * gfx::frac01(t * speed)), 0.0f));
}

// Double precision; a NaN t passes through the clamp.
BuiltinResult builtin_tween(Interpreter&, Args& args) {
    double v[3] = {0, 0, 0};
    for (std::size_t i = 0; i < 3 && i < args.size(); ++i) {
        auto d = value_as_number(args[i]);
        if (!d) return d.take_flow();
        v[i] = d.value();
    }
    double t = v[2];
    // Clamping before the blend keeps the result from overshooting: from 10 to 20 with t 1.5 gives
    // 20.
    if (t < 0) t = 0;
    else if (t > 1) t = 1;
    return Value::number(v[0] + (v[1] - v[0]) * t);
}

BuiltinResult builtin_ik2(Interpreter&, Args& args) {
    auto a = floats<4>(args, {1, 1, 0, 0});
    if (!a) return a.take_flow();
    auto [l1, l2, x, y] = a.value();
    auto [shoulder, elbow] = gfx::ik2_solve(l1, l2, x, y);
    return float_list({shoulder, elbow});
}

}  // namespace tovu::runtime
