// A name bound afresh in separate stretches of a function gets a local per
// stretch (every level of the JIT road's lowering): table rows of a
// function's body and how many locals the name `c` ends up with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mir_builders.h"

namespace {

using namespace tovu::mir;

struct WebCase {
    std::string name;
    std::string body;  // the body of `fn f(a, b, n)`
    std::size_t locals;  // locals named c
};

void PrintTo(const WebCase& c, std::ostream* os) { *os << c.name; }

std::size_t locals_named(const std::string& text, const std::string& name) {
    const std::string decl = " " + name + " mut";
    std::size_t count = 0;
    for (std::size_t at = text.find(decl); at != std::string::npos; at = text.find(decl, at + 1)) ++count;
    return count;
}

class SplitWebs : public ::testing::TestWithParam<WebCase> {};

TEST_P(SplitWebs, OneLocalPerStretchOfBindings) {
    const WebCase& c = GetParam();
    const std::string source = "fn f(a, b, n) {\n" + c.body + "\n}\nbind start = do { print(f([1, 2], [3], 2)) }\n";
    const std::vector<std::string> texts = mir_builders::lowered_texts(source, "f", {0, 1, 3});
    ASSERT_EQ(texts.size(), 3u) << source;
    for (const std::string& text : texts) EXPECT_EQ(locals_named(text, "c"), c.locals) << text;
}

const std::vector<WebCase> kWebCases = {
    {"bound_afresh_twice", "bind c = a\n bind x = len(c)\n bind c = b\n x + len(c)", 2},
    {"one_loop_each",
     "bind s = 0\n bind i = 0\n while i < n {\n bind c = a[i]\n bind s = s + c\n bind i = i + 1\n }\n"
     " bind i = 0\n while i < n {\n bind c = len(b)\n bind s = s + c\n bind i = i + 1\n }\n s",
     2},
    // Worked out from its own value: one local, so a change stays in place.
    {"list_changed_in_a_line", "bind c = a\n bind c = list_set(c, 0, 5)\n bind c = list_push(c, 6)\n len(c)", 1},
    {"counted_up", "bind c = 0\n bind c = c + n\n bind c = c * 2\n c", 1},
    {"carried_round_a_loop", "bind c = 0\n while c < n {\n bind c = c + 1\n }\n c", 1},
    // Two bindings reaching one reading are one web.
    {"joined_after_a_branch", "bind c = 1\n if n > 1 { bind c = 2 }\n c", 1},
    {"bound_in_both_arms", "if n > 1 { bind c = a } else { bind c = b }\n len(c)", 1},
    // A reading that may find no binding keeps the first local with every
    // binding it may see; a later fresh stretch still gets its own.
    {"read_before_any_binding", "if n > 1 { bind c = a }\n bind x = len(c)\n bind c = b\n x + len(c)", 2},
    // Bound and never read again: dropped or kept, never one of the others.
    {"binding_never_read", "bind c = a\n bind x = len(c)\n bind c = b\n x", 2},
};

INSTANTIATE_TEST_SUITE_P(Rows, SplitWebs, ::testing::ValuesIn(kWebCases),
                         [](const auto& info) { return info.param.name; });

TEST(SplitWebs, ParametersAndTheirNamesStayOneLocal) {
    const std::string source =
        "fn f(a, b, n) {\n bind x = len(a)\n bind a = b\n x + len(a)\n}\n"
        "bind start = do { print(f([1, 2], [3], 2)) }\n";
    const std::vector<std::string> texts = mir_builders::lowered_texts(source, "f", {0});
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(locals_named(texts[0], "a"), 1u) << texts[0];
}

}  // namespace
