// GCC 12 reports a false maybe-uninitialized inside std::variant for the
// brace-built Value tables below.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "builtins/core/std_output.h"
#include "runtime/args.h"
#include "runtime/test_support.h"

using namespace tovu::runtime;
using namespace tovu::runtime::testing;

namespace {

// One row of a table test: the built-in to call, its arguments, and the text that the call must
// give.
struct TextCallCase {
    const char* name;
    std::vector<Value> args;
    const char* want;  // display form of the result, or "error: ..."
};

// Sends standard output into out for the length of a test, so that printed text can be compared.
// The capture holds a pointer to a member, so TearDown clears it before the fixture is destroyed.
class TextBuiltins : public ::testing::Test {
protected:
    std::unique_ptr<Interpreter> in = interp_new();
    std::string out;
    void SetUp() override { set_stdout_capture(&out); }
    void TearDown() override { set_stdout_capture(nullptr); }
};

}  // namespace

// Positions and lengths count characters, not bytes: "héllo" has length 5 and its first "l" is at
// 2, although "é" takes two bytes. Missing or unsuitable arguments often fall back instead of
// failing, so len of 42 is 0 and substr with the length "x" runs to the end. Counts are cut to
// whole numbers, so 2.9 repeats twice.
TEST_F(TextBuiltins, Results) {
    const TextCallCase cases[] = {
        {"len", {S("héllo")}, "5"},
        {"len", {L({N(1), N(2), N(3)})}, "3"},
        {"len", {N(42)}, "0"},
        {"len", {}, "0"},
        {"split", {S("a,b,,c,"), S(",")}, "[a, b, , c, ]"},
        {"split", {S("x")}, "[x]"},
        {"split", {S("a\nb"), S("")}, "[a, b]"},
        {"split", {}, "[]"},
        {"str_find", {S("héllo"), S("l")}, "2"},
        {"str_find", {S("abc"), S("z")}, "-1"},
        {"str_find", {S("abc"), S("")}, "0"},
        {"substr", {S("héllo"), N(1), N(3)}, "éll"},
        {"substr", {S("abc"), N(5)}, ""},
        {"substr", {S("abc"), N(1)}, "bc"},
        {"substr", {S("abc"), N(1), S("x")}, "bc"},
        {"substr", {S("abc"), N(-2), N(2)}, "ab"},
        {"substr", {S("abc"), S("1"), S("1")}, "b"},
        {"str_repeat", {S("ab"), N(2.9)}, "abab"},
        {"str_repeat", {S("ab")}, "ab"},
        {"str_repeat", {S("ab"), N(-1)}, ""},
        {"str_repeat", {S("ab"), N(1e300)}, "error: str_repeat: result too large"},
        {"str_replace", {S("aaa"), S("aa"), S("b")}, "ba"},
        {"str_replace", {S("abc"), S(""), S("-")}, "-a-b-c-"},
        {"trim", {S("\t\u3000x y\u3000\t")}, "x y"},
        {"trim", {N(5)}, "5"},
        {"starts_with", {S("abc")}, "true"},
        {"starts_with", {S("abc"), S("ab")}, "true"},
        {"ends_with", {S("a"), S("abc")}, "false"},
        {"ends_with", {S("abc"), S("bc")}, "true"},
        {"str_strip_prefix", {S("prefix_rest"), S("prefix_")}, "rest"},
        {"str_strip_prefix", {S("abc"), S("x")}, "abc"},
        {"str_upper", {S("straße")}, "STRASSE"},
        {"str_lower", {S("ÀBC")}, "àbc"},
        {"join", {L({N(1), N(2), N(3)}), S("-")}, "1-2-3"},
        {"join", {L({N(1), N(2), N(3)})}, "123"},
        {"join", {S("abc"), S("-")}, ""},
        {"join", {L({S("a"), L({N(1)})}), N(0)}, "a0[1]"},
        {"join", {L({S("a"), S(""), S("b")}), S("::")}, "a::::b"},
        {"join", {L({S("é"), S("日本")}), S("ï")}, "éï日本"},
        {"join", {L({S("x"), S("y")})}, "xy"},
        {"join", {L({}), S(",")}, ""},
        {"format", {S("{} + {} = {:.1}"), N(1), N(2), N(3)}, "1 + 2 = 3.0"},
        {"format::join", {L({S("a"), N(1), S("b")})}, "a1b"},
        {"format::join", {L({S("a"), S(""), S("bc")})}, "abc"},
        {"format::join", {S("{}!"), N(1)}, "1!"},
        {"format::join", {}, ""},
        {"str", {}, "()"},
        {"str", {N(2.5)}, "2.5"},
        {"str", {L({S("a"), B(false)})}, "[a, false]"},
        {"ok", {}, "Ok(())"},
        {"ok", {N(1)}, "Ok(1)"},
        {"bad", {S("boom")}, "Err(boom)"},
        {"bad", {}, "Err(())"},
    };
    for (const TextCallCase& c : cases) {
        // The table is const, so each row's arguments are copied before the copy is moved into the
        // call.
        std::vector<Value> args = c.args;
        EXPECT_EQ(call(*in, c.name, std::move(args)), c.want) << c.name;
    }
    // These built-ins hand their text back as a result, so nothing may have reached standard
    // output.
    EXPECT_EQ(out, "");
}

