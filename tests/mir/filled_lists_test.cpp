#include <gtest/gtest.h>

#include <string>

#include "lang/parser.h"
#include "mir/lower.h"
#include "mir/mir.h"

namespace {

using namespace tovu::mir;

// How many calls of the runtime's filled list, and how many of list_map,
// the program's functions make once lowered and optimized.
struct FillCalls {
    std::size_t fills = 0;
    std::size_t maps = 0;
};

FillCalls fill_calls_in(const std::string& src) {
    auto parsed = tovu::lang::tokenize_and_parse(src);
    EXPECT_TRUE(parsed.ok()) << src << ": " << parsed.error.value_or("");
    FillCalls n;
    for (const auto& f : lower_reached_and_optimize(parsed.items, 0).functions)
        for (const auto& b : f.blocks)
            for (const auto& s : b.statements) {
                if (s.kind != MirStatementKind::Call || s.callee().tag != MirConstant::FnRef) continue;
                if (s.callee().constant.text == kFilledList) ++n.fills;
                if (s.callee().constant.text == "list_map") ++n.maps;
            }
    return n;
}

std::string filling(const std::string& body, const std::string& before = "") {
    return before + "fn f(n, v) {\n" + body + "\n}\nbind start = do { print(f(3, 1)) }\n";
}

// `list_map(list_iota(n), |i| v)` of a literal v, the guide's list of n equal
// items, is one call; a body that reads anything, an index list or closure
// read again, or a name of the two the program's own, keeps the map.
TEST(FilledLists, AMapOfALiteralOverIndexesBecomesOneCall) {
    struct Case {
        const char* what;
        std::string src;
        std::size_t fills;
    };
    const Case cases[] = {
        {"a count of a parameter", filling("    list_map(list_iota(n), |i| 0)"), 1},
        {"a literal count, bound", filling("    bind c = list_map(list_iota(6), |i| 0)\n    c"), 1},
        {"a text, a truth value and unit",
         filling("    [list_map(list_iota(n), |i| \"x\"), list_map(list_iota(n), |i| true), "
                 "list_map(list_iota(n), |i| ())]"),
         3},
        {"a worked-out count", filling("    list_map(list_iota(n * 2 + 1), |i| 0)"), 1},
        {"a closure without a parameter", filling("    list_map(list_iota(n), | | 0)"), 1},
        {"the body reads the parameter", filling("    list_map(list_iota(n), |i| i)"), 0},
        {"the body reads a capture", filling("    list_map(list_iota(n), |i| v)"), 0},
        {"the body works something out", filling("    list_map(list_iota(n), |i| 1 + 2)"), 0},
        {"the indexes read again", filling("    bind ix = list_iota(n)\n    return [list_map(ix, |i| 0), ix]"), 0},
        {"the closure read again", filling("    bind z = |i| 0\n    return [list_map(list_iota(n), z), z(1)]"), 0},
        {"a map of another list", filling("    list_map([1, 2], |i| 0)"), 0},
        {"list_iota the program's own", filling("    list_map(list_iota(n), |i| 0)", "fn list_iota(k) { [k] }\n"), 0},
        {"list_map the program's own", filling("    list_map(list_iota(n), |i| 0)", "fn list_map(xs, g) { xs }\n"),
         0},
        {"a top-level binding named list_iota",
         filling("    list_map(list_iota(n), |i| 0)", "bind list_iota = 3\n"), 0},
    };
    for (const Case& c : cases) {
        const FillCalls n = fill_calls_in(c.src);
        EXPECT_EQ(n.fills, c.fills) << c.what;
        if (c.fills > 0) {
            EXPECT_EQ(n.maps, 0u) << c.what;
        }
    }
}

}  // namespace
