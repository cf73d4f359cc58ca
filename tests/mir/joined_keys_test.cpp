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
    // Keys made by format with `{}` places only: the template's pieces
    // and the values are the parts (an empty text in front where the key
    // would begin with two values).
    {"format_one_place", R"(st_add(format("stock:{}", b), 1))", true, "", "joined_key:2:st_add"},
    {"format_places_side_by_side", R"(st_set(format("{}{}:{}", b, n, b), 1))", true, "", "joined_key:5:st_set"},
    {"format_template_bound_to_a_name", R"(bind t = "slot:{}"
    bind key = format(t, n)
    st_has(key))", true, "", "joined_key:2:st_has"},
    {"format_key_joined_on", R"(st_get(format("a:{}", b) + ":z", 0))", true, "", "joined_key:3:st_get"},
    // A template without places is the key itself, as a constant. A
    // decimal count, a brace of another kind, a count of values that
    // differs from the places, a template that is no constant, a key read
    // again, and a program function of the name: format stays the call.
    {"format_without_places", R"(st_get(format("fixed"), 0))", false, "", "st_get"},
    {"format_with_decimals", R"(st_add(format("v:{:.2}", n), 1))", false, "", "format"},
    {"format_other_brace", R"(st_add(format("v:{x}", n), 1))", false, "", "format"},
    {"format_brace_at_the_end", R"(st_add(format("v:{", n), 1))", false, "", "format"},
    {"format_fewer_values", R"(st_add(format("{}:{}", n), 1))", false, "", "format"},
    {"format_more_values", R"(st_add(format("{}", n, b), 1))", false, "", "format"},
    {"format_template_a_parameter", R"(st_add(format(b, n), 1))", false, "", "format"},
    {"format_key_read_again", R"(bind key = format("k:{}", b)
    st_set(key, 1)
    st_get(key, 0))", false},
    // A text of one or two joins is made by them wherever it goes; a
    // longer one only as a key.
    {"format_short_text_joined", R"(len(format("a:{}", b)))", false, "", "Add("},
    {"format_long_text_kept", R"(len(format("a{}b{}c", b, n)))", false, "", "format"},
    {"format_long_key_joined", R"(st_get(format("a{}b{}c", b, n), 0))", true, "", "joined_key:5:st_get"},
    // A counter read and written back under a key read by nothing else
    // is given the key's parts too.
    {"counter_key_bound_to_a_name", R"(bind key = "stock:" + b
    st_set(key, st_get(key, 0) + n))", true, "", "joined_key:2:__tovu_store_bump:+"},
    {"format_of_the_program", R"(st_add(format("k:{}", b), 1))", false, "fn format(t, v) { t }\n"},
};

INSTANTIATE_TEST_SUITE_P(Rows, JoinedKeys, ::testing::ValuesIn(kJoinedKeyCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
