/*
 * Compiles small source programs and counts, in the optimized MIR of their function `f`, the calls
 * of the runtime's map over a count and of `list_iota`. Each table row puts a body into a whole
 * program through a builder, the counter takes that text through the parser and the lowering, and
 * the test's loop compares both counts. One map call and no `list_iota` means the pair was joined;
 * none and one means the index list is still built. The programs are inspected, never run.
 */
#include <gtest/gtest.h>

#include <string>

#include "lang/parser.h"
#include "mir/lower.h"
#include "mir/mir.h"

namespace {

using namespace tovu::mir;

// How many calls of the runtime's map over a count, and of list_iota, the
// function `f` makes once lowered and optimized (its copies in its callers
// left out).
struct MapCountCalls {
    std::size_t map_counts = 0;
    std::size_t iotas = 0;
};

MapCountCalls map_count_calls_in(const std::string& src) {
    auto parsed = tovu::lang::tokenize_and_parse(src);
    // EXPECT rather than ASSERT, because ASSERT needs a function returning void. After a failed
    // parse the counting therefore still goes on, with the source and the parser's message in the
    // report.
    EXPECT_TRUE(parsed.ok()) << src << ": " << parsed.error.value_or("");
    MapCountCalls n;
    // The lowered program is a temporary, but the range binds to a data member of it, which keeps
    // the whole program alive until the loop ends. For `f` the conditional below gives a copy of
    // its blocks, for other functions an empty vector.
    for (const auto& f : lower_reached_and_optimize(parsed.items, 0).functions)
        for (const auto& b : f.name == "f" ? f.blocks : std::vector<MirBlock>{})
            for (const auto& s : b.statements) {
                // The kind is tested first, so that a callee is asked for on call statements
                // alone. A call through a local, such as one holding a closure, has no function
                // name to compare and is passed over.
                if (s.kind != MirStatementKind::Call || s.callee().tag != MirConstant::FnRef) continue;
                if (s.callee().constant.text == kMapCount) ++n.map_counts;
                if (s.callee().constant.text == "list_iota") ++n.iotas;
            }
    return n;
}

// `before` stands ahead of `f`, so a row can define functions there, even under the names of
// built-in ones. `start` calls `f` with xs = [1, 2, 3] and k = 1, which makes `f` reached from the
// entry.
std::string map_count_program(const std::string& body, const std::string& before = "") {
    return before + "fn f(xs, k) {\n" + body + "\n}\nbind start = do { print(f([1, 2, 3], 1)) }\n";
}

TEST(ListMapCounts, AMapOverIndexesOnlyItReadsBecomesOneCall) {
    struct Case {
        const char* what;
        std::string src;
        std::size_t map_counts;
        int iotas;  // -1: the program's own list_iota, copied in or not
    };
    // The rows with a map count of 1 have an index list that nothing but the map reads, with
    // nothing run between the two. Where `ix` is returned or mapped over twice, the list must
    // exist anyway, so the expected counts are 0 and 1.
    const Case cases[] = {
        {"the first items", map_count_program("    list_map(list_iota(len(xs) - k), |i| xs[i])"), 1, 0},
        {"the last items, two captures", map_count_program("    list_map(list_iota(len(xs) - k), |i| xs[i + k])"), 1, 0},
        // A literal's list is the filled list's (filled_lists_test.cpp).
        {"equal items", map_count_program("    list_map(list_iota(k), |i| 0)"), 0, 0},
        {"a closure of any body", map_count_program("    list_map(list_iota(3), |i| i * k + len(xs))"), 1, 0},
        {"a function value read between the two",
         map_count_program("    list_map(list_iota(3), g)", "fn g(i) { i }\n"), 0, 1},
        {"the indexes named and read again",
         map_count_program("    bind ix = list_iota(3)\n    bind ys = list_map(ix, |i| xs[i])\n    return [ys, ix]"), 0, 1},
        {"the indexes mapped over twice",
         map_count_program("    bind ix = list_iota(3)\n    list_cat(list_map(ix, |i| xs[i]), list_map(ix, |i| 0))"), 0, 1},
        {"a call between the count and the map",
         map_count_program("    bind ix = list_iota(3)\n    print(k)\n    list_map(ix, |i| xs[i])"), 0, 1},
        {"list_iota the program's own",
         map_count_program("    list_map(list_iota(3), |i| xs[i])", "fn list_iota(n) { [0] }\n"), 0, -1},
        {"list_map the program's own",
         map_count_program("    list_map(list_iota(3), |i| xs[i])", "fn list_map(l, g) { l }\n"), 0, 1},
        {"a script may be loaded",
         map_count_program("    script_load(\"x\")\n    list_map(list_iota(3), |i| xs[i])"), 0, 1},
    };
    for (const Case& c : cases) {
        const MapCountCalls n = map_count_calls_in(c.src);
        EXPECT_EQ(n.map_counts, c.map_counts) << c.what;
        // The sign is tested before the cast: -1 as a size_t would be the largest value and could
        // match no count.
        if (c.iotas >= 0) {
            EXPECT_EQ(n.iotas, static_cast<std::size_t>(c.iotas)) << c.what;
        }
    }
}


// Rows remade over their places, `list_map(list_iota(len(r)), |j| ...)`:
// the map over a count takes every closure made for it (the runtime works
// one of sums out over the places), and leaves the places a list where
// anything else reads them.
std::string places_program(const std::string& body, const std::string& before = "") {
    return before + "fn f(r, p, k) {\n" + body + "\n}\nbind start = do { print(f([1, 2, 3], [4, 5, 6], 2)) }\n";
}

TEST(ListMapCounts, RowsRemadeOverTheirPlaces) {
    struct Case {
        const char* what;
        std::string src;
        // Both counts are exact in every row here; there is no value for "either will do".
        std::size_t map_counts, iotas;
    };
    // Callees are matched by their text, so a call of the program's own `list_iota` counts as
    // well, which is why that row expects 0 and 1. Binding the map's result to a name, as `out`,
    // does not read the places, so that row still expects 1 and 0.
    const Case cases[] = {
        {"a row less a multiple of another", places_program("    list_map(list_iota(len(r)), |j| r[j] - k * p[j])"), 1, 0},
        {"a count given as a number", places_program("    list_map(list_iota(3), |j| j * k)"), 1, 0},
        {"bound to a name", places_program("    bind out = list_map(list_iota(len(r)), |j| r[j] + 1)\n    out"), 1, 0},
        {"a choice between sums", places_program("    list_map(list_iota(3), |j| if j == k { 0 } else { r[j] })"), 1, 0},
        {"a captured closure called",
         places_program("    bind g = |a, b| a - b\n    list_map(list_iota(len(r)), |j| g(r[j], p[j]))"), 1, 0},
        {"a call of a function", places_program("    list_map(list_iota(2), |j| print(j))"), 1, 0},
        {"a choice of a row or a function's answer",
         places_program("    list_map(list_iota(2), |j| if j == 0 { p } else { g(p, j) })", "fn g(a, i) { [a, i] }\n"), 1,
         0},
        {"the item itself", places_program("    list_map(list_iota(2), |j| j)"), 1, 0},
        {"a closure made beforehand",
         places_program("    bind g = |j| r[j] * 2\n    list_map(list_iota(len(r)), g)"), 1, 0},
        {"the places named and read again",
         places_program("    bind cols = list_iota(len(r))\n    bind out = list_map(cols, |j| r[j] + 1)\n    len(cols) + len(out)"),
         0, 1},
        {"the places named and mapped twice",
         places_program("    bind cols = list_iota(3)\n    list_cat(list_map(cols, |j| j), list_map(cols, |j| j * 2))"), 0, 1},
        {"the places filtered, not mapped", places_program("    list_filter(list_iota(len(r)), |j| j > k)"), 0, 1},
        {"a call between the places and the map",
         places_program("    bind cols = list_iota(len(r))\n    print(k)\n    list_map(cols, |j| r[j])"), 0, 1},
        // (The map of the program's own short list is walked in the caller,
        // which then calls that list_iota.)
        {"list_iota the program's own", places_program("    list_map(list_iota(3), |j| j)", "fn list_iota(n) { [n] }\n"),
         0, 1},
        {"list_map the program's own", places_program("    list_map(list_iota(3), |j| j)", "fn list_map(xs, g) { xs }\n"),
         0, 1},
    };
    for (const Case& c : cases) {
        const MapCountCalls n = map_count_calls_in(c.src);
        EXPECT_EQ(n.map_counts, c.map_counts) << c.what;
        EXPECT_EQ(n.iotas, c.iotas) << c.what;
    }
}

}  // namespace