// An ASCII text is cut by byte: every start and length, missing, past the
// end, huge or not a number, gives what the walk over the characters gives
// for the same text with one character that is not ASCII in front.
TEST_F(TextBuiltins, SubstrOfAnAsciiTextCutsWhereTheCharacterWalkDoes) {
    const std::string ascii = "abcdefghij";
    const std::vector<Value> starts = {N(0), N(1), N(4.7), N(9), N(10), N(11), N(-3), N(1e300), S("2")};
    const std::vector<Value> lengths = {N(0), N(1), N(3), N(9), N(10), N(11), N(1e300), N(-1), S("x"), S("4")};
    for (const Value& start : starts) {
        // Each start is tried once without a length and once with each of the ten lengths, which
        // makes 11 shapes for a start.
        std::vector<std::vector<Value>> shapes = {{start}};
        for (const Value& length : lengths) shapes.push_back({start, length});
        for (const std::vector<Value>& rest : shapes) {
            std::vector<Value> cut = {S(ascii)};
            cut.insert(cut.end(), rest.begin(), rest.end());
            // The same characters after an "é": start and length one later.
            std::vector<Value> walked = {S("é" + ascii)};
            // The start may be a text, so it is converted before one is added: "2" becomes 3, and
            // 4.7 becomes 5.7, which is cut to 5 and lands on the same "e" behind the "é". The
            // length needs no shift, and 1e300 stays past the end either way.
            walked.push_back(Value::number(value_as_number(rest[0]).value() + 1));
            for (std::size_t k = 1; k < rest.size(); ++k) walked.push_back(rest[k]);
            const std::string got = call(*in, "substr", std::move(cut));
            const std::string want = call(*in, "substr", std::move(walked));
            // A negative start counts as 0 in both texts. Shifted from -3 to -2 it would still
            // begin at the "é", so the two results cannot be compared, and a separate check below
            // covers this case.
            const bool negative = value_as_number(rest[0]).value() < 0;
            if (!negative) {
                EXPECT_EQ(got, want) << rest.size() << " arguments";
            }
        }
    }
    // The length counts from the corrected start 0, not from -3, so two characters come back.
    EXPECT_EQ(call(*in, "substr", {S("abc"), N(-3), N(2)}), "ab");
    EXPECT_EQ(call(*in, "substr", {S("abc"), N(2), N(1e300)}), "c");
}

