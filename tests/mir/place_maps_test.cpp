/*
 * Small source programs are parsed, lowered and optimized, and the calls left in the resulting MIR
 * are counted to see whether a list_map over list_iota was fused into one kMapPlaces call. A table
 * pairs each program with its expected counts, covering shapes that must fuse and near misses that
 * must stay as they were. Nothing is executed, so the counts are of call sites, not of items
 * visited.
 */
#include <gtest/gtest.h>

#include <string>

#include "lang/parser.h"
#include "mir/lower.h"
#include "mir/mir.h"

namespace {

using namespace tovu::mir;

// How many maps over places the program's functions make once lowered,
// and how many list_iota calls are left.
struct PlaceCounts {
    std::size_t maps = 0, iotas = 0;
};

PlaceCounts place_counts_in(const std::string& src) {
    auto parsed = tovu::lang::tokenize_and_parse(src);
    // A parse error is recorded with the source text but doesn't stop the helper, because gtest's
    // fatal ASSERT macros can't be used in a function that returns a value.
    EXPECT_TRUE(parsed.ok()) << src << ": " << parsed.error.value_or("");
    PlaceCounts c;
    for (const auto& f : lower_reached_and_optimize(parsed.items, 0).functions)
        for (const auto& b : f.blocks)
            for (const auto& s : b.statements) {
                // The kind is tested first, so callee() is read only on call statements. Calls
                // whose callee isn't a constant function reference are left out of both counts.
                if (s.kind != MirStatementKind::Call || s.callee().tag != MirConstant::FnRef) continue;
                // Each comparison adds 0 or 1, so one call raises at most one of the counts,
                // provided the two names differ.
                c.maps += s.callee().constant.text == kMapPlaces;
                c.iotas += s.callee().constant.text == "list_iota";
            }
    return c;
}

// The body becomes all of f, so its last expression is the result. start calls f to make it
// reachable from the program's entry, with r = [1, 2, 3], p = [4, 5, 6] and k = 2. Extra functions
// a case needs go in before, ahead of f.
std::string places_program(const std::string& body, const std::string& before = "") {
    return before + "fn f(r, p, k) {\n" + body + "\n}\nbind start = do { print(f([1, 2, 3], [4, 5, 6], 2)) }\n";
}

TEST(PlaceMaps, AMapOverPlacesNothingElseReadsBecomesOneCall) {
    struct Case {
        const char* what;
        std::string src;
        std::size_t maps, iotas;
    };
    // A fused case expects 1 and 0: the map call appears and list_iota is gone. A refused case
    // expects 0 and 1, as when cols is mapped twice: two list_map calls share the single
    // list_iota, which has to stay.
    const Case cases[] = {
        {"a row less a multiple of another", places_program("    list_map(list_iota(len(r)), |j| r[j] - k * p[j])"), 1, 0},
        {"a count given as a number", places_program("    list_map(list_iota(3), |j| j * k)"), 1, 0},
        {"bound to a name", places_program("    bind out = list_map(list_iota(len(r)), |j| r[j] + 1)\n    out"), 1, 0},
        {"a choice between sums", places_program("    list_map(list_iota(3), |j| if j == k { 0 } else { r[j] })"), 1, 0},
        {"a captured closure called",
         places_program("    bind g = |a, b| a - b\n    list_map(list_iota(len(r)), |j| g(r[j], p[j]))"), 1, 0},
        {"a call of a function", places_program("    list_map(list_iota(2), |j| print(j))"), 0, 1},
        {"a choice of a row or a function's answer",
         places_program("    list_map(list_iota(2), |j| if j == 0 { p } else { g(p, j) })", "fn g(a, i) { [a, i] }\n"), 0,
         1},
        {"the item itself", places_program("    list_map(list_iota(2), |j| j)"), 0, 1},
        {"a closure made beforehand",
         places_program("    bind g = |j| r[j] * 2\n    list_map(list_iota(len(r)), g)"), 0, 1},
        {"the places named and read again",
         places_program("    bind cols = list_iota(len(r))\n    bind out = list_map(cols, |j| r[j] + 1)\n    len(cols) + len(out)"),
         0, 1},
        {"the places named and mapped twice",
         places_program("    bind cols = list_iota(3)\n    list_cat(list_map(cols, |j| j), list_map(cols, |j| j * 2))"), 0, 1},
        {"the places filtered, not mapped", places_program("    list_filter(list_iota(len(r)), |j| j > k)"), 0, 1},
        {"a call between the places and the map",
         places_program("    bind cols = list_iota(len(r))\n    print(k)\n    list_map(cols, |j| r[j])"), 0, 1},
        // (The program's own list_iota is copied into its caller.)
        {"list_iota the program's own", places_program("    list_map(list_iota(3), |j| j)", "fn list_iota(n) { [n] }\n"),
         0, 0},
        {"list_map the program's own", places_program("    list_map(list_iota(3), |j| j)", "fn list_map(xs, g) { xs }\n"),
         0, 1},
    };
    for (const Case& c : cases) {
        const PlaceCounts got = place_counts_in(c.src);
        // Both counts are checked without stopping, so one run reports every failing case,
        // labelled by its description.
        EXPECT_EQ(got.maps, c.maps) << c.what;
        EXPECT_EQ(got.iotas, c.iotas) << c.what;
    }
}

}  // namespace
