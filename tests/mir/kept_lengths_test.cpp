// Lengths of a value that keeps its value through the call, read in a
// loop (the JIT road's lowering, level 0): table rows of a function's body,
// how many len calls are left past the entry block and how many item
// counts are kept (each starts at -1 in the entry block).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mir_builders.h"

namespace {

using namespace tovu::mir;

struct KeptLengthCase {
    std::string name;
    std::string body;  // the body of `fn f(img, n)`
    std::size_t len_calls;  // calls of len left past the entry block
    std::size_t item_counts;  // item counts kept
};

void PrintTo(const KeptLengthCase& c, std::ostream* os) { *os << c.name; }

std::size_t occurrences(const std::string& text, const std::string& what, std::size_t from) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what, from); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

class KeptLengths : public ::testing::TestWithParam<KeptLengthCase> {};

TEST_P(KeptLengths, CountedOnceOnlyWhereTheValueStays) {
    const KeptLengthCase& c = GetParam();
    const std::string source = "fn f(img, n) {\n bind t = 0\n bind i = 0\n" + c.body +
                               "\n t\n}\nbind start = do { print(f([[1, 2], [3]], 2)) }\n";
    const std::vector<std::string> texts = mir_builders::lowered_texts(source, "f", {0});
    ASSERT_EQ(texts.size(), 1u) << source;
    const std::string& text = texts[0];
    const std::size_t past_entry = text.find(" bb1:");
    ASSERT_NE(past_entry, std::string::npos) << text;
    EXPECT_EQ(occurrences(text, "fn len(", past_entry), c.len_calls) << text;
    EXPECT_EQ(occurrences(text.substr(0, past_entry), "= -1.0", 0), c.item_counts) << text;
}

const std::vector<KeptLengthCase> kKeptLengthCases = {
    {"parameter_in_a_loop", "while i < n {\n bind t = t + len(img)\n bind i = i + 1\n }", 0, 0},
    {"item_in_a_loop", "while i < n {\n bind t = t + len(img[0])\n bind i = i + 1\n }", 1, 1},
    {"two_indexes", "while i < n {\n bind t = t + len(img[0]) + len(img[1]) + len(img[0])\n bind i = i + 1\n }", 3, 2},
    {"bound_once_before_the_loop",
     "bind rows = img\n while i < n {\n bind t = t + len(rows[1]) * len(rows)\n bind i = i + 1\n }", 1, 1},
    // The loop's test counts in the comparison itself.
    {"compared_right_after", "while i < len(img) {\n bind t = t + 1\n bind i = i + 1\n }", 1, 0},
    {"item_compared_right_after", "while i < len(img[0]) {\n bind t = t + 1\n bind i = i + 1\n }", 1, 0},
    // Outside a loop the count runs once anyway.
    {"outside_a_loop", "if n > 1 { bind t = len(img) + len(img[0]) }", 2, 0},
    // The value changes, or the item read is not for the count alone.
    {"rebound_in_the_loop",
     "while i < n {\n bind img = list_push(img, [i])\n bind t = t + len(img) + len(img[0])\n bind i = i + 1\n }", 2, 0},
    {"rebound_after_the_loop",
     "while i < n {\n bind t = t + len(img[0])\n bind i = i + 1\n }\n bind img = [t]", 1, 0},
    {"index_of_the_loop", "while i < n {\n bind t = t + len(img[i])\n bind i = i + 1\n }", 1, 0},
    {"item_read_again",
     "while i < n {\n bind r = img[0]\n bind t = t + len(r) + r[0]\n bind i = i + 1\n }", 1, 0},
};

INSTANTIATE_TEST_SUITE_P(Rows, KeptLengths, ::testing::ValuesIn(kKeptLengthCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
