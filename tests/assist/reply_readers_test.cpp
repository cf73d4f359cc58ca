/*
 * Feeds model replies, from tidy JSON to broken or huge text, to the readers that turn them into
 * automation rows, part roles, genres and tool calls. The readers differ on purpose in how
 * forgiving they are: the automation and import readers have fallbacks for broken JSON, while the
 * tool reader takes one bracketed list or nothing. The tests pin those differences, so a change
 * that makes the readers alike will fail here. Unusable fields are expected to come back empty or
 * to drop their entry, not to raise an error. The last test runs several readers over the same
 * oversized inputs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <cstdint>
#include <string>

#include "assist/artic_prompt.h"
#include "assist/artic_reply.h"
#include "assist/import_reply.h"
#include "assist/reply_text.h"
#include "assist/tool_calls.h"
#include "golden.h"

using namespace tovu::assist;

// The result must equal deleting the first complete block again and again until none is left, even
// though text joined by one deletion can form a new tag.
TEST(ThinkBlocks, RemovalMatchesRepeatedDeletion) {
    // An opening tag pairs with the first closing tag after it, whatever lies between. In
    // "<think>a<think>b</think>c</think>d" the deletion ends at the first closing tag, leaving
    // "c</think>d", and that lone closing tag stays. An opening tag without a closing one stays
    // too.
    struct Case {
        const char* in;
        const char* want;
    } cases[] = {
        {"<think>a</think>b", "b"},
        {"x<think>a</think>y<think>b</think>z", "xyz"},
        {"</think>a<think>b", "</think>a<think>b"},
        {"a<think>never closed", "a<think>never closed"},
        {"<think>a<think>b</think>c</think>d", "c</think>d"},
        // Deletion joins "<thi" and "nk>" into a new opening tag.
        {"<thi<think>x</think>nk>q</think>r", "r"},
        {"<think>1</think></thi<think>2</think>nk>z", "</think>z"},
        {"", ""},
        {"plain", "plain"},
    };
    for (const auto& c : cases) EXPECT_EQ(remove_think_blocks(c.in), c.want) << c.in;
}

// Ties the example shown in the prompt to the reader: if either changes its format alone, this
// test fails.
TEST(ArticReply, WorkedExampleAnswer) {
    const std::string ex = artic_example_turn();
    // 14 is the length of the marker, 13 characters and the newline, so the answer starts right
    // after it.
    const std::string answer = ex.substr(ex.find("<|assistant|>\n") + 14);
    auto rows = read_artic_reply(answer);
    ASSERT_EQ(rows.size(), 5u);
    // The four arrays run in parallel, one position for each row of the example.
    const char* pats[] = {"riser", "sweep", "swell", "breathe", "drift"};
    const double rates[] = {16, 8, 4, 8, 4};
    const float los[] = {0.2f, 0.25f, 0.3f, 0.1f, 0.45f};
    const float his[] = {0.95f, 0.7f, 0.8f, 0.4f, 0.55f};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(rows[i].index, static_cast<std::uint64_t>(i));
        EXPECT_EQ(rows[i].pattern, pats[i]);
        EXPECT_EQ(rows[i].rate, rates[i]);
        EXPECT_EQ(rows[i].lo, los[i]);
        EXPECT_EQ(rows[i].hi, his[i]);
    }
}

TEST(ArticReply, ShapesOfReplies) {
    // The list may stand in prose, in a code fence or under a key of an outer object, and a single
    // object counts as a list of one. With lists under both "b" and "a", the one under "a" is
    // taken although it is written second. The trailing comma in "[{\"p\":0},{\"p\":1},]" is not
    // valid JSON, yet both objects are still read. Indices are cut to whole numbers and must lie
    // from 0 to 999: 999.5 gives 999, while 1000 and -0.5 drop their rows.
    struct Case {
        std::string reply;
        std::vector<std::uint64_t> indices;
    } cases[] = {
        {"Sure, here: [{\"p\":0,\"pattern\":\"arc\"}] enjoy", {0}},
        {"```json\n[{\"p\":1},{\"p\":2}]\n```", {1, 2}},
        {"{\"automation\":[{\"p\":3}]}", {3}},
        {"{\"p\":4,\"pattern\":\"arc\"}", {4}},
        {"{\"b\":[{\"p\":1}],\"a\":[{\"p\":2}]}", {2}},
        {"[{\"p\":0},{\"p\":1},]", {0, 1}},
        {"thinking [maybe] then [{\"p\":5}]", {5}},
        {"<think>[ not json</think>[{\"p\":6}]", {6}},
        // Reasoning text is read like the rest: its list spoils the bracketed
        // candidate and the brace fallback reads its objects too, in order.
        {"<think>[{\"p\":7}]</think>[{\"p\":8}]", {7, 8}},
        {"<think>{\"p\":9} maybe</think>{\"p\":9,\"pattern\":\"arc\"}", {9}},
        {"[{\"P\":1,\"Pattern\":\"arc\"}]", {}},
        {"[{\"p\":\"2\"},{\"p\":1000},{\"p\":999.5},{\"p\":-0.5}]", {2, 999}},
        {"[{\"p\":\"x\",\"index\":3}]", {}},
        {"[{\"p\":1},{\"p\":1,\"pattern\":\"arc\"}]", {1}},
        {"[]", {}},
        {"", {}},
        {"just words", {}},
        {"[1, \"two\", null]", {}},
        {"{\"p\":1,\"p\":2}", {2}},
    };
    for (const auto& c : cases) {
        auto rows = read_artic_reply(c.reply);
        std::vector<std::uint64_t> got;
        for (const auto& r : rows) got.push_back(r.index);
        EXPECT_EQ(got, c.indices) << c.reply;
    }
    // When an index repeats, the first row wins whole: its missing pattern is not filled in from
    // the second row.
    auto dup = read_artic_reply("[{\"p\":1},{\"p\":1,\"pattern\":\"arc\"}]");
    EXPECT_EQ(dup[0].pattern, "");
}

TEST(ArticReply, NumbersAndFractions) {
    // Row 0 reads a fraction, 1/4 = 0.25, and row 3 allows spaces around its parts. Division by
    // zero, trailing words, "nan", "inf" and hex text leave the field empty but keep the row.
    auto rows = read_artic_reply(
        "[{\"p\":0,\"rate\":\"1/4\"},{\"p\":1,\"rate\":\"1/0\"},{\"p\":2,\"rate\":-2},{\"p\":3,\"rate\":\" 3 / 2 \"},"
        "{\"p\":4,\"rate\":\"1.5 beats\"},{\"p\":5,\"rate\":\"nan\",\"lo\":\"inf\",\"hi\":\"0x1\"},"
        "{\"p\":6,\"pattern\":7,\"lo\":\"1e-1\",\"hi\":true}]");
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0].rate, 0.25);
    EXPECT_FALSE(rows[1].rate);
    // A negative rate is passed on as read; the reader checks that it is a number, not that it is
    // usable.
    EXPECT_EQ(rows[2].rate, -2);
    EXPECT_EQ(rows[3].rate, 1.5);
    EXPECT_FALSE(rows[4].rate);
    EXPECT_FALSE(rows[5].rate);
    EXPECT_FALSE(rows[5].lo);
    EXPECT_FALSE(rows[5].hi);
    EXPECT_EQ(rows[6].pattern, "");
    EXPECT_FLOAT_EQ(*rows[6].lo, 0.1f);
    EXPECT_FALSE(rows[6].hi);
}

TEST(ImportReply, JsonRoad) {
    // The style inside the reasoning block must not win over the one in the real answer.
    auto r = parse_import_reply("<think>hmm {\"style\":\"x\"}</think>{\"style\": \"house\", \"parts\": [{\"part\": 0, "
                                "\"role\": \"drums\"}]}");
    EXPECT_EQ(r.style, "house");
    ASSERT_EQ(r.roles.size(), 1u);
    EXPECT_EQ(r.roles[0], (std::pair<std::uint64_t, std::string>{0, "drums"}));

    // Quoted part numbers are accepted with spaces around them, but the text "-3" drops its entry,
    // while the number -3 becomes 0. 2.9 is cut to 2, and 1e30 is held at the largest 64-bit value
    // rather than overflowing in the conversion. An "instrument" stands in for a missing role.
    r = parse_import_reply("Here ```{\"parts\":[{\"part\":\"3\",\"role\":\"a\"},{\"part\":\" 3 \",\"role\":\"b\"},"
                           "{\"part\":\"-3\",\"role\":\"c\"},{\"part\":-3,\"role\":\"d\"},{\"part\":2.9,\"role\":\"e\"},"
                           "{\"part\":1,\"instrument\":\"warm pad\"},{\"part\":1,\"role\":5,\"instrument\":\"warm pad\"},"
                           "{\"part\":4,\"role\":\"drums\",\"sample\":\"kick\"},{\"part\":1e30,\"role\":\"f\"}]}``` ok");
    EXPECT_EQ(r.style, "");
    // Order follows the reply and part 3 appears twice, so callers must expect repeated part
    // numbers here, unlike in automation rows. The two entries for part 1 yield only one role.
    std::vector<std::pair<std::uint64_t, std::string>> want{
        {3, "a"}, {3, "b"}, {0, "d"}, {2, "e"}, {1, "warm pad"}, {4, "drums"}, {UINT64_MAX, "f"}};
    EXPECT_EQ(r.roles, want);
    ASSERT_EQ(r.samples.size(), 1u);
    EXPECT_EQ(r.samples[0].second, "kick");
}

TEST(ImportReply, ScanRoad) {
    // Broken JSON: the scan road still reads each part.
    auto r = parse_import_reply("{\"style\": \"dubstep\", \"parts\": [{\"part\": 0, \"role\": \"drums\", \"sample\": "
                                "\"snare\"}, {\"part\": 1, \"role\": \"sub bass\"}");
    EXPECT_EQ(r.style, "dubstep");
    ASSERT_EQ(r.roles.size(), 2u);
    EXPECT_EQ(r.roles[1], (std::pair<std::uint64_t, std::string>{1, "sub bass"}));
    ASSERT_EQ(r.samples.size(), 1u);
    // A role that is not quoted takes the next quoted text.
    r = parse_import_reply("\"part\": 2, \"role\": 3, \"sample\": \"kick\"");
    ASSERT_EQ(r.roles.size(), 1u);
    EXPECT_EQ(r.roles[0].second, "sample");
    // Samples without roles fall through to the scan road and may repeat.
    r = parse_import_reply("{\"parts\":[{\"part\":0,\"sample\":\"kick\"}]}");
    EXPECT_TRUE(r.roles.empty());
    EXPECT_EQ(r.samples.size(), 1u);
    EXPECT_EQ(parse_import_reply("").style, "");
    // A closing tag before the opening one forms no block, so nothing is removed and the style
    // stays readable.
    EXPECT_EQ(parse_import_reply("</think>x<think>{\"style\":\"pop\"}").style, "pop");
    // An empty quoted text is a value, whereas an unquoted one is no value at all; callers can
    // tell the two apart.
    EXPECT_EQ(reply_key_text("\"style\": \"\"", "\"style\""), "");
    EXPECT_FALSE(reply_key_text("\"style\": x", "\"style\""));
}

TEST(ImportReply, WordListsAndGenreReply) {
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(import_roles_text().rfind("drums, sub bass, rolling bass", 0), 0u);
    EXPECT_EQ(import_roles_text().substr(import_roles_text().size() - 20), "woodwind, hyper lead");
    std::size_t commas = 0;
    for (char c : import_genres_text()) commas += c == ',';
    // 21 separators mean 22 genres.
    EXPECT_EQ(commas, 21u);
    EXPECT_EQ(parse_genre_reply("{\"genre\": \"Deep House\"}"), "deep house");
    EXPECT_EQ(parse_genre_reply("hyperpop"), "hyperpop");
    EXPECT_EQ(parse_genre_reply("house or disco"), "house");
    // A genre given in JSON beats a known word that stands earlier in the plain text.
    EXPECT_EQ(parse_genre_reply("techno vibes, {\"genre\": \"trance\"}"), "trance");
    EXPECT_FALSE(parse_genre_reply("polka"));
    // No reasoning blocks are removed: "techno" there is the longest word found.
    EXPECT_EQ(parse_genre_reply("<think>techno</think>pop"), "techno");
}

TEST(ToolReply, PromptIsExact) {
    // The whole prompt is compared with a stored text, so any change of wording must be made in
    // both places.
    EXPECT_EQ(assistant_tool_prompt(), golden_text("tool_prompt.txt"));
    EXPECT_NE(assistant_tool_prompt().find("\n- tempo (needs a selected song): set the tempo (arg: bpm)\n"),
              std::string::npos);
}

TEST(ToolReply, Readings) {
    using V = std::vector<ToolCall>;
    // Tool names are trimmed and lowercased, and a numeric argument is turned into text.
    EXPECT_EQ(parse_tool_reply("Sure! [{\"tool\": \"Tempo \", \"arg\": 128}] Hope that helps."), (V{{"tempo", "128"}}));
    // Numbers keep the form they have in the reply: 120.0 does not shrink to "120".
    EXPECT_EQ(parse_tool_reply("[{\"tool\":\"tempo\",\"arg\":1.5},{\"tool\":\"tempo\",\"arg\":120.0},"
                               "{\"tool\":\"tempo\",\"arg\":-7}]"),
              (V{{"tempo", "1.5"}, {"tempo", "120.0"}, {"tempo", "-7"}}));
    // Entries with an unknown tool, or with "x" as the argument of move_section, vanish without
    // spoiling the rest. A boolean argument becomes empty, and " thirds " keeps its spaces.
    EXPECT_EQ(parse_tool_reply("[{\"tool\":\"move_section\",\"arg\":\"x\"},{\"tool\":\"mix\"},{\"tool\":\"nope\"},"
                               "{\"tool\":\"undo\",\"arg\":true},{\"tool\":\"harmony\",\"arg\":\" thirds \"}]"),
              (V{{"mix", ""}, {"undo", ""}, {"harmony", " thirds "}}));
    EXPECT_TRUE(parse_tool_reply("[]").empty());
    EXPECT_TRUE(parse_tool_reply("no brackets").empty());
    EXPECT_TRUE(parse_tool_reply("] then [").empty());
    // The list runs to the last "]", so the words between are taken in as well and the whole no
    // longer parses.
    EXPECT_TRUE(parse_tool_reply("[{\"tool\":\"mix\"}] and later ]").empty());
    EXPECT_TRUE(parse_tool_reply("[{\"tool\":\"mix\"}][{\"tool\":\"undo\"}]").empty());
    EXPECT_TRUE(parse_tool_reply("{\"tool\":\"mix\"}").empty());
    // Everything from the first "[" to the last "]" is the list, whatever
    // markup stands around or inside it.
    EXPECT_TRUE(parse_tool_reply("<think>maybe [undo]</think>[{\"tool\":\"undo\"}]").empty());
    EXPECT_EQ(parse_tool_reply("<think>maybe undo</think>[{\"tool\":\"undo\"}]"), (V{{"undo", ""}}));
    EXPECT_EQ(describe_tool_calls({{"harmony", "thirds above"}, {"mix", ""}}), "harmony (thirds above), then mix");
    EXPECT_TRUE(is_section_edit_tool("move_section"));
    EXPECT_FALSE(is_section_edit_tool("tempo"));
    // Unlike the reply reader, this builder trims the argument.
    EXPECT_EQ(make_tool_call("tempo", "  120 "), (ToolCall{"tempo", "120"}));
}

// Replies are outside input: none of these may crash or be read as rows,
// and every reader stays linear (bench/assist measures the 10 MB cases).
TEST(HostileReplies, AreReadSafely) {
    // Nesting this deep would exhaust the stack of a parser that recurses once per level without a
    // limit.
    const std::string deep_array(100000, '[');
    const std::string deep_object = [] {
        std::string s;
        for (int i = 0; i < 50000; ++i) s += "{\"a\":";
        return s;
    }();
    // Half of this text is one reasoning block and the rest a valid list whose indices cycle
    // through 0 to 1999. Those below 1000 are kept once each, which gives the 1000 rows expected
    // below. The tool reader finds no entry with a "tool" key in it.
    std::string big = "<think>";
    big += std::string(5'000'000, 'x');
    big += "</think>[";
    for (int i = 0; big.size() < 10'000'000; ++i) big += "{\"p\":" + std::to_string(i % 2000) + ",\"pattern\":\"arc\"},";
    big += "{\"p\":1}]";
    // Each entry repeats part 1. The import reader keeps repeats, so the number of roles must
    // equal the number written.
    std::string many_parts;
    std::size_t part_count = 0;
    for (; many_parts.size() < 1'000'000; ++part_count) many_parts += "\"part\": 1, \"role\": \"x\" ";
    // Removing these blocks one at a time, shifting the remaining text each time, would take
    // quadratic time.
    std::string many_thinks;
    while (many_thinks.size() < 1'000'000) many_thinks += "<think>a</think>";
    std::string many_braces(500'000, '{');
    many_braces += std::string(500'000, '}');
    // None of these is a usable index: 1e999 is beyond the range of a double, quoted or not, so
    // each row is dropped.
    const std::string nan_texts = "[{\"p\":\"nan\",\"rate\":\"NaN\",\"lo\":\"-inf\",\"hi\":\"1e999\"},"
                                  "{\"p\":\"1e999\"},{\"p\":1e999},{\"p\":\"Infinity\"}]";
    EXPECT_TRUE(read_artic_reply(deep_array).empty());
    EXPECT_TRUE(read_artic_reply(deep_object).empty());
    EXPECT_TRUE(read_artic_reply(nan_texts).empty());
    EXPECT_TRUE(read_artic_reply(many_braces).empty());
    EXPECT_EQ(read_artic_reply(big).size(), 1000u);
    EXPECT_EQ(parse_tool_reply(big).size(), 0u);
    EXPECT_EQ(parse_import_reply(many_parts).roles.size(), part_count);
    EXPECT_TRUE(remove_think_blocks(many_thinks).empty());
    // Pointers avoid copying the long strings into the list.
    for (const std::string* r : std::initializer_list<const std::string*>{&deep_array, &deep_object, &nan_texts, &many_braces}) {
        EXPECT_TRUE(parse_tool_reply(*r).empty());
        EXPECT_TRUE(parse_import_reply(*r).roles.empty());
        EXPECT_FALSE(parse_genre_reply(*r));
    }
}
