/*
 * Parses small programs, lowers them keeping just what the entry can reach, and compares the
 * surviving function names with a table. The lowering test goes through the reached helper and
 * strips closures before comparing; the second test asks reached_items directly for its keep
 * flags, with no lowering.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/parser.h"
#include "mir/lower.h"
#include "mir/reach.h"

namespace {

using namespace tovu::mir;

// The names of the functions lower_reached_and_optimize keeps, in order.
std::vector<std::string> reached(const std::string& src) {
    auto parsed = tovu::lang::tokenize_and_parse(src);
    // A non-fatal check, because ASSERT_TRUE cannot be used in a function that returns a value;
    // after a parse error the lowering below still runs.
    EXPECT_TRUE(parsed.ok()) << src << ": " << parsed.error.value_or("");
    std::vector<std::string> out;
    for (const auto& f : lower_reached_and_optimize(parsed.items, 0).functions) out.push_back(f.name);
    return out;
}

using Names = std::vector<std::string>;

TEST(Reach, KeepsWhatTheEntryCanNameAndDropsTheRest) {
    struct Case {
        const char* what;
        const char* src;
        Names names;
    };
    // Names are expected in source order with __main__ last. In the first row start names a and a
    // names b, while nothing names c, so c drops out.
    const Case cases[] = {
        {"a call, through a chain", "fn a() { b() }\nfn b() { 1 }\nfn c() { 2 }\nbind start = do { print(a()) }\n",
         {"a", "b", "__main__"}},
        {"a function passed as a value", "fn f(x) { x }\nfn g() { 0 }\nbind start = do { print(list_map([1], f)) }\n",
         {"f", "__main__"}},
        {"a name in a text", "fn f() { 1 }\nfn g() { 2 }\nbind start = do { print(__tovu_global(\"g\")) }\n",
         {"g", "__main__"}},
        {"a global's value", "fn f() { 1 }\nfn g() { 2 }\nbind k = f()\nbind start = do { print(k) }\n",
         {"f", "__main__"}},
        {"inside a closure, a match arm and a loop",
         "fn a() { 1 }\nfn b() { 2 }\nfn c() { 3 }\nfn d() { 4 }\n"
         "bind start = do {\n    bind h = |x| a()\n    match 1 { 1 => b(), _ => 0 }\n"
         "    for i in 0..2 { c() }\n    print(h(1))\n}\n",
         {"a", "b", "c", "__main__"}},
        {"a shadowed name still counts", "fn f() { 1 }\nbind start = do {\n    bind f = 2\n    print(f)\n}\n",
         {"f", "__main__"}},
        {"a helper named main is always kept", "fn main() { 1 }\nfn other() { 2 }\nbind start = do { print(3) }\n",
         {"main", "__main__"}},
        {"recursion ends", "fn f(n) { if n > 0 { return f(n - 1) }\n 0 }\nbind start = do { print(f(3)) }\n",
         {"f", "__main__"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Names got = reached(c.src);
        // Closures follow the function that makes them.
        std::erase_if(got, [](const std::string& n) { return n.rfind("__closure_", 0) == 0; });
        // Compares order as well as content, so the same names in another order fail.
        EXPECT_EQ(got, c.names);
    }
}

TEST(Reach, EveryItemThatIsNoFunctionIsKept) {
    auto parsed = tovu::lang::tokenize_and_parse("bind k = 1\nfn f() { 1 }\nbind start = do { print(k) }\n");
    ASSERT_TRUE(parsed.ok());
    // One flag per item in source order: k and start are binds and stay, f is a function nobody
    // names and gets false.
    EXPECT_EQ(reached_items(parsed.items), (std::vector<bool>{true, false, true}));
}

}  // namespace
