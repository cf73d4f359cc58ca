// A member read again in one block only for an item of it reads the first
// answer instead (every level of the JIT road's lowering): table rows of a
// function's body and how many reads of the member `xs` stay.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mir_builders.h"

namespace {

using namespace tovu::mir;

struct ItemListCase {
    std::string name;
    std::string body;  // the body of `fn f(b, h, n)`
    std::size_t reads;  // calls of a member xs left in the function
};

void PrintTo(const ItemListCase& c, std::ostream* os) { *os << c.name; }

std::size_t member_xs_reads(const std::string& text) {
    std::size_t count = 0;
    for (std::size_t at = text.find(".xs("); at != std::string::npos; at = text.find(".xs(", at + 1)) ++count;
    return count;
}

class ItemListReads : public ::testing::TestWithParam<ItemListCase> {};

TEST_P(ItemListReads, AnItemReadOfAMemberReadAgainReadsTheFirstAnswer) {
    const ItemListCase& c = GetParam();
    const std::string source = "form B { xs: list, n: num }\nfn f(b, h, n) {\n" + c.body +
                               "\n}\nbind start = do { print(f(B([[1], [2]], 0), 1, 2)) }\n";
    const std::vector<std::string> texts = mir_builders::lowered_texts(source, "f", {0, 1, 3});
    ASSERT_EQ(texts.size(), 3u) << source;
    for (const std::string& text : texts) EXPECT_EQ(member_xs_reads(text), c.reads) << text;
}

const std::vector<ItemListCase> kItemListCases = {
    {"bucket_pushed", "B(list_set(b.xs, h, list_push(b.xs[h], n)), b.n + 1)", 1},
    {"item_read_alone", "b.xs[h]", 1},
    {"item_then_length", "b.xs[h] + len(b.xs)", 2},
    // The value is bound again between the reads.
    {"receiver_rebound_between", "bind ys = b.xs\n bind b = B([[5]], 1)\n len(ys) + len(b.xs[0])", 2},
    // The second read is in another block.
    {"second_read_in_a_branch", "bind ys = b.xs\n if n > 1 { return b.xs[h] }\n ys", 2},
    // The second answer is read as a whole, not for an item.
    {"second_answer_handed_on", "bind ys = b.xs\n return [ys, b.xs]", 2},
};

INSTANTIATE_TEST_SUITE_P(Rows, ItemListReads, ::testing::ValuesIn(kItemListCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
