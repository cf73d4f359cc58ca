/*
 * Tests the text and number formatting routines directly, with no interpreter or Value in between.
 * Formatting is compared with fixed texts and then, over several thousand numbers, with
 * std::to_chars as the reference. The text routines work on UTF-8 and count in characters, and
 * their cases lean towards counts near the 64-bit limit, where a plain sum or product would wrap.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "builtins/core/text_ops.h"
#include "runtime/text_util.h"

using namespace tovu::runtime;

// Rounding looks at the exact binary value, and only a true tie goes to the even digit. 0.125 is
// such a tie and gives 0.12, while the double for 2.675 lies a little below and gives 2.67.
TEST(FormatFixed, RoundsExactBinaryValueTiesToEven) {
    struct Case { double x; unsigned d; const char* want; };
    const Case cases[] = {
        {3.14159, 3, "3.142"}, {2.5, 0, "2"}, {3.5, 0, "4"}, {1, 2, "1.00"},
        {0.125, 2, "0.12"},   // exact tie -> even
        {0.375, 2, "0.38"},
        {2.675, 2, "2.67"},   // binary value lies below the tie
        {-1.5, 1, "-1.5"}, {-0.001, 2, "-0.00"}, {1e21, 1, "1000000000000000000000.0"},
        {NAN, 2, "NaN"}, {INFINITY, 2, "inf"}, {-INFINITY, 0, "-inf"},
    };
    for (const Case& c : cases) EXPECT_EQ(format_fixed(c.x, c.d), c.want) << c.x << " " << c.d;
    // Sixty decimals plus "0." make 62 characters. The next line does the same with 65535
    // decimals.
    EXPECT_EQ(format_fixed(0.1, 60).size(), 62u);
    EXPECT_EQ(format_fixed(1.0, 65535).size(), 65537u);
}

// The exact products (k / 8, k / 1024, whole numbers, ties) are written
// without the general conversion; every digit must be the one it gives.
TEST(FormatFixed, ExactProductsAsTheGeneralConversion) {
    std::vector<double> xs = {0.0, -0.0, 0.5, 1.5, 2.5, 0.05, 0.005, 9.995, 1e15, 0x1p52, 0x1p53 - 1, 0x1p53,
                              4503599627370495.5, 1e-300, 0x1p-1000, 123456789.125, 0.1, 1.0 / 3};
    // Eighths and 1024ths are exact in binary and hundredths mostly are not, so numbers from both
    // groups are compared.
    for (int k = -2000; k <= 2000; ++k) {
        xs.push_back(k / 8.0);
        xs.push_back(k / 1024.0);
        xs.push_back(k / 100.0);
        xs.push_back(k * 1000003.0);
    }
    std::uint64_t seed = 12345;
    for (int k = 0; k < 2000; ++k) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        // A 24-bit whole number divided by a power of two up to 2^15 is still exact in a double.
        xs.push_back(static_cast<double>(seed >> 40) / static_cast<double>(1u << (seed & 15)));
    }
    // The largest number here is 2^53, with 16 digits, and at most 17 decimals follow, so the
    // buffer has ample room.
    char buf[1024];
    for (double x : xs)
        for (unsigned d = 0; d <= 17; ++d) {
            auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, static_cast<int>(d));
            ASSERT_EQ(format_fixed(x, d), std::string(buf, r.ptr)) << x << " " << d;
        }
    std::string out = "é=";
    // The formatted number is appended, so the text already in out stays. 124.875 is an exact tie
    // and goes to the even 124.88.
    format_fixed_into(124.875, 2, out);
    format_fixed_into(0.1, 3, out);
    EXPECT_EQ(out, "é=124.880.100");
}

TEST(TextOps, Trim) {
    EXPECT_EQ(text_trim("\t\u3000 a b\u3000\n"), "a b");
    EXPECT_EQ(text_trim("\u00a0\u2000x\u200a\u0085"), "x");
    EXPECT_EQ(text_trim("\u200bx"), "\u200bx");  // zero-width space is not White_Space
    EXPECT_EQ(text_trim(" \t "), "");
    EXPECT_EQ(text_trim(""), "");
}

TEST(TextOps, ReplaceFindRepeat) {
    // Matches are taken from the left and do not overlap: the first two letters are replaced and
    // the last one stays.
    EXPECT_EQ(text_replace("aaa", "aa", "b"), "ba");
    EXPECT_EQ(text_replace("abc", "", "-"), "-a-b-c-");
    EXPECT_EQ(text_replace("hé", "", "|"), "|h|é|");
    EXPECT_EQ(text_replace("", "", "-"), "-");
    EXPECT_EQ(text_replace("abc", "x", "y"), "abc");
    EXPECT_EQ(text_find("héllo", "l"), 2);
    EXPECT_EQ(text_find("abc", "z"), -1);
    EXPECT_EQ(text_find("abc", ""), 0);
    EXPECT_EQ(*text_repeat("ab", 2), "abab");
    EXPECT_EQ(*text_repeat("ab", 0), "");
    EXPECT_EQ(*text_repeat("", UINT64_MAX), "");
    // Twice UINT64_MAX does not fit in 64 bits, so no text comes back. One byte repeated as often,
    // checked at the end, does not overflow but is refused too, so an overflow check alone is not
    // enough.
    EXPECT_FALSE(text_repeat("ab", UINT64_MAX));
    // One byte, a character of two bytes, a long result.
    EXPECT_EQ(*text_repeat(".", 5), ".....");
    EXPECT_EQ(*text_repeat("é", 3), "ééé");
    EXPECT_EQ(text_repeat("x", 1u << 20)->size(), 1u << 20);
    EXPECT_EQ(text_repeat("x", 1u << 20)->find_first_not_of('x'), std::string::npos);
    EXPECT_EQ(text_repeat("ab", 300000)->substr(599996), "abab");
    EXPECT_FALSE(text_repeat("x", UINT64_MAX));
}

TEST(TextOps, Substr) {
    EXPECT_EQ(text_substr("héllo", 1, 3), "éll");
    EXPECT_EQ(text_substr("abc", 5, std::nullopt), "");
    EXPECT_EQ(text_substr("abc", 1, std::nullopt), "bc");
    EXPECT_EQ(text_substr("abc", 1, 999999), "bc");
    EXPECT_EQ(text_substr("abc", 0, 2), "ab");
    // 2 + UINT64_MAX would wrap round to 1, so the end cannot be found by a plain addition. A
    // length that large means the rest of the text.
    EXPECT_EQ(text_substr("abc", 2, UINT64_MAX), "c");
    EXPECT_EQ(text_substr("abc", UINT64_MAX, UINT64_MAX), "");
    EXPECT_EQ(text_substr("abc", 3, 1), "");
}

// Upper case can be longer than its source, as "ß" becomes "SS", so the mapping cannot be done in
// place. Characters without case pass through.
TEST(TextOps, CaseMapping) {
    EXPECT_EQ(text_upper("straße"), "STRASSE");
    EXPECT_EQ(text_lower("ÀB"), "àb");
    EXPECT_EQ(text_upper("abc😀"), "ABC😀");
    EXPECT_EQ(text_upper(""), "");
}
