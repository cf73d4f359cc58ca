/*
 * Checks unsigned 256-bit numbers: reading and printing decimal text, taking them from text or
 * number arguments, the four operations and comparison. Operands are written as decimal text and
 * pass through u(), and results are printed again before they are compared. The operation table
 * therefore leans on the parser and printer, so look at the round trip test first when many cases
 * fail at once.
 */
#include "codec/u256.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace tovu::codec;

// This is 2^256 - 1, the largest value that fits. The next constant is one more and has the same
// number of digits, so a parser can't refuse it by length alone.
const char* kMax = "115792089237316195423570985008687907853269984665640564039457584007913129639935";
const char* kMaxPlus1 = "115792089237316195423570985008687907853269984665640564039457584007913129639936";
const char* k2pow128 = "340282366920938463463374607431768211456";
const char* k2pow128m1 = "340282366920938463463374607431768211455";
const char* k2pow128p1 = "340282366920938463463374607431768211457";

// ASSERT macros need a function returning void, so this one reports bad text with EXPECT and
// carries on with a default U256.
U256 u(const char* s) {
    auto v = parse_u256_decimal(s);
    EXPECT_TRUE(v.has_value()) << s;
    return v.value_or(U256{});
}

TEST(U256, DecimalRoundTrip) {
    // The values sit on both sides of 2^64 and of 10^19, and some have long runs of inner zeros,
    // which a printer working in groups of digits would lose if it didn't pad each group.
    for (const char* s : {"0", "1", "9", "10", "18446744073709551615", "18446744073709551616",
                          "10000000000000000000", "9999999999999999999", "100000000000000000000000000000000000000",
                          "10000000000000000000000000000000000000001", kMax, k2pow128}) {
        EXPECT_EQ(u256_to_decimal(u(s)), s);
    }
    EXPECT_EQ(u256_to_decimal(u("007")), "7");
    EXPECT_EQ(u256_to_decimal(u("0000")), "0");
    // Limbs hold 64 bits each, lowest first: bit 128 is bit 0 of limb[2], since 128 / 64 = 2.
    EXPECT_EQ(u(k2pow128).limb[2], 1u);
    EXPECT_EQ(u(kMax).limb[3], ~0ull);
}

TEST(U256, ParseRefuses) {
    // "\xd9\xa1" is the UTF-8 form of an Arabic-Indic digit one: a digit in Unicode, yet refused,
    // as only ASCII digits count.
    for (const char* s : {"", "+1", "-1", " 1", "1 ", "1.0", "1e3", "0x10", "\xd9\xa1", kMaxPlus1,
                          "999999999999999999999999999999999999999999999999999999999999999999999999999999"}) {
        EXPECT_FALSE(parse_u256_decimal(s).has_value()) << s;
    }
}

TEST(U256, TextArgument) {
    EXPECT_EQ(u256_from_text_argument(kMax, 1).value(), u(kMax));
    EXPECT_EQ(u256_from_text_argument(kMaxPlus1, 1).error(), "argument 1 is not an unsigned 256-bit decimal");
    // Ninety-nine zeros and a 5 make 100 characters, which still read as 5. One more zero is
    // refused although the value is the same, so the text argument is limited in length as well as
    // in value.
    std::string hundred(99, '0');
    hundred += "5";
    EXPECT_EQ(u256_from_text_argument(hundred, 1).value(), U256::from_u64(5));
    EXPECT_EQ(u256_from_text_argument("0" + hundred, 2).error(), "argument 2 is not an unsigned 256-bit decimal");
    for (const char* s : {"", "+1", "-1", " 1", "1.0"})
        EXPECT_EQ(u256_from_text_argument(s, 1).error(), "argument 1 is not an unsigned 256-bit decimal") << s;
}

