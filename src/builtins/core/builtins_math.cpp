// Maths built-ins: constants, elementary functions and interpolation, all
// in double precision.
#include <cmath>
#include <limits>
#include <numbers>

#include "runtime/args.h"
#include "runtime/builtin_fns.h"
#include "runtime/min_max.h"

namespace tovu::runtime {

namespace {

// Shared shape of the one-argument functions: def stands in for a missing argument, and an
// argument that cannot be read as a number ends the call with its flow. The result of f is passed
// on unchecked, so NaN and infinities reach the program as ordinary numbers.
template <class F>
BuiltinResult unary(const Args& args, double def, F f) {
    auto x = arg_number(args, 0, def);
    if (!x) return x.take_flow();
    return Value::number(f(x.value()));
}

// Reads left to right, so when both arguments are bad the first one's error is the one reported.
template <class F>
BuiltinResult binary(const Args& args, double def_a, double def_b, F f) {
    auto a = arg_number(args, 0, def_a);
    if (!a) return a.take_flow();
    auto b = arg_number(args, 1, def_b);
    if (!b) return b.take_flow();
    return Value::number(f(a.value(), b.value()));
}

}  // namespace

BuiltinResult builtin_tau(Interpreter&, Args&) { return Value::number(2 * std::numbers::pi); }
BuiltinResult builtin_pi(Interpreter&, Args&) { return Value::number(std::numbers::pi); }

BuiltinResult builtin_sin(Interpreter&, Args& a) { return unary(a, 0, [](double x) { return std::sin(x); }); }
BuiltinResult builtin_cos(Interpreter&, Args& a) { return unary(a, 0, [](double x) { return std::cos(x); }); }
BuiltinResult builtin_tan(Interpreter&, Args& a) { return unary(a, 0, [](double x) { return std::tan(x); }); }
// Outside -1 to 1 the answer is NaN, for acos as well.
BuiltinResult builtin_asin(Interpreter&, Args& a) { return unary(a, 0, [](double x) { return std::asin(x); }); }
BuiltinResult builtin_acos(Interpreter&, Args& a) { return unary(a, 0, [](double x) { return std::acos(x); }); }
BuiltinResult builtin_atan(Interpreter&, Args& a) { return unary(a, 0, [](double x) { return std::atan(x); }); }
// Takes y first, as std::atan2 does. With x left out it is 1, which makes the answer the plain
// arctangent of y.
BuiltinResult builtin_atan2(Interpreter&, Args& a) {
    return binary(a, 0, 1, [](double y, double x) { return std::atan2(y, x); });
}
BuiltinResult builtin_tanh(Interpreter&, Args& a) { return unary(a, 0, [](double x) { return std::tanh(x); }); }
BuiltinResult builtin_exp(Interpreter&, Args& a) { return unary(a, 0, [](double x) { return std::exp(x); }); }
// The logarithms default to 1, not 0, so a call without arguments gives 0 instead of minus
// infinity.
BuiltinResult builtin_ln(Interpreter&, Args& a) { return unary(a, 1, [](double x) { return std::log(x); }); }
BuiltinResult builtin_log10(Interpreter&, Args& a) { return unary(a, 1, [](double x) { return std::log10(x); }); }
BuiltinResult builtin_log2(Interpreter&, Args& a) { return unary(a, 1, [](double x) { return std::log2(x); }); }
BuiltinResult builtin_sqrt(Interpreter&, Args& a) { return unary(a, 0, [](double x) { return std::sqrt(x); }); }
// Negative input is fine here, unlike sqrt: -8 gives -2.
BuiltinResult builtin_cbrt(Interpreter&, Args& a) { return unary(a, 0, [](double x) { return std::cbrt(x); }); }
BuiltinResult builtin_abs(Interpreter&, Args& a) { return unary(a, 0, [](double x) { return std::fabs(x); }); }
BuiltinResult builtin_floor(Interpreter&, Args& a) { return unary(a, 0, [](double x) { return std::floor(x); }); }
BuiltinResult builtin_ceil(Interpreter&, Args& a) { return unary(a, 0, [](double x) { return std::ceil(x); }); }
// std::round rounds halves away from zero whatever the rounding mode.
BuiltinResult builtin_round(Interpreter&, Args& a) { return unary(a, 0, [](double x) { return std::round(x); }); }
// Cuts towards zero where floor goes down: -2.75 gives -2 here and -3 from floor.
BuiltinResult builtin_int_part(Interpreter&, Args& a) { return unary(a, 0, [](double x) { return std::trunc(x); }); }
// The fraction keeps the sign of x, so -2.75 gives -0.75. Adding int_part's answer gives x back.
BuiltinResult builtin_fract(Interpreter&, Args& a) { return unary(a, 0, [](double x) { return x - std::trunc(x); }); }

// The sign bit decides, so -0 counts as negative.
BuiltinResult builtin_sign(Interpreter&, Args& a) {
    return unary(a, 0, [](double x) {
        // Tested first because a NaN carries a sign bit too and would otherwise come out as 1 or
        // -1.
        if (std::isnan(x)) return std::numeric_limits<double>::quiet_NaN();
        return std::signbit(x) ? -1.0 : 1.0;
    });
}

// std::hypot avoids the overflow that squaring large sides by hand would cause.
BuiltinResult builtin_hypot(Interpreter&, Args& a) {
    return binary(a, 0, 0, [](double x, double y) { return std::hypot(x, y); });
}
// The exponent defaults to 1, so a lone base comes back unchanged.
BuiltinResult builtin_pow(Interpreter&, Args& a) {
    return binary(a, 0, 1, [](double b, double e) { return std::pow(b, e); });
}
// A missing argument takes part as 0, here and in max: min called with just 5 compares 5 with 0.
BuiltinResult builtin_min(Interpreter&, Args& a) { return binary(a, 0, 0, number_min); }
BuiltinResult builtin_max(Interpreter&, Args& a) { return binary(a, 0, 0, number_max); }

// Swapped bounds clamp to the same range as ordered ones; a NaN x gives the
// lower bound.
BuiltinResult builtin_clamp(Interpreter&, Args& args) {
    auto x = arg_number(args, 0, 0);
    if (!x) return x.take_flow();
    auto lo = arg_number(args, 1, 0);
    if (!lo) return lo.take_flow();
    auto hi = arg_number(args, 2, 1);
    if (!hi) return hi.take_flow();
    double low = lo.value(), high = hi.value();
    // clamp(5, 10, 0) swaps to the range 0 to 10 and gives 5; without the swap, fmax would give 10
    // and fmin then 0.
    if (!(low <= high)) std::swap(low, high);
    return Value::number(std::fmin(std::fmax(x.value(), low), high));
}

// t is not limited to 0..1, so values beyond it extrapolate: from 10 to 20 at 1.5, d is 10, scaled
// is 15 and the answer 25. At t = 0 with finite ends the answer is a; at t = 1 it is (b - a) + a,
// which rounding can leave slightly off b.
BuiltinResult builtin_lerp(Interpreter&, Args& args) {
    auto a = arg_number(args, 0, 0);
    if (!a) return a.take_flow();
    auto b = arg_number(args, 1, 1);
    if (!b) return b.take_flow();
    auto t = arg_number(args, 2, 0);
    if (!t) return t.take_flow();
    const double d = b.value() - a.value();
    const double scaled = d * t.value();
    return Value::number(scaled + a.value());
}

BuiltinResult builtin_smoothstep(Interpreter&, Args& args) {
    auto e0 = arg_number(args, 0, 0);
    if (!e0) return e0.take_flow();
    auto e1 = arg_number(args, 1, 1);
    if (!e1) return e1.take_flow();
    auto x = arg_number(args, 2, 0.5);
    if (!x) return x.take_flow();
    // Edges given in falling order work and turn the curve round: with edges 10 and 0, x = 2.5
    // gives t = 0.75. Equal edges divide by zero, which makes a step: x below gives 0, x above
    // gives 1, and x exactly on the edge gives NaN.
    double t = (x.value() - e0.value()) / (e1.value() - e0.value());
    if (t < 0) t = 0;
    else if (t > 1) t = 1;  // NaN passes through both tests
    // The cubic is flat at both ends, so it joins the limits without a kink. With edges 0 and 10,
    // x = 2.5 gives t = 0.25 and 0.0625 * 2.5 = 0.15625.
    return Value::number(t * t * (3 - 2 * t));
}

}  // namespace tovu::runtime
