// GCC 12 reports a false maybe-uninitialized inside the brace-built Value
// tables below.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "runtime/test_support.h"

using namespace tovu::runtime;
using namespace tovu::runtime::testing;

namespace {

// A table row for a built-in that returns a number or a list of numbers. Both are flattened into
// want, so a single number and a one-item list look the same here; ResultKinds tells them apart.
struct MotionCase {
    const char* name;
    std::vector<Value> args;
    std::vector<double> want;  // one number, or the items of a list
    double tolerance = 0;      // 0: exact (results are widened floats)
};

// Flattens a result for comparison. The value must be a number or a list whose items are all
// numbers, since nothing else is handled.
std::vector<double> numbers_of(const Value& v) {
    if (v.is_number()) return {v.as_number()};
    std::vector<double> out;
    for (const Value& e : v.as_list().items()) out.push_back(e.as_number());
    return out;
}

// Widens a float exactly as the results are widened. 1.1f as a double is slightly more than 1.1,
// so a plain 1.1 in an exact row would not match.
constexpr double f(float x) { return static_cast<double>(x); }

}  // namespace

TEST(MotionBuiltins, Results) {
    auto in = interp_new();
    // Kept in single precision so that expected values computed from it round as the float results
    // do. The cosine of pi / 2, for instance, is then a tiny number and not zero.
    const float pi = std::numbers::pi_v<float>;
    // Meshing gears reverse direction and scale by the ratio of teeth: 1 * 20 / 10 gives -2, and a
    // train of 10, 20 and 40 gives 1, -0.5, 0.25. Items that are not numbers are left out of a
    // train, and a gear with 0 teeth stops itself and those after it. Phases wrap, so -0.25
    // becomes 0.75, and tween holds its end values outside 0 to 1. The rows for ik2 with a
    // tolerance have inexact angles.
    const MotionCase cases[] = {
        {"rack", {N(3)}, {3}}, {"rack", {N(2), N(0.5)}, {1}}, {"rack", {}, {0}}, {"齿条", {N(0.1), N(3)}, {f(0.1f * 3.0f)}},
        {"gear_couple", {N(1), N(20), N(10)}, {-2}}, {"gear_couple", {N(1), N(20), N(0)}, {0}},
        {"gear_couple", {N(2)}, {-2}}, {"gear_couple", {N(1), N(20), N(1e-7)}, {0}},
        {"gear_train", {N(1), L({N(10), N(20), N(40)})}, {1, -0.5, 0.25}},
        {"gear_train", {N(1)}, {}}, {"gear_train", {N(1), N(5)}, {}}, {"gear_train", {N(1), L({})}, {}},
        {"gear_train", {N(1), L({N(10), S("x"), N(20)})}, {1, -0.5}},
        {"gear_train", {N(2), L({N(7)})}, {2}},
        {"gear_train", {N(1), L({N(10), N(0), N(5)})}, {1, 0, 0}},
        {"piston", {N(0), N(1), N(2)}, {3}}, {"piston", {N(0), N(3), N(2)}, {5}}, {"piston", {}, {3}},
        {"piston", {N(std::numbers::pi / 2), N(3), N(2)}, {f(3.0f * std::cos(pi / 2))}},
        {"spring_to", {N(0), N(0), N(1)}, {f(0.033333335f), 2}},
        {"spring_to", {}, {0, 0}},
        {"wobble", {N(0.25)}, {1}}, {"wobble", {N(0.25), N(1), N(2), N(0.5)}, {-2}}, {"wobble", {}, {0}},
        {"breathe", {N(0.25)}, {f(1.1f)}}, {"breathe", {N(0)}, {1}},
        {"gait_phase", {N(2.75)}, {0.75}}, {"gait_phase", {N(-0.25)}, {0.75}}, {"gait_phase", {N(1.5), N(3)}, {0.5}},
        {"gait_lift", {N(0.25)}, {1}}, {"gait_lift", {N(0.75)}, {0}}, {"gait_lift", {N(0.25), N(1), N(3)}, {3}},
        {"gait_swing", {N(0.75)}, {-1}}, {"gait_swing", {N(0.25), N(1), N(4)}, {4}},
        {"tween", {N(10), N(20), N(0.25)}, {12.5}}, {"tween", {N(10), N(20), N(1.5)}, {20}},
        {"tween", {N(10), N(20), N(-1)}, {10}}, {"tween", {}, {0}}, {"tween", {N(0.1), N(0.3), N(0.5)}, {0.2}},
        {"tween", {N(10), N(20), N(NAN)}, {NAN}},
        {"ik2", {N(1), N(1), N(1), N(0)}, {f(1.0471976f), f(-2.0943952f)}, 1e-6},
        {"ik2", {}, {std::numbers::pi / 2, -std::numbers::pi}, 1e-4},
        {"ik2", {N(1), N(1), N(5), N(0)}, {0, 0}, 0.03},
        {"ik2", {N(1), N(1), N(0), N(1)}, {f(pi / 2 + std::acos(0.5f)), f(std::acos(0.5f) - pi)}, 1e-6},
    };
    for (const MotionCase& c : cases) {
        std::vector<Value> args = c.args;
        auto r = call_builtin(*in, c.name, args);
        ASSERT_TRUE(r.ok()) << c.name << ": " << r.flow().message;
        std::vector<double> got = numbers_of(r.value());
        // The sizes must agree before the loop, which indexes want by positions taken from got.
        ASSERT_EQ(got.size(), c.want.size()) << c.name << " " << value_to_string(r.value());
        for (std::size_t i = 0; i < got.size(); ++i) {
            // NaN is handled first because neither an exact nor a near comparison with it can
            // succeed.
            if (std::isnan(c.want[i])) EXPECT_TRUE(std::isnan(got[i])) << c.name;
            else if (c.tolerance > 0) EXPECT_NEAR(got[i], c.want[i], c.tolerance) << c.name << "[" << i << "]";
            else EXPECT_EQ(got[i], c.want[i]) << c.name << "[" << i << "]";
        }
    }
}

