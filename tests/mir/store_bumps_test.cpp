// Counters read and written back under one key (every level of the JIT
// road's lowering): table rows of a function's body, whether its counter
// must become the one runtime call, and what must stay as written where
// fusing would change what is read, when, or which function is reached.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mir/lower.h"
#include "mir/mir.h"
#include "mir_builders.h"

namespace {

using namespace tovu::mir;

struct StoreBumpCase {
    std::string name;
    std::string body;  // the body of `fn f(b, n)`
    bool fused;
    std::string extra = {};  // more items of the program
    std::string kept = {};   // text that must stay in the function
};

void PrintTo(const StoreBumpCase& c, std::ostream* os) { *os << c.name; }

class StoreBumps : public ::testing::TestWithParam<StoreBumpCase> {};

TEST_P(StoreBumps, OnlyAGetWhoseSumIsStoredBackUnderItsKey) {
    const StoreBumpCase& c = GetParam();
    const std::string source = c.extra + "fn f(b, n) {\n" + c.body + "\n}\nbind start = do { print(f(\"x\", 2)) }\n";
    const std::vector<int> levels = {0, 1, 3};
    const std::vector<std::string> texts = mir_builders::lowered_texts(source, "f", levels);
    ASSERT_EQ(texts.size(), levels.size()) << source;
    for (std::size_t k = 0; k < levels.size(); ++k) {
        const std::string& text = texts[k];
        EXPECT_EQ(text.find(kStoreBumpCall) != std::string::npos, c.fused) << levels[k] << "\n" << text;
        if (!c.kept.empty()) {
            EXPECT_NE(text.find(c.kept), std::string::npos) << levels[k] << "\n" << text;
        }
    }
}

const std::vector<StoreBumpCase> kStoreBumpCases = {
    {"parameter_key_added", R"(st_set(b, st_get(b, 0) + n))", true, "", "store_bump:+"},
    {"parameter_key_taken_from", R"(st_set(b, st_get(b, 100) - n))", true, "", "store_bump:-"},
    {"constant_key", R"(st_set("clock", st_get("clock", 0) + 0.5))", true},
    {"joined_key_bound_to_a_name", R"(bind key = "stock:" + b
    st_set(key, st_get(key, 0) + n))", true},
    {"format_key_bound_to_a_name", R"(bind key = format("stock:{}", b)
    st_set(key, st_get(key, 0) + n)
    key)", true},
    {"two_in_a_row", R"(st_set(b, st_get(b, 0) + n)
    st_set(b, st_get(b, 0) + 1))", true},
    // The sum read again, the get's value read again, the get on the
    // right of the operator, another key, another operator, a call
    // worked out between the get and the sum, a key made twice in place,
    // and a program function of either name: the calls stay.
    {"sum_read_again", R"(bind s = st_get(b, 0) + n
    st_set(b, s)
    s)", false},
    {"get_read_again", R"(bind g = st_get(b, 0)
    st_set(b, g + n)
    g)", false},
    {"get_on_the_right", R"(st_set(b, n + st_get(b, 0)))", false},
    {"another_key", R"(st_set(b + "2", st_get(b, 0) + n))", false},
    {"times", R"(st_set(b, st_get(b, 1) * n))", false},
    {"call_between", R"(st_set(b, st_get(b, 0) + len(list_push([], n))))", false},
    {"key_made_twice", R"(st_set("k:" + b, st_get("k:" + b, 0) + n))", false},
    {"one_argument_get", R"(st_set(b, st_get(b) + n))", false},
    {"get_of_the_program", R"(st_set(b, st_get(b, 0) + n))", false, "fn st_get(k, d) { d }\n"},
    {"set_of_the_program", R"(st_set(b, st_get(b, 0) + n))", false, "fn st_set(k, v) { v }\n"},
};

INSTANTIATE_TEST_SUITE_P(Rows, StoreBumps, ::testing::ValuesIn(kStoreBumpCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
