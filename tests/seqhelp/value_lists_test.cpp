/*
 * Checks functions that append numbers and texts to a list of command values. The value type is
 * supplied by the test, so the functions reach it through its num and str factories, and
 * successive calls build up one list.
 */
#include "seqhelp/value_lists.h"

#include <gtest/gtest.h>

namespace tovu::seqhelp {
namespace {

// Equality compares tag, number and text, so a number never equals a text even when the unused
// fields match.
struct CommandValue {
    int tag = 0;
    double number = 0;
    std::string text;
    static CommandValue num(double d) { return {0, d, {}}; }
    static CommandValue str(std::string s) { return {1, 0, std::move(s)}; }
    bool operator==(const CommandValue&) const = default;
};

struct NamedThing {
    std::string name;
};

TEST(ValueLists, NumbersAndTexts) {
    std::vector<CommandValue> out;
    // The largest 64-bit index has no exact double and rounds up to 2 to the power 64.
    indices_as_values(std::vector<std::uint64_t>{0, 18446744073709551615ull}, out);
    u32s_as_values(std::vector<std::uint32_t>{4294967295u}, out);
    f64s_as_values({-0.0, 2.5}, out);
    EXPECT_EQ(out, (std::vector<CommandValue>{CommandValue::num(0), CommandValue::num(18446744073709551616.0),
                                              CommandValue::num(4294967295.0), CommandValue::num(-0.0),
                                              CommandValue::num(2.5)}));
    // Equality treats -0.0 and 0.0 as the same, so the sign needs its own check.
    EXPECT_TRUE(std::signbit(out[3].number));

    std::vector<CommandValue> texts;
    text_pairs_as_values({{"a", "b"}, {"c", "d"}}, texts);
    EXPECT_EQ(texts, (std::vector<CommandValue>{CommandValue::str("a"), CommandValue::str("b"),
                                                CommandValue::str("c"), CommandValue::str("d")}));

    const std::vector<NamedThing> things{{"kick"}, {"snare"}};
    std::vector<CommandValue> names;
    // A count of 5 is cut to the two names there are.
    first_names_as_values(std::span<const NamedThing>(things), 5, names);
    EXPECT_EQ(names.size(), 2u);
    names.clear();
    first_names_as_values(std::span<const NamedThing>(things), 1, names);
    EXPECT_EQ(names, (std::vector<CommandValue>{CommandValue::str("kick")}));
}

}  // namespace
}  // namespace tovu::seqhelp
