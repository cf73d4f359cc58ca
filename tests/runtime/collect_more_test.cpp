/*
 * Checks small collecting helpers by giving each a literal input and comparing the whole result.
 * Helpers that take over their source, such as the drained queue and the appended vector, are also
 * checked to leave it empty. Names gathered from an interpreter's function table are sorted before
 * the comparison, so their order is not part of the check.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "runtime/collect.h"
#include <algorithm>
#include "test_support.h"

namespace tovu::runtime {
namespace {

TEST(CollectSteps, SttCharsKeepLettersAndNumbersLowered) {
    EXPECT_EQ(stt_collect_chars("A-b 1é"), (std::vector<char32_t>{U'a', U'b', U'1', U'é'}));
    EXPECT_EQ(stt_collect_chars("Ä٣!"), (std::vector<char32_t>{U'ä', U'٣'}));
    EXPECT_TRUE(stt_collect_chars(" -,").empty());
    // Letters are the Alphabetic property, as the alignment reads them: a
    // circled letter is a symbol by category but alphabetic.
    EXPECT_EQ(stt_collect_chars("\u24B6x"), (std::vector<char32_t>{U'\u24D0', U'x'}));
}

TEST(CollectSteps, SvgPaths) {
    std::vector<std::string> elements{"<path d=\"M0 0L1 1\"/>", "<rect x=\"1\"/>", "<path d=\"Z"};
    // The rect has no d attribute and adds nothing, while the last path lacks its closing quote,
    // so its value runs to the end of the text.
    EXPECT_EQ(convert_svg_collect_paths(elements, "d"), (std::vector<std::string>{"M0 0L1 1", "Z"}));
}

TEST(CollectSteps, QueuesTablesAndSets) {
    std::deque<std::string> q{"one", "two"};
    EXPECT_EQ(collect_string_iter(q), (std::vector<std::string>{"one", "two"}));
    EXPECT_TRUE(q.empty());
    std::map<std::uint64_t, int> clients{{7, 0}, {3, 1}};
    // Keys come out in the map's order, 3 before 7, whatever the order of insertion.
    EXPECT_EQ(collect_map_entries(clients), (std::vector<std::uint64_t>{3, 7}));
    std::map<std::string, std::uint64_t> cache{{"a", 5}, {"b", 9}};
    EXPECT_EQ(collect_map_values(cache), (std::vector<std::uint64_t>{5, 9}));
    std::set<std::string> names{"x", "y"};
    EXPECT_EQ(collect_set_entries(std::move(names)), (std::vector<std::string>{"x", "y"}));
    std::vector<std::string> dst{"a"}, src{"b", "c"};
    append_moved(dst, std::move(src));
    EXPECT_EQ(dst, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(src.empty());
    auto args = get_args_collect({"prog", "-v"});
    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(args[0].as_str(), "prog");
}

TEST(CollectSteps, ScriptLoadPrefix) {
    auto in = interp_new();
    in->functions["game_init"] = std::make_shared<FnDef>();
    in->functions["game_tick"] = std::make_shared<FnDef>();
    in->functions["menu"] = std::make_shared<FnDef>();
    auto names = script_load_collect(*in, "game_");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"game_init", "game_tick"}));
}

TEST(CollectSteps, StarPoints) {
    auto pts = viz_star_points(10, 20, 5, 0, 1);
    // Index 0 gives two points around the centre (10, 20): an outer one straight up at 20 - 5 =
    // 15, then an inner one 36 degrees further round. The last two arguments are a half-open range
    // of indexes, so 0 to 5 gives ten points and 3 to 3 gives none.
    EXPECT_EQ(pts, (std::vector<std::string>{"10.00,15.00", "11.23,18.30"}));
    EXPECT_EQ(viz_star_points(0, 0, 1, 0, 5).size(), 10u);
    EXPECT_TRUE(viz_star_points(0, 0, 1, 3, 3).empty());
}

}  // namespace
}  // namespace tovu::runtime
