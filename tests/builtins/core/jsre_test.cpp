/*
 * Checks the translation of JavaScript regular expressions into the engine's syntax, and then the
 * compiling, matching and error reporting built on it. jsre_translate turns a pattern and its
 * flags into a numeric id, which re_exec and re_names take later. Ids, compiled expressions and
 * the last error belong to the thread and not to an interpreter, so tests that depend on them run
 * on a new thread and expect numbering to start at 0.
 */
#include <gtest/gtest.h>

#include <thread>

#include "builtins/core/jsre.h"
#include "runtime/test_support.h"

namespace tovu::runtime {
namespace {

using testing::N;
using testing::S;

struct Translation {
    const char* pattern;
    const char* flags;
    const char* engine;
};

class JsreTranslate : public ::testing::TestWithParam<Translation> {};

TEST_P(JsreTranslate, EnginePattern) {
    const Translation& t = GetParam();
    EXPECT_EQ(jsre_engine_pattern(t.pattern, t.flags), t.engine) << t.pattern;
}

const Translation kTranslations[] = {
    {"a+", "gi", "(?i)a+"},
    {"a", "smi", "(?ims)a"},
    {"a", "g", "a"},
    {"a", "uyg", "a"},
    {"a", "iis", "(?is)a"},
    {R"(a\/b)", "", "a/b"},
    {R"(\d\w\s\b)", "", R"(\d\w\s\b)"},
    {R"(\D\W\S\B\p\P\f\n\r\t\x41\0\9)", "", R"(\D\W\S\B\p\P\f\n\r\t\x41\0\9)"},
    {R"(\e)", "", "e"},
    {R"(\a\g\z\A\Z\G\K\Q\E)", "", "agzAZGKQE"},
    {R"(\-)", "", R"(\-)"},
    {R"(\.\$\ )", "", R"(\.\$\ )"},
    {"\\\xc3\xa9", "", "\\\xc3\xa9"},
    {R"(\u0041)", "", R"(\x{0041})"},
    {R"(\u{1F600})", "", R"(\x{1F600})"},
    {R"(\u{12)", "", R"(\x{12})"},
    {R"(\uzz)", "", "uzz"},
    {R"(\u004)", "", "u004"},
    {R"(\v)", "", R"(\x0B)"},
    {R"(\cJ)", "", R"(\cJ)"},
    {R"(\k<year>)", "", "(?P=year)"},
    {R"((?<year>\d{4})-\k<year>)", "", R"((?<year>\d{4})-(?P=year))"},
    {R"(\k<open)", "", "(?P=open)"},
    {R"(\kx)", "", R"(\kx)"},
    {"[]", "", R"([^\s\S])"},
    {"[^]", "", R"([\s\S])"},
    {"a[]b[^]c", "", R"(a[^\s\S]b[\s\S]c)"},
    {"[a[b]", "", R"([a\[b])"},
    {R"([\]]x)", "", R"([\]]x)"},
    {"[[]", "", R"([\[])"},
    {"[]]", "", R"([^\s\S]])"},
    {R"(a\)", "", R"(a\)"},
    {"(?<=a)b(?!c)", "", "(?<=a)b(?!c)"},
    {"é+", "i", "(?i)é+"},
};
INSTANTIATE_TEST_SUITE_P(Cases, JsreTranslate, ::testing::ValuesIn(kTranslations));

// Each test runs on a thread of its own so that ids and the last error
// start fresh, as they do for a new isolate.
template <class F>
void on_fresh_thread(F f) {
    std::thread t(f);
    // Joining before returning lets the callbacks capture locals by reference, and makes their
    // effects visible to the caller.
    t.join();
}

// Gives the match as display text: start, end, the whole match, then the groups. A new interpreter
// on every call is fine because the id is looked up in the thread's table.
std::string exec(double id, std::string text, double start = 0) {
    auto in = interp_new();
    return testing::call(*in, "re_exec", {N(id), S(std::move(text)), N(start)});
}

TEST(Jsre, CacheKeyIsTheTextsAsGiven) {
    on_fresh_thread([] {
        EXPECT_EQ(jsre_translate("a+", "gi"), 0);
        EXPECT_EQ(jsre_translate("a+", "gi"), 0);
        // "gi" and "ig" mean the same but are different texts, so they get different ids.
        EXPECT_EQ(jsre_translate("a+", "ig"), 1);
        EXPECT_EQ(jsre_translate("a(b)?c", ""), 2);
        EXPECT_EQ(jsre_translate("a(b)?c", ""), 2);
    });
}

TEST(Jsre, ExecResults) {
    on_fresh_thread([] {
        double id = jsre_translate("a(b)?c", "");
        // A group that took no part in the match shows as -1, which keeps the later groups at
        // their positions.
        EXPECT_EQ(exec(id, "xac"), "[1, 3, ac, -1]");
        EXPECT_EQ(exec(id, "xabc"), "[1, 4, abc, b]");
        double ab = jsre_translate("ab", "");
        EXPECT_EQ(exec(ab, "abab", 2), "[2, 4, ab]");
        EXPECT_EQ(exec(ab, "abab", 4), "[]");
        EXPECT_EQ(exec(ab, "abab", 5), "[]");
        // A negative start counts as 0, while a start beyond the end finds nothing.
        EXPECT_EQ(exec(ab, "abab", -3), "[0, 2, ab]");
        double e = jsre_translate("é+", "");
        // Positions count characters and not UTF-8 bytes: each é is two bytes, yet the match runs
        // from 1 to 3.
        EXPECT_EQ(exec(e, "aéé"), "[1, 3, éé]");
        double empty = jsre_translate("", "");
        // A start equal to the text's length is still tried, so an empty pattern matches there.
        EXPECT_EQ(exec(empty, "ab", 2), "[2, 2, ]");
        double ci = jsre_translate("HELLO", "i");
        EXPECT_EQ(exec(ci, "say hello"), "[4, 9, hello]");
        double dot = jsre_translate("a.b", "s");
        EXPECT_EQ(exec(dot, "a\nb"), "[0, 3, a\nb]");
        double nodot = jsre_translate("a.b", "");
        EXPECT_EQ(exec(nodot, "a\nb"), "[]");
        double multi = jsre_translate("^b", "m");
        EXPECT_EQ(exec(multi, "a\nb"), "[2, 3, b]");
    });
}

TEST(Jsre, LookBehindSeesTextBeforeTheStart) {
    on_fresh_thread([] {
        double id = jsre_translate("(?<=\\$)\\d+", "");
        EXPECT_EQ(exec(id, "cost $42"), "[6, 8, 42]");
        // The search starts at 1 but must still see the dollar sign at 0. Cutting the text at the
        // start position would make the look-behind fail.
        EXPECT_EQ(exec(id, "$42", 1), "[1, 3, 42]");
        double neg = jsre_translate("(?<!a)b", "");
        EXPECT_EQ(exec(neg, "abcb"), "[3, 4, b]");
    });
}

TEST(Jsre, NamedGroupsAndBackReferences) {
    on_fresh_thread([] {
        auto in = interp_new();
        double id = jsre_translate("(?<year>\\d{4})(-)\\k<year>", "");
        EXPECT_EQ(exec(id, "x 2024-2024"), "[2, 11, 2024-2024, 2024, -]");
        EXPECT_EQ(exec(id, "2024-2025"), "[]");
        // The list has one slot per group, with the whole match first; the whole match and unnamed
        // groups give empty strings.
        EXPECT_EQ(testing::call(*in, "re_names", {N(id)}), "[, year, ]");
        EXPECT_EQ(testing::call(*in, "re_names", {N(999)}), "[]");
        EXPECT_EQ(testing::call(*in, "re_names", {N(-1)}), "[]");
        EXPECT_EQ(testing::call(*in, "re_names", {}), "[]");
        EXPECT_EQ(testing::call(*in, "re_exec", {N(-1), S("x")}), "[]");
        EXPECT_EQ(testing::call(*in, "re_exec", {}), "[]");
        EXPECT_EQ(testing::call(*in, "re_exec", {N(999), S("x")}), "[]");
        EXPECT_EQ(testing::call(*in, "re_exec", {S("zero"), S("x")}), "error: cannot convert 'zero' to number");
        double uni = jsre_translate("\\u{1F600}|\\u00e9", "");
        EXPECT_EQ(exec(uni, "a😀"), "[1, 2, 😀]");
        EXPECT_EQ(exec(uni, "é"), "[0, 1, é]");
    });
}

// Nested repeats can split forty a's in 2^39 ways, and without a final b a backtracking engine
// would try them in turn. Hitting the limit looks like an ordinary miss to the caller, and the
// same id still matches shorter text afterwards.
TEST(Jsre, StepLimitEndsTheAttemptAsNoMatch) {
    on_fresh_thread([] {
        double id = jsre_translate("(a+)+b", "");
        std::string many(40, 'a');
        EXPECT_EQ(exec(id, many), "[]");
        EXPECT_EQ(exec(id, "aaab"), "[0, 4, aaab, aaa]");
        // Well within the limit: a long but linear match still succeeds.
        double lin = jsre_translate("a+b", "");
        EXPECT_EQ(exec(lin, std::string(10000, 'a') + "b").substr(0, 10), "[0, 10001,");
    });
}

TEST(Jsre, CompileErrorsAreKept) {
    on_fresh_thread([] {
        auto in = interp_new();
        EXPECT_EQ(testing::call(*in, "re_error", {}), "");
        EXPECT_EQ(testing::call(*in, "re_compile", {S("("), S("")}), "-1");
        std::string msg = testing::call(*in, "re_error", {});
        EXPECT_FALSE(msg.empty());
        // The failed compile used up no id, so the first good pattern gets 0. A success does not
        // clear the stored message either, so re_error says nothing about the latest call.
        EXPECT_EQ(testing::call(*in, "re_compile", {S("a"), S("")}), "0");
        EXPECT_EQ(testing::call(*in, "re_error", {}), msg);
        EXPECT_EQ(testing::call(*in, "re_compile", {S("("), S("")}), "-1");  // not cached: fails again
        EXPECT_EQ(testing::call(*in, "re_compile", {}), "1");               // the empty pattern
        EXPECT_EQ(jsre_translate("a\\", ""), -1);
    });
}

// A program that builds patterns from data compiles many distinct ones: the
// thread holds only a bounded number of compiled expressions, and every id
// handed out keeps working, flags and group names included.
TEST(Jsre, ManyDistinctPatternsStayUsableWithBoundedCompiledSet) {
    on_fresh_thread([] {
        const double first = jsre_translate("(?<word>W)0$", "i");
        // Three times the kept number guarantees that most ids have lost their compiled form by
        // the time they are used again.
        const std::size_t count = 3 * kRegexCompiledKept;
        std::vector<double> ids{first};
        for (std::size_t k = 1; k < count; ++k) {
            ids.push_back(jsre_translate("(?<word>w)" + std::to_string(k) + "$", "i"));
            ASSERT_EQ(ids.back(), static_cast<double>(k));
            EXPECT_LE(jsre_compiled_count(), kRegexCompiledKept);
        }
        // Using a dropped id has to compile it again with its original flags: id 0 was written
        // with a capital W and matches "w0" only if i survived. For k = 5 the text "x w5" matches
        // from 2 to 4, and the extra 0 in the second check defeats the $.
        for (std::size_t k = 0; k < count; ++k) {
            const std::string n = std::to_string(k);
            EXPECT_EQ(exec(ids[k], "x w" + n), "[2, " + std::to_string(3 + n.size()) + ", w" + n + ", w]") << k;
            EXPECT_EQ(exec(ids[k], "x w" + n + "0"), "[]") << k;
        }
        EXPECT_EQ(jsre_compiled_count(), kRegexCompiledKept);
        EXPECT_EQ(jsre_group_names(0), (std::vector<std::string>{"", "word"}));
        // The record from text to id outlasts the compiled form, so a repeated pattern never gets
        // a second id.
        EXPECT_EQ(jsre_translate("(?<word>W)0$", "i"), first);

        // A loop over a few patterns keeps answering the same ids.
        for (int round = 0; round < 3; ++round)
            for (std::size_t k = 0; k < 4; ++k)
                EXPECT_EQ(jsre_translate("(?<word>w)" + std::to_string(k + 1) + "$", "i"), ids[k + 1]);
    });
}

TEST(Jsre, TablesArePerThread) {
    // Neither a valid id nor the -1 of a failed compile, so a value never assigned would stand
    // out.
    double first = -2;
    on_fresh_thread([&] {
        first = jsre_translate("x", "");
        jsre_translate("(", "");
    });
    // A different pattern gets the same id here, and the other thread's failed compile is not
    // visible. One pattern has been compiled on this thread, so id 1 is unknown and has no group
    // names.
    on_fresh_thread([&] {
        EXPECT_EQ(jsre_translate("y", ""), first);
        EXPECT_EQ(jsre_last_error(), "");
        EXPECT_FALSE(jsre_group_names(1).has_value());
    });
}

}  // namespace
}  // namespace tovu::runtime