TEST(U256, NumberArgument) {
    EXPECT_EQ(u256_from_number_argument(2, 2).value(), U256::from_u64(2));
    // Number arguments stop at 2^53 - 1, far below what a U256 holds; larger values have to arrive
    // as text.
    EXPECT_EQ(u256_from_number_argument(9007199254740991.0, 1).value(), U256::from_u64(9007199254740991ull));
    for (double v : {-1.0, 0.5, 9007199254740992.0, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(u256_from_number_argument(v, 1).error(), "argument 1 must be an integer in 0..=9007199254740991");
}

struct OpCase {
    char op;
    const char* a;
    const char* b;
    // One field can serve both outcomes because a result is all digits and a failure text never
    // is.
    const char* want;  // decimal result or the failure text
};

class U256Ops : public ::testing::TestWithParam<OpCase> {};

TEST_P(U256Ops, Computes) {
    const auto& c = GetParam();
    U256 a = u(c.a), b = u(c.b);
    // Whatever is not '+', '-' or '*' runs as division, so a mistyped sign in the table would
    // divide.
    Result<U256> r = c.op == '+' ? big_add(a, b) : c.op == '-' ? big_sub(a, b) : c.op == '*' ? big_mul(a, b) : big_div(a, b);
    EXPECT_EQ(r.ok() ? u256_to_decimal(r.value()) : r.error(), c.want);
}

// The rows sit on the edges. (2^128 - 1) * (2^128 + 1) is 2^256 - 1 and just fits, while 2^128 *
// 2^128 is one more and overflows. For division, the largest value over 2^255 gives 1, and 2^255 -
// 1 over the largest value gives 0.
INSTANTIATE_TEST_SUITE_P(
    Table, U256Ops,
    ::testing::Values(
        OpCase{'+', "1", "2", "3"}, OpCase{'+', "007", "0", "7"},
        OpCase{'+', "18446744073709551615", "1", "18446744073709551616"},
        OpCase{'+', kMax, "0", kMax}, OpCase{'+', kMax, "1", "overflow (result \xe2\x89\xa5 2^256)"},
        OpCase{'+', kMax, kMax, "overflow (result \xe2\x89\xa5 2^256)"},
        OpCase{'+', k2pow128m1, k2pow128p1, "680564733841876926926749214863536422912"},
        OpCase{'-', "5", "7", "underflow (b > a)"}, OpCase{'-', "7", "7", "0"},
        OpCase{'-', "18446744073709551616", "1", "18446744073709551615"}, OpCase{'-', kMax, kMax, "0"},
        OpCase{'-', "0", kMax, "underflow (b > a)"}, OpCase{'-', kMax, "1", "115792089237316195423570985008687907853269984665640564039457584007913129639934"},
        OpCase{'*', k2pow128, k2pow128, "overflow (result \xe2\x89\xa5 2^256)"},
        OpCase{'*', k2pow128m1, k2pow128p1, kMax}, OpCase{'*', kMax, "1", kMax}, OpCase{'*', kMax, "0", "0"},
        OpCase{'*', kMax, "2", "overflow (result \xe2\x89\xa5 2^256)"},
        OpCase{'*', "18446744073709551616", "18446744073709551616", k2pow128},
        OpCase{'*', "99999999999999999999", "99999999999999999999", "9999999999999999999800000000000000000001"},
        OpCase{'/', "7", "2", "3"}, OpCase{'/', "0", "5", "0"}, OpCase{'/', "7", "0", "division by zero"},
        OpCase{'/', kMax, "1", kMax}, OpCase{'/', kMax, kMax, "1"}, OpCase{'/', kMax, k2pow128, k2pow128m1},
        OpCase{'/', kMax, "57896044618658097711785492504343953926634992332820282019728792003956564819968", "1"},
        OpCase{'/', "57896044618658097711785492504343953926634992332820282019728792003956564819967", kMax, "0"},
        OpCase{'/', kMax, "10", "11579208923731619542357098500868790785326998466564056403945758400791312963993"}),
    [](const ::testing::TestParamInfo<OpCase>& info) {
        const char op = info.param.op;
        // Test names may not hold signs such as '+', so each becomes a word; the index keeps names
        // apart, as in "add_0".
        const char* name = op == '+' ? "add" : op == '-' ? "sub" : op == '*' ? "mul" : "div";
        return std::string(name) + "_" + std::to_string(info.index);
    });

TEST(U256, Compare) {
    EXPECT_EQ(u256_cmp(u("10"), U256::from_u64(9)), 1);
    EXPECT_EQ(u256_cmp(u("9"), u("9")), 0);
    // Compared as text, "9" would come after "10"; the order has to be numeric.
    EXPECT_EQ(u256_cmp(u("9"), u("10")), -1);
    // Limbs must be compared from the top: limb[1] alone would make 2^64 look larger than 2^128.
    EXPECT_EQ(u256_cmp(u(k2pow128), u("18446744073709551616")), 1);
    EXPECT_EQ(u256_cmp(u("1"), u(kMax)), -1);
}

}  // namespace
