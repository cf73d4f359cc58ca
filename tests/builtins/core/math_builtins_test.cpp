// GCC 12 reports a false maybe-uninitialized inside the brace-built Value
// tables below.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <numbers>

#include "runtime/wall_clock.h"
#include "builtins/source_probe.h"
#include "runtime/test_support.h"

using namespace tovu::runtime;
using namespace tovu::runtime::testing;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPi = std::numbers::pi;

// A table row for a built-in that must succeed with a Number. The result is compared exactly by
// same_number, with no tolerance, so want has to be the precise double.
struct NumCase {
    const char* name;
    std::vector<Value> args;
    double want;
};

// NaN equals NaN, and zeros must agree in sign.
::testing::AssertionResult same_number(double got, double want) {
    // NaN needs its own branch because it is unequal even to itself. The sign bits are compared as
    // well because == treats 0.0 and -0.0 as equal, and several rows depend on the difference.
    if (std::isnan(want) ? std::isnan(got) : (got == want && std::signbit(got) == std::signbit(want)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << got << ", want " << want;
}

// Runs number rows against one interpreter. A failed ASSERT returns from this helper only: the
// remaining rows are skipped, but the test that called it carries on.
void expect_numbers(Interpreter& in, const std::vector<NumCase>& cases) {
    for (const NumCase& c : cases) {
        // The row is const and its arguments are printed if the check fails, so the built-in works
        // on its own copy of the vector.
        std::vector<Value> args = c.args;
        auto r = call_builtin(in, c.name, args);
        ASSERT_TRUE(r.ok()) << c.name << ": " << r.flow().message;
        // The kind is checked before as_number is called, so a row that returns some other kind
        // stops here with the built-in's name.
        ASSERT_EQ(r.value().kind(), Value::Number) << c.name;
        EXPECT_TRUE(same_number(r.value().as_number(), c.want)) << c.name << "(" << value_to_string(L(c.args)) << ")";
    }
}

// A table row checked by display text, used where the outcome is an error, Unit or a list and so
// does not fit a NumCase.
struct TextCase {
    const char* name;
    std::vector<Value> args;
    const char* want;  // display form, or "error: ..."
};

void expect_texts(Interpreter& in, const std::vector<TextCase>& cases) {
    for (const TextCase& c : cases) EXPECT_EQ(call(in, c.name, c.args), c.want) << c.name;
}

// The time that test_clock reports. Tests move time by assigning here, without installing the
// clock again. Each thread has its own copy, so an assignment is seen only by the thread that made
// it.
thread_local double g_clock = 0;
double test_clock() { return g_clock; }

}  // namespace

TEST(MathBuiltins, ConstantsAndElementaryFunctions) {
    auto in = interp_new();
    // Rows with too few arguments fix the defaults: pow(3) is 3, so the exponent defaults to 1,
    // and ln() is 0, so its argument defaults to 1. sign follows the sign bit, giving 1 for 0 and
    // -1 for -0.0. Halves round away from zero, and 0.49999999999999994 must give 0, although
    // adding 0.5 and taking the floor would give 1. The hypot row with 1e300 would overflow if the
    // sides were simply squared.
    expect_numbers(*in, {
        {"tau", {}, 6.283185307179586}, {"pi", {}, 3.141592653589793}, {"pi", {S("ignored")}, kPi},
        {"sin", {}, 0}, {"sin", {N(kPi / 2)}, 1}, {"cos", {}, 1}, {"tan", {N(0)}, 0},
        {"asin", {N(2)}, kNaN}, {"asin", {N(1)}, kPi / 2}, {"acos", {N(1)}, 0}, {"acos", {N(-1.5)}, kNaN},
        {"atan", {N(1)}, kPi / 4}, {"atan", {}, 0},
        {"atan2", {N(1)}, kPi / 4}, {"atan2", {}, 0}, {"atan2", {N(0), N(-1)}, kPi}, {"atan2", {N(-1), N(0)}, -kPi / 2},
        {"tanh", {N(kInf)}, 1}, {"tanh", {}, 0},
        {"exp", {}, 1}, {"exp", {N(1)}, std::numbers::e},
        {"ln", {}, 0}, {"ln", {N(0)}, -kInf}, {"ln", {N(-1)}, kNaN}, {"ln", {N(std::numbers::e)}, 1},
        {"log10", {}, 0}, {"log10", {N(1000)}, 3}, {"log2", {}, 0}, {"log2", {N(8)}, 3},
        {"sqrt", {}, 0}, {"sqrt", {N(-1)}, kNaN}, {"sqrt", {S("+9")}, 3},
        {"cbrt", {N(-8)}, -2}, {"cbrt", {}, 0},
        {"abs", {N(-3)}, 3}, {"abs", {}, 0}, {"abs", {N(-0.0)}, 0},
        {"floor", {N(-1.5)}, -2}, {"ceil", {N(-1.5)}, -1}, {"ceil", {N(1.2)}, 2},
        {"round", {N(2.5)}, 3}, {"round", {N(-2.5)}, -3}, {"round", {N(0.49999999999999994)}, 0},
        {"int", {N(-2.7)}, -2}, {"int", {N(2.7)}, 2}, {"int", {}, 0},
        {"fract", {N(2.25)}, 0.25}, {"fract", {N(-2.5)}, -0.5}, {"fract", {N(kInf)}, kNaN},
        {"sign", {N(0)}, 1}, {"sign", {N(-0.0)}, -1}, {"sign", {N(kNaN)}, kNaN}, {"sign", {N(-3)}, -1},
        {"sign", {}, 1}, {"sign", {N(1e-300)}, 1},
        {"hypot", {N(3), N(4)}, 5}, {"hypot", {N(1e300), N(1e300)}, 1.4142135623730952e300}, {"hypot", {}, 0},
        {"pow", {N(2), N(10)}, 1024}, {"pow", {N(3)}, 3}, {"pow", {}, 0}, {"pow", {N(0), N(0)}, 1},
    });
}

TEST(MathBuiltins, ExtremesAndInterpolation) {
    auto in = interp_new();
    // A missing second argument of min or max counts as 0, and a NaN loses to a number. clamp
    // accepts its bounds in either order, defaults them to 0 and 1, and turns a NaN input into the
    // lower bound. lerp does not limit its factor: 0 to 10 at 2 is 20. For smoothstep on 0 to 2 at
    // 0.5, t is 0.25 and t * t * (3 - 2t) is 0.0625 * 2.5 = 0.15625; equal edges divide zero by
    // zero and give NaN.
    expect_numbers(*in, {
        {"min", {N(5)}, 0}, {"max", {N(-5)}, 0}, {"min", {N(2), N(-3)}, -3}, {"max", {N(2), N(-3)}, 2},
        {"min", {N(kNaN), N(3)}, 3}, {"min", {N(3), N(kNaN)}, 3}, {"max", {N(kNaN), N(3)}, 3},
        {"min", {N(kNaN), N(kNaN)}, kNaN}, {"max", {N(kNaN)}, 0},
        {"clamp", {N(5), N(10), N(0)}, 5}, {"clamp", {N(5), N(0), N(10)}, 5},
        {"clamp", {N(15), N(10), N(0)}, 10}, {"clamp", {N(-15), N(10), N(0)}, 0},
        {"clamp", {N(-3)}, 0}, {"clamp", {N(7)}, 1}, {"clamp", {}, 0}, {"clamp", {N(0.25)}, 0.25},
        {"clamp", {N(kNaN), N(2), N(4)}, 2}, {"clamp", {N(kNaN), N(4), N(2)}, 2},
        {"clamp", {N(1), N(kNaN), N(4)}, 4},
        {"lerp", {N(2), N(4), N(0.5)}, 3}, {"lerp", {N(2)}, 2}, {"lerp", {}, 0}, {"lerp", {N(0), N(10), N(2)}, 20},
        {"smoothstep", {}, 0.5}, {"smoothstep", {N(0), N(1), N(2)}, 1}, {"smoothstep", {N(0), N(1), N(-1)}, 0},
        {"smoothstep", {N(0), N(2), N(0.5)}, 0.15625}, {"smoothstep", {N(1), N(1), N(1)}, kNaN},
    });
}

TEST(MathBuiltins, ConversionErrorsStopTheCall) {
    auto in = interp_new();
    // Arguments are converted from the left, so min("a", "b") complains about 'a'. hash_int
    // accepts text in first place, and its error therefore names the second argument. A leading
    // space is enough to make numeric text fail.
    expect_texts(*in, {
        {"sin", {S("x")}, "error: cannot convert 'x' to number"},
        {"sqrt", {S(" 4")}, "error: cannot convert ' 4' to number"},
        {"atan2", {N(1), B(true)}, "error: expected number, got Bool(true)"},
        {"clamp", {N(1), N(2), S("hi")}, "error: cannot convert 'hi' to number"},
        {"lerp", {L({}), S("b")}, "error: expected number, got List([])"},
        {"smoothstep", {N(0), N(1), Value::unit()}, "error: expected number, got Unit"},
        {"min", {S("a"), S("b")}, "error: cannot convert 'a' to number"},
        {"hash_int", {S("a"), S("m")}, "error: cannot convert 'm' to number"},
        {"무작위16진수", {B(false)}, "error: expected number, got Bool(false)"},
    });
}

TEST(RandomBuiltins, SameSequenceInEveryFreshInterpreter) {
    // Two interpreters are needed to show that the generator starts from the same state in each
    // one. The second is called through an alias, which must draw the same first number.
    auto a = interp_new();
    auto b = interp_new();
    std::vector<Value> none;
    auto a1 = call_builtin(*a, "rand", none);
    auto b1 = call_builtin(*b, "乱数", none);
    ASSERT_TRUE(a1.ok() && b1.ok());
    EXPECT_EQ(a1.value().as_number(), b1.value().as_number());
    std::vector<Value> ignored = {S("x")};
    // The text argument would fail a number conversion, so success shows that rand does not look
    // at it.
    auto a2 = call_builtin(*a, "rand", ignored);
    ASSERT_TRUE(a2.ok());
    EXPECT_NE(a1.value().as_number(), a2.value().as_number());
    for (int i = 0; i < 1000; ++i) {
        auto r = call_builtin(*a, "rand", none);
        ASSERT_TRUE(r.ok());
        double d = r.value().as_number();
        ASSERT_GE(d, 0.0);
        ASSERT_LT(d, 1.0);
        // Scaling by a power of two only shifts the exponent, so it loses nothing. A multiple of
        // 2^-32 becomes a whole number that trunc leaves alone: 0.5 goes to 2147483648 and back to
        // 0.5. Any finer bits would be cut off and break the equality.
        ASSERT_EQ(d, std::ldexp(std::trunc(std::ldexp(d, 32)), -32)) << "not a multiple of 2^-32";
    }
}

TEST(TimeBuiltins, ClocksFollowTheWallClock) {
    g_clock = 1000.25;
    set_wall_clock_for_test(test_clock);
    // The interpreter must be created between the two clock settings, since elapsed time counts
    // from its creation: 1003.75 - 1000.25 = 3.5. The Unix-time built-ins return the current
    // setting itself.
    auto in = interp_new();
    g_clock = 1003.75;
    expect_numbers(*in, {
        {"time_now", {}, 3.5}, {"経過時間", {}, 3.5},
        {"now_unix", {}, 1003.75}, {"datetime", {N(5)}, 1003.75}, {"epoch_now", {}, 1003.75},
        {"Timer::now", {}, 1000}, {"计时::现在", {}, 1000}, {"Timer::hour", {N(3)}, 14},
    });
    // Passing null brings back the real clock. Left out, later tests in this process would go on
    // reading g_clock.
    set_wall_clock_for_test(nullptr);
    std::vector<Value> none;
    auto real = call_builtin(*in, "now_unix", none);
    // The bound lies far above 1003.75, so a leftover test clock could not pass.
    EXPECT_GT(real.value().as_number(), 1.6e9);
}

TEST(TimeBuiltins, SleepReturnsUnitAndIgnoresBadCounts) {
    auto in = interp_new();
    // Unlike the maths built-ins, sleep does not report an argument it cannot convert. Text,
    // booleans, NaN, zero and negative counts all return Unit.
    expect_texts(*in, {
        {"sleep", {}, "()"}, {"sleep", {S("soon")}, "()"}, {"sleep", {B(true)}, "()"},
        {"sleep", {N(0)}, "()"}, {"sleep", {N(-5)}, "()"}, {"sleep", {N(kNaN)}, "()"},
        {"sleep", {N(1)}, "()"}, {"sleep_ms", {S("1.9")}, "()"},
    });
}

TEST(TimeBuiltins, SleepStopsWhenItsIsolateIsCancelled) {
    auto in = interp_new_isolate({});
    // The flag is already set before the calls, so both must return the cancellation error without
    // serving their long waits. The counts are large enough that a sleep which ignored the flag
    // would stall the test run.
    in->cancel_flag = std::make_shared<std::atomic<bool>>(true);
    EXPECT_EQ(call(*in, "流水::睡眠", {N(1e300)}), "error: cancelled");
    EXPECT_EQ(call(*in, "sleep", {N(600000)}), "error: cancelled");
}

TEST(ConvertBuiltins, TextToNumber) {
    auto in = interp_new();
    // to_number trims whitespace, including the wide space U+3000, and gives 0 for text it cannot
    // read. The hexadecimal form allows a leading plus but no minus and no 0x prefix. Sixteen f
    // digits still fit in 64 bits; a 1 followed by sixteen zeros does not and gives 0, while
    // leading zeros do not count towards the limit. The number 10 is read as the digits "10",
    // hence 16.
    expect_numbers(*in, {
        {"to_number", {S(" 42 ")}, 42}, {"to_number", {S("\t-1.5e2\n")}, -150}, {"to_number", {S("abc")}, 0},
        {"to_number", {}, 0}, {"to_number", {N(7.5)}, 7.5}, {"to_number", {S("0x10")}, 0},
        {"to_number", {S(" INF ")}, kInf}, {"to_number", {S("1 2")}, 0}, {"to_number", {S("\u3000.5\u3000")}, 0.5},
        {"转数字", {S("-0")}, -0.0},
        {"hex_to_number", {S("ff")}, 255}, {"hex_to_number", {S("FF")}, 255}, {"hex_to_number", {S(" +1A\n")}, 26},
        {"hex_to_number", {S("0xff")}, 0}, {"hex_to_number", {S("-1")}, 0}, {"hex_to_number", {S("")}, 0},
        {"hex_to_number", {}, 0}, {"hex_to_number", {S("+")}, 0}, {"hex_to_number", {S("fg")}, 0},
        {"hex_to_number", {S("ffffffffffffffff")}, 18446744073709551615.0},
        {"hex_to_number", {S("10000000000000000")}, 0},
        {"hex_to_number", {S("00000000000000000000001")}, 1}, {"hex_to_number", {N(10)}, 16},
        {"十六进制转数字", {S("7fffffffffffffff")}, 9223372036854775807.0},
    });
    // The same spaced text is no number for the strict argument conversion.
    EXPECT_EQ(call(*in, "abs", {S(" 42 ")}), "error: cannot convert ' 42 ' to number");
}

TEST(ConvertBuiltins, VecConstructors) {
    auto in = interp_new();
    // If the first argument of Vec::from is a list, that list is the result and the later
    // arguments are ignored. Otherwise all the arguments become the items.
    expect_texts(*in, {
        {"Vec::with_capacity", {N(100)}, "[]"}, {"向量::有容量", {}, "[]"},
        {"Vec::from", {}, "[]"}, {"Vec::from", {N(1), S("a")}, "[1, a]"}, {"向量::从", {L({N(1)}), N(2)}, "[1]"},
    });
    Value xs = L({N(1), N(2)});
    std::vector<Value> args = {xs};
    auto r = call_builtin(*in, "Vec::from", args);
    ASSERT_TRUE(r.ok() && r.value().is_list());
    EXPECT_TRUE(r.value().as_list().same(xs.as_list()));  // shared, not copied
}

TEST(ConvertBuiltins, TryAndParallelRunFunctionValues) {
    // The global k gives the function values something outside themselves to read, and boom fails
    // only when it is run.
    SourceProbe p(
        "bind k = 41\n"
        "fn boom(x) { nosuch(x) }\n"
        "fn twice(x) { x * 2 }\n"
        "bind start = do { 0 }\n");
    // The arguments after the function are passed on to it, so x is 40 and y is 2.
    EXPECT_EQ(p.eval("try(|x, y| x + y, 40, 2)"), "Ok(42)");
    // The failure becomes an ordinary Err value that carries the bare message, without the "error:
    // " prefix an escaping error shows.
    EXPECT_EQ(p.eval("try_call(|x| boom(x), 1)"), "Err(unknown function 'nosuch')");
    EXPECT_EQ(p.eval("try(| | k + 1)"), "Ok(42)");
    EXPECT_EQ(p.eval("try(5)"), "Err(try: first argument must be a function)");
    EXPECT_EQ(p.eval("try()"), "Err(try: first argument must be a function)");
    EXPECT_EQ(p.eval("Flow::parallel(| | k + 1)"), "42");
    // The function is run without arguments, so its parameter x is never bound and reading it
    // fails.
    EXPECT_EQ(p.eval("流水::并行(|x| x)"), "error: undefined: 'x'");
    // Unlike try, this lets the failure out as an error instead of wrapping it in Err.
    EXPECT_EQ(p.eval("Flow::parallel(| | boom(1))"), "error: unknown function 'nosuch'");
    EXPECT_EQ(p.eval("Flow::parallel(5)"), "()");
    EXPECT_EQ(p.eval("Flow::parallel()"), "()");
    EXPECT_EQ(p.eval("__tovu_global(\"k\")"), "41");
    EXPECT_EQ(p.eval("__tovu_global(\"nope\")"), "()");
    // The lookup goes by name, so the number 41 finds nothing, even though it is the value of k.
    EXPECT_EQ(p.eval("__tovu_global(41)"), "()");
    EXPECT_EQ(p.eval("__tovu_global()"), "()");
}
