/*
 * Pins the exact text of runtime values in two forms: the display form a program sees and the
 * debug form that names the kind of each value. Tables pair a value with both expected strings,
 * and loops run each row through the formatters. Numbers get the closest look, since the two forms
 * part ways on negative zero, whole numbers and very large or small magnitudes. Compound values
 * then show how the element forms nest, and control-flow results are checked in debug form only.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "runtime/display.h"

using namespace tovu::runtime;

namespace {

struct NumCase {
    double v;
    const char* display;
    // Holds the bare digits; the loop adds the "Number(...)" wrapper before comparing.
    const char* debug;
};

TEST(ValueDisplay, Numbers) {
    // Display never uses an exponent, while debug switches to one from 1e16 upward and below
    // 0.0001, and keeps ".0" on smaller whole numbers. 2^80 shows the zero filling: its shortest
    // digits are 12089258196146292, and eight zeros bring it to 25 digits, so the text differs
    // from the exact integer. 9007199254740993 has no double of its own, so the literal is already
    // ...992 before formatting.
    const NumCase cases[] = {
        {3, "3", "3.0"},
        {-7, "-7", "-7.0"},
        {-0.0, "0", "-0.0"},
        {2.5, "2.5", "2.5"},
        {0.1 + 0.2, "0.30000000000000004", "0.30000000000000004"},
        {1e15, "1000000000000000", "1000000000000000.0"},
        {1e16, "10000000000000000", "1e16"},
        {1e21, "1000000000000000000000", "1e21"},
        // Integral values at or past 1e15: shortest round-trip digits, then zeros.
        {1208925819614629174706176.0, "1208925819614629200000000", "1.2089258196146292e24"},
        {1e25, "10000000000000000000000000", "1e25"},
        {-1e25, "-10000000000000000000000000", "-1e25"},
        {18446744073709551616.0, "18446744073709552000", "1.8446744073709552e19"},
        {9007199254740993.0, "9007199254740992", "9007199254740992.0"},
        {123456789012345678.0, "123456789012345680", "1.2345678901234568e17"},
        {1e15 + 0.5, "1000000000000000.5", "1000000000000000.5"},
        {1.7976931348623157e308, "179769313486231570000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000", "1.7976931348623157e308"},
        {1e-7, "0.0000001", "1e-7"},
        {0.00001, "0.00001", "1e-5"},
        {1.5e-5, "0.000015", "1.5e-5"},
        {0.0001, "0.0001", "0.0001"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN", "NaN"},
        {std::numeric_limits<double>::infinity(), "inf", "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf", "-inf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(value_to_string(Value::number(c.v)), c.display) << c.v;
        EXPECT_EQ(value_debug(Value::number(c.v)), std::string("Number(") + c.debug + ")") << c.v;
        // Appended after other text, the same digits; in a list too.
        std::string after = "é:";
        // The formatter must append, leaving the text already in the buffer intact.
        number_display_into(c.v, after);
        EXPECT_EQ(after, std::string("é:") + c.display) << c.v;
        EXPECT_EQ(number_display(c.v), c.display) << c.v;
        EXPECT_EQ(value_to_string(Value::list({Value::number(c.v), Value::number(c.v)})),
                  std::string("[") + c.display + ", " + c.display + "]")
            << c.v;
    }
    // These whole numbers convert to long long exactly, so std::to_string serves as an independent
    // reference, signs included.
    for (double x : {-999999999999999.0, 999999999999999.0, -1.0, 42.0, -9007199254740991.0}) {
        std::string out;
        number_display_into(x, out);
        EXPECT_EQ(out, std::to_string(static_cast<long long>(x))) << x;
    }
}

TEST(ValueDisplay, CompoundForms) {
    struct Case {
        Value v;
        const char* display;
        const char* debug;
    };
    // Display writes nested strings raw, while debug quotes and escapes them. Empty cases differ
    // by kind: a struct without fields keeps both inner spaces, "P {  }", but a variant without
    // payload drops its parentheses.
    const Case cases[] = {
        {Value::list({Value::number(1), Value::str("x"), Value::boolean(true)}), "[1, x, true]",
         "List([Number(1.0), Str(\"x\"), Bool(true)])"},
        {Value::list({Value::list(std::vector<Value>{})}), "[[]]", "List([List([])])"},
        {Value::ok(Value::unit()), "Ok(())", "Ok(Unit)"},
        {Value::err(Value::str("e")), "Err(e)", "Err(Str(\"e\"))"},
        {Value::make_struct("P", {{"x", Value::number(1)}, {"y", Value::number(2)}}), "P { x: 1, y: 2 }",
         "Struct { name: \"P\", fields: [(\"x\", Number(1.0)), (\"y\", Number(2.0))] }"},
        {Value::make_struct("P", {}), "P {  }", "Struct { name: \"P\", fields: [] }"},
        {Value::variant("Shape", "Dot", {}), "Dot", "Variant { enum_name: \"Shape\", variant: \"Dot\", payload: [] }"},
        {Value::variant("Shape", "Name", {Value::number(1), Value::number(2)}), "Name(1, 2)",
         "Variant { enum_name: \"Shape\", variant: \"Name\", payload: [Number(1.0), Number(2.0)] }"},
        {Value::str("say \"hi\"\n"), "say \"hi\"\n", "Str(\"say \\\"hi\\\"\\n\")"},
        {Value::unit(), "()", "Unit"},
        {Value::boolean(false), "false", "Bool(false)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(value_to_string(c.v), c.display);
        EXPECT_EQ(value_debug(c.v), c.debug);
    }
}

TEST(ValueDisplay, FlowDebug) {
    // A return nests the debug form of its value, a runtime error quotes and escapes its message,
    // and a break stands bare.
    EXPECT_EQ(flow_debug(Flow::ret(Value::number(1))), "Return(Number(1.0))");
    EXPECT_EQ(flow_debug(Flow::runtime("bad \"x\"")), "Runtime(\"bad \\\"x\\\"\")");
    EXPECT_EQ(flow_debug(Flow::brk()), "Break");
}

}  // namespace
