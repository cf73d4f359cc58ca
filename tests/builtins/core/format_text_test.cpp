/*
 * Feeds format_text a table of argument lists and compares the text it returns. The first argument
 * is the template, and later ones fill its placeholders from left to right. Every row also goes
 * through the pointer-array overload, which has to agree with the vector one.
 */
#include <gtest/gtest.h>

#include "builtins/core/format_text.h"
#include "runtime/test_support.h"

using namespace tovu::runtime;
using namespace tovu::runtime::testing;

namespace {

struct FormatCase {
    const char* what;
    std::vector<Value> args;
    // Null when the text is too long to spell out; the loop then checks its length instead.
    const char* want;
};

}  // namespace

TEST(FormatText, Placeholders) {
    // Ties that are exact in binary round to the even digit: 2.5 with no decimals gives 2, and
    // 0.25 with one gives 0.2. 0.05 is stored slightly above the tie, so it gives 0.1. In {{}} the
    // first close brace ends the placeholder, which leaves one literal brace after the value.
    const FormatCase cases[] = {
        {"no arguments", {}, ""},
        {"non-text template", {N(2.5), S("x")}, "2.5"},
        {"list template", {L({N(1), S("a")})}, "[1, a]"},
        {"plain", {S("abc")}, "abc"},
        {"two empty, one value", {S("{} and {}"), N(1)}, "1 and "},
        {"order", {S("{}-{}-{}"), S("a"), N(2), B(true)}, "a-2-true"},
        {"surplus ignored", {S("{}"), N(1), N(2)}, "1"},
        {"decimals 3", {S("{:.3}"), N(3.14159)}, "3.142"},
        {"decimals 0 with f", {S("{:.0f}"), N(2.5)}, "2"},
        {"decimals default", {S("{:.}"), N(1)}, "1.00"},
        {"decimals plus", {S("{:.+1}"), N(0.25)}, "0.2"},
        {"decimals several f", {S("{:.1ff}"), N(0.05)}, "0.1"},
        {"decimals bad", {S("{:.x}"), N(1)}, "1.00"},
        {"decimals minus", {S("{:.-}"), N(1)}, "1.00"},
        {"decimals on text", {S("{:.2}"), S("abc")}, "abc"},
        {"decimals negative", {S("{:.1}"), N(-2.25)}, "-2.2"},
        {"decimals NaN", {S("{:.2}"), N(NAN)}, "NaN"},
        {"named placeholder", {S("{name}!"), N(7)}, "7!"},
        {"other spec ignored", {S("{:>5}"), N(7)}, "7"},
        {"open brace at end", {S("x{"), N(4)}, "x4"},
        {"open brace at end, no value", {S("x{")}, "x"},
        {"unclosed spec", {S("a{:.1"), N(1.25)}, "a1.2"},
        {"double braces", {S("{{}}"), N(1)}, "1}"},
        {"stray close", {S("a}b{}"), N(1)}, "a}b1"},
        {"unicode", {S("é{}ü"), S("ß")}, "éßü"},
        {"missing leaves empty", {S("[{:.2}]")}, "[]"},
        {"huge count clamps", {S("{:.99999999999999999999}"), N(1)}, nullptr},
    };
    for (const FormatCase& c : cases) {
        std::string got = format_text(c.args);
        // Comparing a std::string with a null pointer is undefined, hence the test first. The
        // clamped row is the digit 1, the point and 65535 decimals, 65537 characters in all.
        if (c.want) EXPECT_EQ(got, c.want) << c.what;
        else EXPECT_EQ(got.size(), 65537u) << c.what;
        // The same values held elsewhere give the same text.
        std::vector<const Value*> held;
        for (const Value& v : c.args) held.push_back(&v);
        EXPECT_EQ(format_text(held.data(), held.size()), got) << c.what;
    }
}
