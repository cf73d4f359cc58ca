#include "json/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tovu::json {
namespace {

TEST(JsonNumberText, DoubleLayouts) {
    struct Case {
        double v;
        const char* text;
    } cases[] = {
        {120.0, "120.0"},
        {16.0, "16.0"},
        {0.5, "0.5"},
        {0.8, "0.8"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {-2.25, "-2.25"},
        {1e15, "1000000000000000.0"},
        {1e16, "1e+16"},
        {1.5e16, "1.5e+16"},
        {0.00001, "0.00001"},
        {0.000001, "1e-6"},
        {2.5e-7, "2.5e-7"},
        {123456.789, "123456.789"},
        {1e100, "1e+100"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {std::nan(""), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
    };
    for (const Case& c : cases) EXPECT_EQ(format_double(c.v), c.text) << c.text;
}

TEST(JsonNumberText, FloatLayoutsUseTheFloatsOwnDigits) {
    struct Case {
        float v;
        const char* text;
    } cases[] = {
        {0.8f, "0.8"},
        {0.9f, "0.9"},
        {0.1f, "0.1"},
        {0.000001f, "0.000001"},
        {0.0000001f, "1e-7"},
        {1e12f, "1000000000000.0"},
        {1e13f, "1e+13"},
        {-3.5f, "-3.5"},
        {-0.0f, "-0.0"},
        {std::numeric_limits<float>::quiet_NaN(), "null"},
    };
    for (const Case& c : cases) EXPECT_EQ(format_float(c.v), c.text) << c.text;
}

TEST(JsonNumberText, WrittenDigitsReadBackExactly) {
    const double ds[] = {0.1, 1.0 / 3, 2.0 / 3 * 1e-9, 123456789012345.6, 9.999999999999999e15, 1e-5, 4e-6};
    for (double d : ds) EXPECT_EQ(*parse_decimal(format_double(d)), d) << format_double(d);
    const float fs[] = {0.1f, 1.0f / 3, 7.000001f, 3.4028235e38f, 1.17549435e-38f};
    for (float f : fs) EXPECT_EQ(static_cast<float>(*parse_decimal(format_float(f))), f) << format_float(f);
}

TEST(JsonNumberText, StrictDecimalReader) {
    struct Case {
        const char* text;
        bool ok;
        double v;
    } cases[] = {
        {"12", true, 12},      {"-1.5", true, -1.5},  {"+2", true, 2},      {".5", true, 0.5},
        {"5.", true, 5},       {"1e3", true, 1000},   {"2.5E-1", true, 0.25}, {"5.e1", true, 50},
        {"1e-400", true, 0},   {"", false, 0},        {"-", false, 0},      {".", false, 0},
        {"nan", false, 0},     {"inf", false, 0},     {"-infinity", false, 0}, {"0x10", false, 0},
        {" 1", false, 0},      {"1 ", false, 0},      {"1e", false, 0},     {"1e+", false, 0},
        {"1e400", false, 0},   {"1,5", false, 0},     {"--1", false, 0},    {"1.2.3", false, 0},
    };
    for (const Case& c : cases) {
        std::optional<double> got = parse_decimal(c.text);
        EXPECT_EQ(got.has_value(), c.ok) << c.text;
        if (got && c.ok) {
            EXPECT_EQ(*got, c.v) << c.text;
        }
    }
}

TEST(JsonNumberText, FoundNumbersArePlain) {
    EXPECT_EQ(plain_decimal(1e20), "100000000000000000000.0");
    EXPECT_EQ(plain_decimal(1.5), "1.5");
    EXPECT_EQ(plain_decimal(-100), "-100.0");
    EXPECT_EQ(plain_decimal(0.001), "0.001");
}

}  // namespace
}  // namespace tovu::json
