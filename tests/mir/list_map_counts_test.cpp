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
    EXPECT_TRUE(parsed.ok()) << src << ": " << parsed.error.value_or("");
    MapCountCalls n;
    for (const auto& f : lower_reached_and_optimize(parsed.items, 0).functions)
        for (const auto& b : f.name == "f" ? f.blocks : std::vector<MirBlock>{})
            for (const auto& s : b.statements) {
                if (s.kind != MirStatementKind::Call || s.callee().tag != MirConstant::FnRef) continue;
                if (s.callee().constant.text == kMapCount) ++n.map_counts;
                if (s.callee().constant.text == "list_iota") ++n.iotas;
            }
    return n;
}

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
        if (c.iotas >= 0) {
            EXPECT_EQ(n.iotas, static_cast<std::size_t>(c.iotas)) << c.what;
        }
    }
}

}  // namespace