// The tables compare display texts, and there the number 1 and the text "1" look the same. Here
// call_builtin gives the Value itself, so its kind can be checked. The last call succeeds as a
// call although its value is an Err.
TEST_F(TextBuiltins, ResultKinds) {
    std::vector<Value> a = {S("abc"), S("b")};
    auto r = call_builtin(*in, "str_find", a);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value().kind(), Value::Number);
    std::vector<Value> b = {S("abc")};
    auto s = call_builtin(*in, "starts_with", b);
    EXPECT_EQ(s.value().kind(), Value::Bool);
    std::vector<Value> c = {N(5)};
    auto t = call_builtin(*in, "str", c);
    EXPECT_EQ(t.value().kind(), Value::Str);
    std::vector<Value> d = {S("x")};
    auto e = call_builtin(*in, "bad", d);
    EXPECT_EQ(e.value().kind(), Value::Err);
}

// The arguments are written one after the other with no separator, then one line end. A call
// without arguments still writes the line end.
TEST_F(TextBuiltins, Print) {
    EXPECT_EQ(call(*in, "print", {N(1), S("a"), B(true)}), "()");
    EXPECT_EQ(call(*in, "print", {}), "()");
    EXPECT_EQ(out, "1atrue\n\n");
}

// The colour is cut to a whole number, held within 0 to 7 and added to 90. So 3 gives 93, -5 gives
// 90, 12 gives 97 and "2.9" gives 92. NaN counts as 0, and a missing colour as 7. The arguments
// after the colour are joined as in print.
TEST_F(TextBuiltins, PrintColor) {
    EXPECT_EQ(call(*in, "print_color", {N(3), S("x")}), "()");
    EXPECT_EQ(call(*in, "print_color", {N(-5), S("x")}), "()");
    EXPECT_EQ(call(*in, "print_color", {N(12), S("x"), N(2)}), "()");
    EXPECT_EQ(call(*in, "print_color", {}), "()");
    EXPECT_EQ(call(*in, "print_color", {N(NAN), S("n")}), "()");
    EXPECT_EQ(call(*in, "print_color", {S("2.9"), S("s")}), "()");
    EXPECT_EQ(out,
              "\x1b[1;93mx\x1b[0m\n"
              "\x1b[1;90mx\x1b[0m\n"
              "\x1b[1;97mx2\x1b[0m\n"
              "\x1b[1;97m\x1b[0m\n"
              "\x1b[1;90mn\x1b[0m\n"
              "\x1b[1;92ms\x1b[0m\n");
}

// An argument that is present but cannot be a number is an error, unlike a missing one. Text is
// not trimmed first, so " 2" fails, and booleans, units and lists are refused with their debug
// form in the message.
TEST_F(TextBuiltins, ArgumentConversionErrors) {
    const TextCallCase cases[] = {
        {"print_color", {S("red"), S("x")}, "error: cannot convert 'red' to number"},
        {"print_color", {B(true)}, "error: expected number, got Bool(true)"},
        {"str_repeat", {S("ab"), S(" 2")}, "error: cannot convert ' 2' to number"},
        {"str_repeat", {S("ab"), Value::unit()}, "error: expected number, got Unit"},
        {"substr", {S("abc"), B(false)}, "error: expected number, got Bool(false)"},
        {"substr", {S("abc"), S("")}, "error: cannot convert '' to number"},
        {"substr", {S("abc"), L({})}, "error: expected number, got List([])"},
    };
    for (const TextCallCase& c : cases) {
        std::vector<Value> args = c.args;
        EXPECT_EQ(call(*in, c.name, std::move(args)), c.want) << c.name;
    }
    EXPECT_EQ(out, "");  // a failed colour conversion prints nothing
}

