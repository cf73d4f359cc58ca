// Number lists into workstation values, and command arguments read as
// numbers over a stretch of indices.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "builtins/daw/daw_value_lists.h"

namespace daw_cmd_test {
namespace {

using tovu::runtime::DawArgs;
using tovu::runtime::DawValue;
using tovu::runtime::floats_into_values;
using tovu::runtime::values_as_numbers;

TEST(DawValueLists, FloatsIntoValuesKeepsValuesAndOrder) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::vector<double>> cases = {
        {}, {0.25}, {3, -0.5, 1e300, -0.0, inf, -inf},
    };
    for (const std::vector<double>& values : cases) {
        const std::vector<DawValue> got = floats_into_values(values);
        ASSERT_EQ(got.size(), values.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            EXPECT_EQ(got[i].kind, DawValue::Number);
            EXPECT_EQ(got[i].number, values[i]);
            EXPECT_EQ(std::signbit(got[i].number), std::signbit(values[i])) << i;
        }
        EXPECT_EQ(tovu::runtime::daw_number_list(values), DawValue::items(got));
    }
    // Not-a-number stays what it is: the answer is passed on, not judged.
    const std::vector<DawValue> nan = floats_into_values(std::vector<double>{std::nan("")});
    ASSERT_EQ(nan.size(), 1u);
    EXPECT_TRUE(std::isnan(nan[0].number));
}

TEST(DawValueLists, ValuesAsNumbersReadsEachIndexOfTheRange) {
    const DawArgs args = {
        DawValue::num(1.5),
        DawValue::str("2.5"),
        DawValue::str("abc"),
        DawValue::items({DawValue::num(7)}),
        DawValue::num(std::numeric_limits<double>::infinity()),
        DawValue::num(std::nan("")),
        DawValue::str(" 3"),   // the whole text must be the number
        DawValue::str("1e999"),  // reads as infinite
        DawValue::none(),
        DawValue::str("-4e-1"),
        DawValue::str("nan"),
    };
    const struct {
        std::size_t from, to;
        std::vector<double> want;
    } cases[] = {
        {0, 11, {1.5, 2.5, 0, 0, 0, 0, 0, 0, 0, -0.4, 0}},
        {9, 13, {-0.4, 0, 0, 0}},  // past the end of the arguments: 0
        {1, 2, {2.5}},
        {20, 22, {0, 0}},
        {3, 3, {}},
        {5, 2, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(values_as_numbers(args, c.from, c.to), c.want) << c.from << ".." << c.to;
    EXPECT_EQ(values_as_numbers({}, 0, 2), (std::vector<double>{0, 0}));
}

}  // namespace
}  // namespace daw_cmd_test
