/*
 * Checks the decoders that turn built-in call arguments into strings, bytes, integers and 256-bit
 * numbers, and the exact fault text each gives. A decoder takes the argument list and a zero-based
 * index and returns a codec::Result, which fault() reduces to one comparable string. The last test
 * covers the helpers that wrap results and faults as runtime values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "codec/u256.h"
#include "builtins/core/codec_args.h"
#include "runtime/test_support.h"

namespace tovu::runtime {
namespace {

using testing::L;
using testing::N;
using testing::S;

template <class T>
std::string fault(const codec::Result<T>& r) {
    // Success becomes "ok" whatever the value, so a decoder that wrongly succeeds shows up as a
    // text mismatch instead of an access to a missing error.
    return r ? std::string("ok") : r.error();
}

TEST(ArgDecoders, TextAndHex) {
    std::vector<Value> args{S("0A"), N(1), S("abc"), S("zz"), S("")};
    ASSERT_TRUE(arg_expect_str(args, 0));
    EXPECT_EQ(arg_expect_str(args, 0).value(), "0A");
    // Indexes count from 0 but messages count from 1: index 1 is reported as argument 2.
    EXPECT_EQ(fault(arg_expect_str(args, 1)), "argument 2 must be a string");
    EXPECT_EQ(fault(arg_expect_str(args, 5)), "missing argument 6");
    auto a = arg_hex_bytes(args, 0);
    ASSERT_TRUE(a);
    ASSERT_EQ(a.value().size(), 1u);
    EXPECT_EQ(a.value()[0], 0x0a);
    EXPECT_EQ(fault(arg_hex_bytes(args, 1)), "argument 2 must be a string");
    // "abc" fails for its odd number of digits, and "zz" below for its letters.
    EXPECT_EQ(fault(arg_hex_bytes(args, 2)), "argument 3 is not valid hex");
    EXPECT_EQ(fault(arg_hex_bytes(args, 3)), "argument 4 is not valid hex");
    // An empty string is valid hex and decodes to zero bytes.
    ASSERT_TRUE(arg_hex_bytes(args, 4));
    EXPECT_TRUE(arg_hex_bytes(args, 4).value().empty());
    EXPECT_EQ(fault(arg_hex_bytes(std::vector<Value>{S("00")}, 1)), "missing argument 2");
}

TEST(ArgDecoders, IntegerRange) {
    const double inf = std::numeric_limits<double>::infinity();
    // The limits here are those of a double. 2^53 - 1 is accepted, but 2^53 is refused even with a
    // maximum of UINT64_MAX, because from there on neighbouring integers can no longer be told
    // apart. Fractions, NaN and infinity get the same range message, while negative zero counts as
    // 0.
    struct Case {
        Value v;
        std::uint64_t max;
        std::string want;  // "ok <n>" or the fault
    } cases[] = {
        {N(255), 255, "ok 255"},
        {N(256), 255, "argument 1 must be an integer in 0..=255"},
        {N(-1), 255, "argument 1 must be an integer in 0..=255"},
        {N(1.5), 255, "argument 1 must be an integer in 0..=255"},
        {N(std::nan("")), 255, "argument 1 must be an integer in 0..=255"},
        {N(inf), 255, "argument 1 must be an integer in 0..=255"},
        {N(-0.0), 255, "ok 0"},
        {S("5"), 255, "argument 1 must be a number"},
        {N(9007199254740992.0), UINT64_MAX, "argument 1 must be an integer in 0..=18446744073709551615"},
        {N(9007199254740991.0), 9007199254740991ull, "ok 9007199254740991"},
    };
    // The decoded number is part of the compared text, so a wrong value fails as clearly as a
    // wrong fault.
    for (const Case& c : cases) {
        std::vector<Value> args{c.v};
        auto r = arg_int_in_range(args, 0, c.max);
        std::string got = r ? "ok " + std::to_string(r.value()) : r.error();
        EXPECT_EQ(got, c.want) << value_to_string(c.v);
    }
    EXPECT_EQ(fault(arg_int_in_range({}, 0, 1)), "missing argument 1");
}

TEST(ArgDecoders, FixedWidthHex) {
    // Two hex digits make a byte: 62 digits give 31 bytes, one short of 32, and 32 digits give 16.
    std::vector<Value> args{S(std::string(62, 'a')), S(std::string(32, 'F')), N(3)};
    EXPECT_EQ(fault(arg_hex32(args, 0)), "argument 1 must be 32 bytes (got 31)");
    auto k = arg_hex16(args, 1);
    ASSERT_TRUE(k);
    // Index 15 is the last byte, so the whole width was filled.
    EXPECT_EQ(k.value().data[15], 0xff);
    EXPECT_EQ(fault(arg_hex24(args, 1)), "argument 2 must be 24 bytes (got 16)");
    EXPECT_EQ(fault(arg_hex96(args, 2)), "argument 3 must be a string");
    EXPECT_EQ(fault(arg_hex96(args, 3)), "missing argument 4");
}

TEST(ArgDecoders, HexList) {
    // Items inside a list are numbered from 0 in the messages, unlike arguments: the second item
    // is "list item 1".
    EXPECT_EQ(fault(arg_hex_list({L({S("00"), N(5)})}, 0)), "list item 1 must be a hex string");
    EXPECT_EQ(fault(arg_hex_list({L({S("0g")})}, 0)), "list item 0 is not valid hex");
    EXPECT_EQ(fault(arg_hex_list({S("00")}, 0)), "argument 1 must be a list");
    EXPECT_EQ(fault(arg_hex_list({}, 0)), "missing argument 1");
    auto empty = arg_hex_list({L({})}, 0);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty.value().empty());
    auto two = arg_hex_list({L({S("aa"), S("BBcc")})}, 0);
    ASSERT_TRUE(two);
    ASSERT_EQ(two.value().size(), 2u);
    // "BBcc" gives two bytes; upper and lower case digits may be mixed.
    EXPECT_EQ(two.value()[1].size(), 2u);
}

TEST(ArgDecoders, U256) {
    // Text may have leading zeros but at most 100 characters, so 100 zeros pass and 101 fail. The
    // long decimal is 2^256, one more than the largest value that fits. Numbers go through the
    // integer range check with 2^53 - 1 as the maximum, and other kinds are asked for a decimal
    // string.
    struct Case {
        Value v;
        std::string want;
    } cases[] = {
        {S("007"), "7"},
        {N(2), "2"},
        {S(std::string(100, '0')), "0"},
        {S(std::string(101, '0')), "argument 1 is not an unsigned 256-bit decimal"},
        {S(""), "argument 1 is not an unsigned 256-bit decimal"},
        {S("+1"), "argument 1 is not an unsigned 256-bit decimal"},
        {S("-1"), "argument 1 is not an unsigned 256-bit decimal"},
        {S(" 1"), "argument 1 is not an unsigned 256-bit decimal"},
        {S("1.0"), "argument 1 is not an unsigned 256-bit decimal"},
        {S("115792089237316195423570985008687907853269984665640564039457584007913129639936"),
         "argument 1 is not an unsigned 256-bit decimal"},
        {N(-1), "argument 1 must be an integer in 0..=9007199254740991"},
        {N(0.5), "argument 1 must be an integer in 0..=9007199254740991"},
        {Value::boolean(true), "argument 1 must be a decimal string"},
        {L({}), "argument 1 must be a decimal string"},
    };
    for (const Case& c : cases) {
        auto r = arg_u256({c.v}, 0);
        // The value is turned back into decimal, which also shows that leading zeros are dropped:
        // "007" gives "7".
        EXPECT_EQ(r ? codec::u256_to_decimal(r.value()) : r.error(), c.want) << value_to_string(c.v);
    }
    EXPECT_EQ(fault(arg_u256({S("1")}, 1)), "missing argument 2");
}

TEST(ArgDecoders, Wrappers) {
    EXPECT_EQ(value_to_string(box_value(N(3))), value_to_string(Value::ok(N(3))));
    // The text becomes the inside of an Err value, whereas box_value above wraps its argument as
    // Ok.
    Value e = box_str_value("invalid base32");
    ASSERT_EQ(e.kind(), Value::Err);
    EXPECT_EQ(e.err_inner().as_str(), "invalid base32");
    Value l = make_list_value({N(1), S("a")});
    ASSERT_TRUE(l.is_list());
    EXPECT_EQ(l.as_list().size(), 2u);
    // The built-in's name and a colon are put in front, since the decoders' faults don't say which
    // call failed.
    Flow f = runtime_error_named("u8_hex", "argument 1 must be an integer in 0..=255");
    EXPECT_EQ(f.kind, Flow::Runtime);
    EXPECT_EQ(f.message, "u8_hex: argument 1 must be an integer in 0..=255");
}

}  // namespace
}  // namespace tovu::runtime