TEST(ValueAsNumber, Conversions) {
    struct Conv { Value v; const char* want; };
    // The whole text must be a number: a blank on either side, a hex prefix, an underscore or an
    // exponent without digits makes it fail. Infinity and NaN are accepted as words, in the
    // spellings shown.
    const Conv cases[] = {
        {S("3.5"), "3.5"}, {S("1e3"), "1000"}, {S("+.5"), "0.5"}, {S("INF"), "inf"}, {S("Infinity"), "inf"},
        {S("nan"), "NaN"}, {S("-0"), "0"}, {N(7), "7"},
        {S(" 1"), "error: cannot convert ' 1' to number"}, {S("1 "), "error: cannot convert '1 ' to number"},
        {S(""), "error: cannot convert '' to number"}, {S("0x10"), "error: cannot convert '0x10' to number"},
        {S("1_000"), "error: cannot convert '1_000' to number"}, {S("1e"), "error: cannot convert '1e' to number"},
        {S("."), "error: cannot convert '.' to number"},
        {B(true), "error: expected number, got Bool(true)"}, {Value::unit(), "error: expected number, got Unit"},
        {Value::ok(N(1)), "error: expected number, got Ok(Number(1.0))"},
    };
    for (const Conv& c : cases) {
        auto r = value_as_number(c.v);
        std::string got = r.ok() ? number_display(r.value()) : "error: " + r.flow().message;
        EXPECT_EQ(got, c.want) << value_debug(c.v);
    }
    // number_display shows negative zero as "0", so the table cannot tell whether the sign was
    // kept. The sign bit can.
    auto nz = value_as_number(S("-0"));
    EXPECT_TRUE(std::signbit(nz.value()));
}

// Short decimals are worked out without strtod; every one must give the
// double strtod gives, to the bit.
TEST(ParseDecimal, ShortNumbersAsStrtod) {
    // The fixed texts sit around the limits: 15 and 16 digits, a point at either end, leading
    // zeros, both zeros. 9007199254740993 is 2^53 + 1, which no double can hold, so it has to be
    // rounded.
    std::vector<std::string> texts = {"0", "-0", "+0", "0.0", "-0.0", ".5", "5.", "007", "999999999999999",
                                      "1000000000000000", "123456789012345", "12345678901234.5", "0.000000000000001",
                                      "0.1", "0.2", "0.3", "2.675", "9007199254740993", "1e5", "1.5e-3", "-12.34"};
    // A fixed seed gives the same 5000 texts in each run, so a failure can be repeated.
    std::uint64_t seed = 99;
    for (int k = 0; k < 5000; ++k) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        // The shift runs from 20 to 59 and leaves 44 down to 5 bits, so the whole numbers have
        // between 1 and 14 digits.
        std::string t = std::to_string(seed >> (20 + seed % 40));
        // Position 0 gives a text like ".123" and position size() one like "123.". The one value
        // beyond, size() + 1, leaves the number without a point. The minus sign goes in
        // afterwards, so it stays in front.
        const std::size_t point = (seed >> 8) % (t.size() + 2);
        if (point <= t.size()) t.insert(point, ".");
        if (seed & 1) t.insert(0, "-");
        texts.push_back(t);
    }
    for (const std::string& t : texts) {
        double got = 0;
        ASSERT_TRUE(parse_decimal(t, got)) << t;
        const double want = std::strtod(t.c_str(), nullptr);
        // Comparing the bits also catches a lost sign on zero, since 0.0 == -0.0 holds for
        // doubles.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(want)) << t;
    }
    double d = 0;
    // The last text is a digit outside ASCII, which must not count as a digit.
    for (const char* bad : {"", "-", ".", "1.2.3", "1e", "1 ", "0x1", "١"}) EXPECT_FALSE(parse_decimal(bad, d)) << bad;
}

// A first argument that is not a list counts as an empty one, and a missing item is pushed as
// unit. That is why 5 alone gives [()] and 5 with 7 gives [7].
TEST(ListPush, AppendsToPrivateCopy) {
    auto in = interp_new();
    EXPECT_EQ(call(*in, "list_push", {}), "[()]");
    EXPECT_EQ(call(*in, "list_push", {N(5)}), "[()]");
    EXPECT_EQ(call(*in, "list_push", {N(5), N(7)}), "[7]");
    Value a = L({N(1)});
    Value b = a;  // shares the sequence
    // Now a, b and the argument share one sequence. The push, called here by its Thai name, has to
    // work on its own copy, or the 2 would show up in a and b as well.
    std::vector<Value> args = {a, N(2)};
    auto r = call_builtin(*in, "เพิ่มรายการ", args);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(value_to_string(r.value()), "[1, 2]");
    EXPECT_EQ(value_to_string(a), "[1]");
    EXPECT_EQ(value_to_string(b), "[1]");
}
