/*
 * Checks small text, number and list helpers against literal inputs. Filters are held to
 * case-sensitive comparison of the whole string, and lookups that find nothing have to come back
 * empty rather than with a default value. The tests share no state; the two structs at the top
 * just supply elements for the list helpers.
 */
#include "seqhelp/word_steps.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tovu::seqhelp {
namespace {

struct CodedEntry {
    std::uint8_t code;
};
struct NamedEntry {
    std::string name;
    int payload;
};

TEST(WordSteps, FiltersCompareExactly) {
    EXPECT_EQ(bytes_replaced("a_b_c", '_', ' '), "a b c");
    EXPECT_EQ(non_empty_texts({"", " ", "x"}), (std::vector<std::string>{" ", "x"}));
    EXPECT_EQ(verdicts_except_in_tune({"in tune", "In tune", "in tune ", "sharp"}),
              (std::vector<std::string>{"In tune", "in tune ", "sharp"}));
    const std::vector<CodedEntry> taken{{2}, {5}};
    EXPECT_EQ(codes_not_taken({1, 2, 3, 5}, std::span(taken)), (std::vector<std::uint8_t>{1, 3}));
    // An empty brace list gives the template nothing to deduce from, so the entry type is spelled
    // out.
    EXPECT_EQ(codes_not_taken<CodedEntry>({1, 2}, {}), (std::vector<std::uint8_t>{1, 2}));
    // The doubled synth shows that the first match wins (payload 2, not 4). Nova with a capital
    // survives the filter, which leaves 3 of 4.
    const std::vector<NamedEntry> kinds{{"nova", 1}, {"synth", 2}, {"Nova", 3}, {"synth", 4}};
    EXPECT_EQ(entries_except_nova(kinds).size(), 3u);
    EXPECT_EQ(entry_named(std::span(kinds), "synth")->payload, 2);
    EXPECT_FALSE(entry_named(std::span(kinds), "synt"));
}

TEST(WordSteps, NumbersOfCommandWords) {
    // Blanks around a number are accepted, but a decimal comma, blank text and the word nan give
    // no value.
    struct Case {
        std::string text;
        std::optional<double> want;
    } const cases[] = {{" 1.5", 1.5}, {"1,5", std::nullopt}, {"-2e3 ", -2000.0}, {"", std::nullopt},
                       {"   ", std::nullopt}, {"nan", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(number_of_text(c.text), c.want) << c.text;

    EXPECT_EQ(number_pair_of_text("3:2"), (std::pair{3.0f, 2.0f}));
    // The blank in "3: 2" is refused here, although number_of_text accepts " 1.5".
    for (const char* bad : {"3:2:1", ":2", "3", "3: 2"}) EXPECT_FALSE(number_pair_of_text(bad)) << bad;
}

TEST(WordSteps, RedesignWordSkipsParameterClassWords) {
    const std::vector<std::string> words{"brighter", "bass", "warm"};
    auto class_of = [](const std::string& w) { return w == "brighter"; };
    auto target_of = [](const std::string& w) { return w == "brighter" || w == "bass" || w == "warm"; };
    // Both predicates accept brighter, and the class test overrides the target test, so the search
    // moves on to bass.
    EXPECT_EQ(first_redesign_target_word(std::span(words), class_of, target_of), "bass");
    auto nothing = [](const std::string&) { return false; };
    EXPECT_FALSE(first_redesign_target_word(std::span(words), class_of, nothing));
}

TEST(WordSteps, LabelsMarksAndSmallTests) {
    const std::vector<std::pair<std::string, int>> seen{{"kick", 0}, {"snare", 1}, {"kick", 2}};
    EXPECT_EQ(repeat_count_label(std::span(seen), "kick"), "2 kick");
    EXPECT_FALSE(repeat_count_label(std::span(seen), "hat"));
    EXPECT_TRUE(single_byte_text_item(std::pair<std::string, int>{"a", 1}));
    EXPECT_FALSE(single_byte_text_item(std::pair<std::string, int>{"ab", 1}));
    EXPECT_TRUE(is_x_char({3, U'x'}));
    EXPECT_FALSE(is_x_char({3, U'X'}));
    EXPECT_TRUE(longer_than_3("abcd"));
    EXPECT_FALSE(longer_than_3("abc"));
    struct Section {
        std::string name;
    };
    EXPECT_TRUE(section_named_drop(std::optional<Section>{{"drop"}}));
    EXPECT_FALSE(section_named_drop(std::optional<Section>{}));
    // 0x0E48, 0x0E49 and 0x0E4D are skipped while 0x0E4E is returned, so the skipped marks end at
    // 0x0E4D.
    const std::vector<char32_t> marked{0x0E48, 0x0E01}, beyond{0x0E4E}, only{0x0E49, 0x0E4D};
    EXPECT_EQ(first_non_tone_mark(marked), char32_t{0x0E01});
    EXPECT_EQ(first_non_tone_mark(beyond), char32_t{0x0E4E});
    EXPECT_FALSE(first_non_tone_mark(only));
}

}  // namespace
}  // namespace tovu::seqhelp
