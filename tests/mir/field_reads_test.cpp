// A member read of a value read again (every level of the JIT road's
// lowering): table rows of a function's body and how many reads of the
// member `x` must stay calls, where the value may have changed in between
// or the first read may not have run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mir_builders.h"

namespace {

using namespace tovu::mir;

struct FieldReadCase {
    std::string name;
    std::string body;  // the body of `fn f(a, b, n)`
    std::size_t reads;  // calls of a member x left in the function
};

void PrintTo(const FieldReadCase& c, std::ostream* os) { *os << c.name; }

std::size_t member_x_reads(const std::string& text) {
    std::size_t count = 0;
    for (std::size_t at = text.find(".x("); at != std::string::npos; at = text.find(".x(", at + 1)) ++count;
    return count;
}

class FieldReads : public ::testing::TestWithParam<FieldReadCase> {};

TEST_P(FieldReads, ReadAgainOnlyWhereTheValueStays) {
    const FieldReadCase& c = GetParam();
    const std::string source = "form P { x: num, y: num }\nfn f(a, b, n) {\n" + c.body +
                               "\n}\nbind start = do { print(f(P(1, 2), P(3, 4), 2)) }\n";
    const std::vector<std::string> texts = mir_builders::lowered_texts(source, "f", {0, 1, 3});
    ASSERT_EQ(texts.size(), 3u) << source;
    for (const std::string& text : texts) EXPECT_EQ(member_x_reads(text), c.reads) << text;
}

const std::vector<FieldReadCase> kFieldReadCases = {
    {"compared_then_ordered", "if a.x != b.x { return a.x < b.x }\n a.y < b.y", 2},
    {"ordered_twice_in_one_block", "(a.x < b.x) == (a.x > n)", 2},
    {"other_member_between", "if a.x < a.y { return 1 }\n a.x > n", 1},
    {"local_bound_once", "bind p = a\n if p.x < n { return 1 }\n p.x > 2", 1},
    // Read into a sum or product, the field goes straight to the operator.
    {"arithmetic_reads_stay", "(a.x - b.x) * (a.x - b.x) < n", 4},
    // The first read runs on one path only.
    {"first_read_in_a_branch", "bind s = false\n if n > 1 { bind s = a.x < 1 }\n s == (a.x < 2)", 2},
    // The value changes between the reads.
    {"receiver_rebound", "bind p = a\n bind s = p.x < 1\n bind p = b\n s == (p.x < 1)", 2},
    {"receiver_rebound_in_a_branch", "bind p = a\n bind s = p.x < 1\n if n > 1 { bind p = b }\n s == (p.x < 1)", 2},
    // Rebound in a loop: the reads of one pass share, the passes do not.
    {"receiver_of_a_loop_pass",
     "bind s = 0\n bind i = 0\n while i < n {\n bind p = a\n if i == 1 { bind p = b }\n if (p.x < i) == (p.x > 0) { "
     "bind s = s + 1 }\n bind i = i + 1\n }\n s",
     1},
    {"loop_read_after_the_loop",
     "bind p = a\n bind s = 0\n bind i = 0\n while i < n {\n if p.x < i { bind s = s + 1 }\n bind p = b\n bind i = i + "
     "1\n }\n s == 0 == (p.x > 1)",
     2},
    // An answer read otherwise than by a comparison is read where it lies
    // when read once; one only compared for equality may be a text.
    {"answer_handed_on", "if a.x < 0 { return 0 }\n len([a.x]) + 1", 2},
    {"answer_compared_only", "if a.x == b.x { return 0 }\n a.x != n", 3},
    {"answer_bound_to_a_name", "bind s = a.x\n s < a.x", 2},
    // A member given more than the value runs each time.
    {"member_with_arguments", "bind u = a.x(n)\n bind v = a.x(n)\n u < v", 2},
};

INSTANTIATE_TEST_SUITE_P(Rows, FieldReads, ::testing::ValuesIn(kFieldReadCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