TEST(MotionBuiltins, ResultKinds) {
    auto in = interp_new();
    std::vector<Value> a = {N(1), L({N(1), N(2)})};
    EXPECT_EQ(call_builtin(*in, "gear_train", a).value().kind(), Value::List);
    // An empty argument list makes the three calls below run on their defaults alone.
    std::vector<Value> b;
    EXPECT_EQ(call_builtin(*in, "spring_to", b).value().kind(), Value::List);
    EXPECT_EQ(call_builtin(*in, "ik2", b).value().kind(), Value::List);
    EXPECT_EQ(call_builtin(*in, "wobble", b).value().kind(), Value::Number);
}

TEST(MotionBuiltins, ConversionErrors) {
    auto in = interp_new();
    EXPECT_EQ(call(*in, "rack", {N(1), S("r")}), "error: cannot convert 'r' to number");
    EXPECT_EQ(call(*in, "gear_train", {S("a"), L({N(1)})}), "error: cannot convert 'a' to number");
    EXPECT_EQ(call(*in, "ik2", {N(1), N(1), B(true)}), "error: expected number, got Bool(true)");
    EXPECT_EQ(call(*in, "tween", {N(1), N(2), Value::unit()}), "error: expected number, got Unit");
    // The first five arguments are valid, so the error can only come from converting the sixth.
    EXPECT_EQ(call(*in, "spring_to", {N(0), N(0), N(0), N(0), N(0), S("dt")}),
              "error: cannot convert 'dt' to number");
}

// Arms that cannot exist (a link shorter than the reach margin, NaN or huge
// lengths) still give a pair of numbers.
TEST(MotionBuiltins, DegenerateArmsGiveNumbers) {
    auto in = interp_new();
    // Covers zero, negative, tiny, NaN and overflowing link lengths, and targets at the origin,
    // where a careless formula would divide by zero.
    const std::vector<std::vector<Value>> arms = {
        {N(0), N(0), N(1), N(1)}, {N(0), N(1), N(0), N(0)}, {N(NAN), N(1), N(1), N(1)},
        {N(1e300), N(1), N(1), N(1)}, {N(-1), N(-1), N(1), N(0)}, {N(1e-5), N(1e-5), N(0), N(0)},
    };
    for (const auto& arm : arms) {
        std::vector<Value> args = arm;
        auto r = call_builtin(*in, "ik2", args);
        ASSERT_TRUE(r.ok());
        ASSERT_TRUE(r.value().is_list());
        // Only the shape of the answer is fixed: two items, whatever their values.
        EXPECT_EQ(r.value().as_list().size(), 2u);
    }
    // 1e300 does not fit in a float and becomes infinity, which the product keeps and the display
    // shows as inf.
    EXPECT_EQ(call(*in, "rack", {N(1e300), N(2)}), "inf");
}
