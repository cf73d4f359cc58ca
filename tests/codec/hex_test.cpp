/*
 * Pins how the codec turns bytes, hex text and numbers into each other, and the exact wording of
 * its errors. Most tests run a table: the success flag is asserted first, so a mismatch ends that
 * test before a missing value could be read. Functions named for an argument return a value or a
 * finished message, and the tests compare those messages letter for letter, so a change of wording
 * fails here too.
 */
#include "codec/hex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "codec/messages.h"

namespace {

using namespace tovu::codec;

// The span is built by hand because hex_encode_lower also takes a string_view; the explicit type
// settles which form is called.
std::string hex_of(const SecureBytes& b) { return hex_encode_lower(std::span<const std::uint8_t>(b)); }

TEST(Hex, EncodesLowerCaseHighNibbleFirst) {
    // Bytes below 0x10 keep their leading zero: 0x0a gives "0a" and 0x00 gives "00", so the text
    // has two digits per byte.
    const std::uint8_t bytes[] = {0x0a, 0xff, 0x00, 0x9b};
    EXPECT_EQ(hex_encode_lower(bytes), "0aff009b");
    EXPECT_EQ(hex_encode_lower(std::span<const std::uint8_t>()), "");
    EXPECT_EQ(hex_encode_lower(std::string_view("\xc3\xa9")), "c3a9");
}

TEST(Hex, DecodeTable) {
    struct Case {
        const char* in;
        bool ok;
        // Input case is lost in the bytes, so "DeadBEEF" comes back as "deadbeef".
        const char* lower;  // re-encoded when ok
    } cases[] = {
        {"", true, ""},
        {"0a", true, "0a"},
        {"0A", true, "0a"},
        {"DeadBEEF", true, "deadbeef"},
        {"00ff", true, "00ff"},
        {"abc", false, ""},       // odd length
        {"zz", false, ""},        // not a digit
        {"0g", false, ""},
        {"0x00", false, ""},      // no prefix
        {" 00", false, ""},       // no spaces
        {"00 ", false, ""},
        {"+1", false, ""},        // no sign
        {"-1", false, ""},
        {"\xc3\xa9", false, ""},  // non-ASCII
        {"0", false, ""},
    };
    for (const auto& c : cases) {
        auto r = hex_decode(c.in);
        ASSERT_EQ(r.has_value(), c.ok) << c.in;
        if (c.ok) {
            EXPECT_EQ(hex_of(*r), c.lower);
        }
    }
}

TEST(Hex, ArgumentDecodeNamesThePosition) {
    // Empty text is valid hex for zero bytes, not a missing argument.
    EXPECT_TRUE(decode_hex_argument("", 1).ok());
    // An odd length and a bad digit share one message; only the position passed in differs.
    EXPECT_EQ(decode_hex_argument("abc", 1).error(), "argument 1 is not valid hex");
    EXPECT_EQ(decode_hex_argument("zz", 3).error(), "argument 3 is not valid hex");
}

TEST(Hex, FixedWidth) {
    // Two digits make a byte, so 62, 64 and 66 digits stand for 31, 32 and 33 bytes. The capital B
    // also checks that upper case is read here.
    std::string h31(62, 'a'), h32(64, 'B'), h33(66, '0');
    auto ok = decode_hex_fixed<32>(h32, 1);
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(ok.value().data[0], 0xbb);
    EXPECT_EQ(ok.value().data[31], 0xbb);
    // The count in the message is of decoded bytes, not digits: 62 digits read as "got 31".
    EXPECT_EQ(decode_hex_fixed<32>(h31, 1).error(), "argument 1 must be 32 bytes (got 31)");
    EXPECT_EQ(decode_hex_fixed<32>(h33, 2).error(), "argument 2 must be 32 bytes (got 33)");
    EXPECT_EQ(decode_hex_fixed<16>("", 1).error(), "argument 1 must be 16 bytes (got 0)");
    // "x" is both bad hex and the wrong width. The hex message wins, so width is judged only once
    // the text has decoded.
    EXPECT_EQ(decode_hex_fixed<24>("x", 4).error(), "argument 4 is not valid hex");
    EXPECT_TRUE(decode_hex_fixed<96>(std::string(192, 'f'), 1).ok());
}

TEST(Hex, IntInRangeTable) {
    const double inf = std::numeric_limits<double>::infinity();
    // NaN compares false with everything, so a plain pair of "too low" and "too high" tests would
    // let it through; it needs a row of its own.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double v;
        // A second limit applies besides max: 2^53 is refused even when max is the largest 64-bit
        // value, because from there on a double can't tell neighbouring integers apart (2^53 + 1
        // rounds to 2^53). The largest value taken is 2^53 - 1.
        std::uint64_t max;
        bool ok;
        std::uint64_t want;
    } cases[] = {
        {255, 255, true, 255},
        {0, 255, true, 0},
        {-0.0, 255, true, 0},
        {256, 255, false, 0},
        {-1, 255, false, 0},
        {1.5, 255, false, 0},
        {nan, 255, false, 0},
        {inf, 255, false, 0},
        {-inf, 255, false, 0},
        {9007199254740991.0, 9007199254740991ull, true, 9007199254740991ull},
        {9007199254740992.0, 9007199254740991ull, false, 0},
        {9007199254740992.0, std::numeric_limits<std::uint64_t>::max(), false, 0},
        {1e300, std::numeric_limits<std::uint64_t>::max(), false, 0},
        {4294967295.0, 4294967295ull, true, 4294967295ull},
        {4294967296.0, 4294967295ull, false, 0},
    };
    for (const auto& c : cases) {
        auto r = check_int_in_range(c.v, c.max, 2);
        ASSERT_EQ(r.ok(), c.ok) << c.v << " max " << c.max;
        if (c.ok) {
            EXPECT_EQ(r.value(), c.want);
        } else {
            EXPECT_EQ(r.error(), "argument 2 must be an integer in 0..=" + std::to_string(c.max));
        }
    }
}

