/*
 * Compiles small programs that exchange two list items by reads and `list_set` calls, and counts
 * how often the optimized MIR calls the runtime's swap instead. Two builders wrap a row's body
 * into a program, one returning `xs` after it and one returning the body's own last expression.
 * The rows expecting 0 are near misses, where one swap would give another result or the pattern is
 * not recognised.
 */
#include <gtest/gtest.h>

#include <string>

#include "lang/parser.h"
#include "mir/lower.h"
#include "mir/mir.h"

namespace {

using namespace tovu::mir;

// How many calls of the runtime's swap the program's functions make once
// lowered and optimized.
std::size_t swaps_in(const std::string& src) {
    auto parsed = tovu::lang::tokenize_and_parse(src);
    EXPECT_TRUE(parsed.ok()) << src << ": " << parsed.error.value_or("");
    std::size_t n = 0;
    // All functions are scanned, `start`'s code included, so an expected 1 means one swap in the
    // whole lowered program.
    for (const auto& f : lower_reached_and_optimize(parsed.items, 0).functions)
        for (const auto& b : f.blocks)
            for (const auto& s : b.statements)
                if (s.kind == MirStatementKind::Call && s.callee().tag == MirConstant::FnRef &&
                    s.callee().constant.text == kSwapItems)
                    ++n;
    return n;
}

// The closing `xs` reads whatever the body bound that name to last, so the finished list is the
// answer. The call passes i = 0 and j = 2.
std::string program(const std::string& body, const std::string& before = "") {
    return before + "fn f(xs, i, j) {\n" + body + "\n    xs\n}\nbind start = do { print(f([1, 2, 3], 0, 2)) }\n";
}

// A helper whose body is all its value: the last expression returned.
std::string returning(const std::string& body) {
    return "fn f(xs, i, j) {\n" + body + "\n}\nbind start = do { print(f([1, 2, 3], 0, 2)) }\n";
}

TEST(ListSwaps, TwoReadsAndTwoSetsOfTheOtherItemBecomeOneSwap) {
    struct Case {
        const char* what;
        std::string src;
        std::size_t swaps;
    };
    // Used by three rows that differ only in what surrounds it. The place j - 1 is worked out
    // twice, so the two results must be recognised as one place. With j = 2, [1, 2, 3] becomes [1,
    // 3, 3] and then [1, 3, 2].
    const std::string neighbours =
        "    bind a = xs[j - 1]\n    bind xs = list_set(xs, j - 1, xs[j])\n    bind xs = list_set(xs, j, a)";
    // Two rows by number, from [1, 2, 3] with i = 0 and j = 2. Where `i` is rebound to 1 after the
    // read, the sets give [1, 3, 3] and then [1, 3, 1], which no swap of two items yields. Where
    // the second result goes to `ys`, the returned `xs` is [3, 2, 3], a state that one swap never
    // leaves behind.
    const Case cases[] = {
        {"neighbours, the first place worked out twice", program(neighbours), 1},
        {"both items named, the sets the other way round",
         program("    bind a = xs[i]\n    bind b = xs[j]\n    bind xs = list_set(xs, j, a)\n"
                 "    bind xs = list_set(xs, i, b)"),
         1},
        {"constant places",
         program("    bind a = xs[0]\n    bind xs = list_set(xs, 0, xs[2])\n    bind xs = list_set(xs, 2, a)"), 1},
        {"the second place worked out between the reads",
         program("    bind t = xs[i]\n    bind xs = list_set(xs, i, xs[i + 1])\n    bind xs = list_set(xs, i + 1, t)"),
         1},
        {"the second place a product",
         program("    bind t = xs[i]\n    bind xs = list_set(xs, i, xs[i * 2])\n    bind xs = list_set(xs, i * 2, t)"),
         0},
        {"the second place worked out again otherwise",
         program("    bind t = xs[i]\n    bind xs = list_set(xs, i, xs[i + 1])\n    bind xs = list_set(xs, i - 1, t)"),
         0},
        {"the first item read again afterwards",
         program("    bind a = xs[i]\n    bind xs = list_set(xs, i, xs[j])\n    bind xs = list_set(xs, j, a)\n"
                 "    print(a)"),
         0},
        {"the first item put back at its own place",
         program("    bind a = xs[i]\n    bind xs = list_set(xs, i, xs[j])\n    bind xs = list_set(xs, i, a)"), 0},
        {"the second item read from another list",
         program("    bind ys = [4, 5, 6]\n    bind a = xs[i]\n    bind xs = list_set(xs, i, ys[j])\n"
                 "    bind xs = list_set(xs, j, a)"),
         0},
        {"a set's place worked out otherwise",
         program("    bind a = xs[j - 1]\n    bind xs = list_set(xs, j - 2, xs[j])\n    bind xs = list_set(xs, j, a)"),
         0},
        {"a place changed between the read and the set",
         program("    bind a = xs[i]\n    bind i = i + 1\n    bind xs = list_set(xs, i, xs[j])\n"
                 "    bind xs = list_set(xs, j, a)"),
         0},
        {"list_set the program's own", program(neighbours, "fn list_set(l, k, v) { l }\n"), 0},
        {"the second set returned",
         returning("    bind a = xs[i]\n    bind xs = list_set(xs, i, xs[j])\n    list_set(xs, j, a)"), 1},
        {"the second set bound to another name, the half swapped list returned",
         program("    bind a = xs[i]\n    bind xs = list_set(xs, i, xs[j])\n    bind ys = list_set(xs, j, a)"), 0},
        {"a script loaded", program("    g()\n" + neighbours, "fn g() { script_load(\"x\") }\n"), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(swaps_in(c.src), c.swaps) << c.what;
}

}  // namespace
