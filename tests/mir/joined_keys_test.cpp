// Store commands given their key's two parts (every level of the JIT road's
// lowering): table rows of a function's body, whether its one store
// command must become the joined-key call, and what must stay as written
// where the rewrite would change what the command is given or which
// function it reaches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mir/lower.h"
#include "mir/mir.h"
#include "mir_builders.h"

namespace {

using namespace tovu::mir;

struct JoinedKeyCase {
    std::string name;
    std::string body;  // the body of `fn f(b, n)`
    bool joined;
    std::string extra = {};  // more items of the program
    std::string kept = {};   // text that must stay in the function
};

void PrintTo(const JoinedKeyCase& c, std::ostream* os) { *os << c.name; }

class JoinedKeys : public ::testing::TestWithParam<JoinedKeyCase> {};

TEST_P(JoinedKeys, OnlyKeysMadeForTheCommandAlone) {
    const JoinedKeyCase& c = GetParam();
    const std::string source = c.extra + "fn f(b, n) {\n" + c.body + "\n}\nbind start = do { print(f(\"x\", 2)) }\n";
    const std::vector<int> levels = {0, 1, 3};
    const std::vector<std::string> texts = mir_builders::lowered_texts(source, "f", levels);
    ASSERT_EQ(texts.size(), levels.size()) << source;
    for (std::size_t k = 0; k < levels.size(); ++k) {
        const std::string& text = texts[k];
        EXPECT_EQ(text.find(kJoinedKeyCall) != std::string::npos, c.joined) << levels[k] << "\n" << text;
        if (!c.kept.empty()) {
            EXPECT_NE(text.find(c.kept), std::string::npos) << levels[k] << "\n" << text;
        }
    }
}

const std::vector<JoinedKeyCase> kJoinedKeyCases = {
    {"constant_before_a_part", R"(st_get("holder:" + b, ""))", true},
    {"constant_after_a_part", R"(st_add(b + ":loans", 1))", true},
    {"constant_bound_to_a_name", R"(bind prefix = "due:"
    st_set(prefix + b, n))", true},
    {"key_bound_to_a_name", R"(bind key = "slot:" + b
    st_has(key))", true},
    {"calls_between_join_and_command", R"(bind key = "slot:" + b
    bind width = len(list_push([], b)) + 1
    st_set(key, width))", true},
    {"key_of_several_parts", R"(st_set("pos:" + b + "," + n, 1))", true, "", "joined_key:4:st_set"},
    {"parts_nested_on_the_right", R"(st_get(n + ("," + b), 0))", true, "", "joined_key:3:st_get"},
    {"part_made_by_a_call_between_joins", R"(st_get("pos:" + str(n) + "," + str(b), 0))", true, "",
     "joined_key:4:st_get"},
    // n + 1 is no text: it stays a join of its own, and the key is its
    // value's display beside the text.
    {"part_that_is_no_text_join", R"(st_add((n + 1) + ":k", 1))", true, "", "Add("},
    // Read again after the command: the key is made as it stands.
    {"key_read_again", R"(bind key = "twice:" + b
    st_set(key, 1)
    st_get(key, 0))", false},
    // The part changes before the command: the key is the old part's.
    {"part_changed_between", R"(bind part = b
    bind key = "moved:" + part
    bind part = part + "x"
    st_set(key, part))", false},
    // The name is bound afresh before the command: the key's part is a
    // local of its own, which stays.
    {"part_bound_afresh_between", R"(bind part = b
    bind key = "moved:" + part
    bind part = "other"
    st_set(key, part))", true},
    // No text constant: a join of two values may fail, or be no text.
    {"no_text_constant", R"(st_get(b + n, 0))", false},
    {"not_a_store_command", R"(len("k:" + b))", false},
    // A program function of the command's name is called as written.
    {"command_name_of_the_program", R"(st_get("k:" + b, 0))", false, "fn st_get(k, d) { [k, d] }\n"},
};

INSTANTIATE_TEST_SUITE_P(Rows, JoinedKeys, ::testing::ValuesIn(kJoinedKeyCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