TEST(Hex, ParseU64Table) {
    struct Case {
        // Looser than hex_decode: one leading plus and an odd digit count are fine. Leading zeros
        // don't count towards the 16 digits that fit, so the limit is on the value.
        const char* in;
        bool ok;
        std::uint64_t want;
    } cases[] = {
        {"ff", true, 255},
        {"FF", true, 255},
        {"+ff", true, 255},
        {"0000000000000000000ff", true, 255},  // leading zeros
        {"ffffffffffffffff", true, ~0ull},
        {"10000000000000000", false, 0},       // 2^64
        {"0xff", false, 0},
        {"-1", false, 0},
        {"", false, 0},
        {"+", false, 0},
        {"++1", false, 0},
        {"f f", false, 0},
    };
    for (const auto& c : cases) {
        auto r = parse_hex_u64(c.in);
        ASSERT_EQ(r.has_value(), c.ok) << c.in;
        if (c.ok) {
            EXPECT_EQ(*r, c.want) << c.in;
        }
    }
}

TEST(Fnv1a, KnownValues) {
    // With no bytes to mix in, the hash is still the FNV-1a 64-bit offset basis.
    EXPECT_EQ(fnv1a64(std::string_view()), 0xCBF29CE484222325ull);
    // The low 24 bits of the empty text's hash are 2,237,221.
    EXPECT_EQ(fnv1a64(std::string_view()) & 0xFFFFFF, 2237221u);
    EXPECT_EQ(fnv1a64(std::string_view("a")), 0xAF63DC4C8601EC8Cull);
    EXPECT_EQ(fnv1a64(std::string_view("foobar")), 0x85944171F73967E8ull);
}

TEST(Messages, ExactTexts) {
    EXPECT_EQ(missing_argument(2), "missing argument 2");
    EXPECT_EQ(argument_must_be_string(1), "argument 1 must be a string");
    EXPECT_EQ(argument_must_be_number(1), "argument 1 must be a number");
    EXPECT_EQ(argument_must_be_list(1), "argument 1 must be a list");
    EXPECT_EQ(list_item_must_be_hex_string(1), "list item 1 must be a hex string");
    // The index is printed as given, with nothing added, so the first list item reads as 0.
    EXPECT_EQ(list_item_not_valid_hex(0), "list item 0 is not valid hex");
    EXPECT_EQ(argument_not_u256_decimal(1), "argument 1 is not an unsigned 256-bit decimal");
    EXPECT_EQ(argument_must_be_decimal_string(2), "argument 2 must be a decimal string");
    EXPECT_EQ(named_error_text("u8_hex", argument_must_be_int_in_range(1, 255)),
              "u8_hex: argument 1 must be an integer in 0..=255");
    // The escapes are the UTF-8 bytes of the "greater or equal" sign. The space after \xa5
    // matters: a hex digit there would be read as part of the escape.
    EXPECT_EQ(std::string(kU64NotExact), "u64 value \xe2\x89\xa5 2^53 is not exactly representable");
    EXPECT_EQ(std::string(kOverflow), "overflow (result \xe2\x89\xa5 2^256)");
}

}  // namespace

namespace {

TEST(RangeMessage, EndSaturatesInsteadOfWrapping) {
    using tovu::codec::fmt_saturating_sum;
    // The arguments are start, count and length: 3 + 2 gives the end 5, which is past 4.
    EXPECT_EQ(fmt_saturating_sum(3, 2, 4), "range 3..5 out of bounds (length 4)");
    // Here start + count would wrap to 0 and print an end below the start; the end stays at the
    // largest 64-bit value instead.
    EXPECT_EQ(fmt_saturating_sum(18446744073709551615ull, 1, 0),
              "range 18446744073709551615..18446744073709551615 out of bounds (length 0)");
    EXPECT_EQ(tovu::codec::err_invalid_base64url(), "invalid base64url");
}

}  // namespace
