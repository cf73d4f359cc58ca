// The checker on parsed source text, keywords in any language.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/parser.h"
#include "lang/typeck.h"

namespace tovu::lang {
namespace {

using Msgs = std::vector<std::string>;

// A parse failure is reported with EXPECT because gtest's ASSERT macros return without a value and
// so do not compile in a function that returns a report. Checking then goes on with whatever items
// the parser delivered, so a broken source can fail twice: here and in the caller's comparison.
TypeCheckReport check_source(const std::string& source) {
    ParseResult parsed = tokenize_and_parse(source);
    EXPECT_TRUE(parsed.ok()) << source << "\n" << parsed.error.value_or("");
    return type_check(parsed.items);
}

// The expected messages are listed in the order they are reported; an empty list means the source
// must check without errors.
struct SourceCase {
    const char* source;
    Msgs expected;
};

// The sources with ok( and 好( expect the same text, `ok`: a keyword used as a name is reported in
// one spelling, whatever language it was written in. Where Var(0) appears in a message, it is the
// first variable that run created, so a change in when variables are drawn changes these texts.
TEST(TypeCheckSource, Messages) {
    const SourceCase cases[] = {
        {"bind x = 1 + \"a\"", {"type mismatch: Float vs Str"}},
        {"fn f(a, b) { a }\nbind y = f(1)", {"function parameter count mismatch: 2 vs 1"}},
        {"fn main() {\n  print(1)\n  print(\"x\")\n}", {}},
        {"fn main() {\n  print([1])\n  print(\"x\")\n  bind n = len(\"abc\") + len([true])\n}", {}},
        {"bind e = []", {}},
        {"bind l = [1, \"a\"]", {"type mismatch: Float vs Str"}},
        {"bind v = if c { 1 }", {"type mismatch: Float vs Unit"}},
        {"bind v = if c { 1 } else { 2 }", {}},
        {"bind v = if c { 1 } else if d { \"two\" } else { 3 }", {"type mismatch: Float vs Str"}},
        {"bind x = \"abc\"[0]", {"type mismatch: Str vs List(Var(0))"}},
        {"bind f = |x| x(x)", {"recursive type"}},
        {"fn count(n) { count(n) }", {"undefined name `count`"}},
        {"fn f(n) { f(n) }", {}},
        {"bind x = ok(1)", {"undefined name `ok`"}},
        {"bind x = 好(1)", {"undefined name `ok`"}},
        {"bind x = bad(\"e\")", {"undefined name `bad`"}},
        {"bind ok = |v| v\nbind x = ok(1)", {}},
        {"bind m = nothing_here.len()", {"undefined name `nothing_here`"}},
        {"bind m = [1].len\nbind n = m + 1", {}},
        {"bind w = wait nothing_here", {}},
        {"mod m { bind k = 1 }\nbind a = k + \"s\"\nbind b = m::k + \"s\"", {"type mismatch: Float vs Str"}},
        {"bind n = -\"a\"", {"type mismatch: Float vs Str"}},
        {"bind b = !1", {"type mismatch: Float vs Bool"}},
        {"bind b = 1 < 2 && \"x\"", {"type mismatch: Str vs Bool"}},
        {"bind r = 1..\"z\"", {"type mismatch: Float vs Str"}},
        {"fn main() {\n  for x in 5 { print(x) }\n}", {"type mismatch: Float vs List(Var(0))"}},
        {"fn main() {\n  while 1 { }\n}", {"type mismatch: Float vs Bool"}},
        {"bind m = match 1 { 0 => \"zero\", n => n }", {"type mismatch: Str vs Float"}},
        {"bind s = sleep(1, 2)", {"function parameter count mismatch: 1 vs 2"}},
        {"bind p = push([1], \"s\")", {"type mismatch: Float vs Str"}},
        {"bind t = foo + bar", {"undefined name `foo`", "undefined name `bar`"}},
        {"bind a = 1 + \"x\"\nfn g() { nope }\nbind c = true[0]",
         {"type mismatch: Float vs Str", "undefined name `nope`", "type mismatch: Bool vs List(Var(0))"}},
        {"bind x = int(\"3\") + afficher(1) + st_anything + daw_x(2)", {}},
    };
    // The whole vectors are compared, so a missing, extra or reordered message fails the case. The
    // source is printed to identify it.
    for (const auto& c : cases) {
        EXPECT_EQ(check_source(c.source).errors, c.expected) << c.source;
    }
}

// In add, a + b ties the two parameters together and + 1 then makes the pair Float, which gives
// Fn([Float, Float], Float). In first nothing constrains the parameters, so they keep the numbers
// 0 and 1, and the result is the variable of a.
TEST(TypeCheckSource, BindingTypes) {
    struct Case { const char* source; const char* name; const char* type; };
    const Case cases[] = {
        {"bind e = []", "e", "List(Var(0))"},
        {"bind v = if c { 1 } else { 2 }", "v", "Float"},
        {"bind m = x.len()", "m", "Float"},
        {"mod m { bind k = 1 }", "k", "Float"},
        {"mod m { bind k = 1 }\nbind b = m::k", "b", "Any"},
        {"fn add(a, b) { a + b + 1 }", "add", "Fn([Float, Float], Float)"},
        {"fn first(a, b) { return a }", "first", "Fn([Var(0), Var(1)], Var(0))"},
        {"bind s = str(1) + type([])", "s", "Str"},
    };
    for (const auto& c : cases) {
        const auto r = check_source(c.source);
        const TypeScheme* s = r.find(c.name);
        // This must be an ASSERT, since the next line dereferences s. A missing binding therefore
        // ends the test and the remaining cases are not run.
        ASSERT_NE(s, nullptr) << c.source;
        EXPECT_EQ(debug_text(s->ty), c.type) << c.source;
    }
}

}  // namespace
}  // namespace tovu::lang
