/*
 * Checks how the words of a typed request are turned into places and amounts in a song. A request
 * is first split into words, and the parsers look through that list for bar spans, section kinds
 * or numbers with a unit, giving no value when nothing fits. Section words are then matched
 * against labels, which may be written in other ways or with other names, and the sections
 * themselves come from a text kept in the project's metadata.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "daw/project/model.h"
#include "songan/request_phrases.h"

namespace tovu::songan {
namespace {

// Splits on white space and changes nothing else: case and punctuation stay, so "9-16" and "90bpm"
// reach the parsers as one word.
std::vector<std::string> words_of(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

TEST(RequestPhrases, BarSpans) {
    struct Case {
        const char* words;
        std::optional<std::pair<double, double>> span;
    };
    // Bars count from 1, four beats each, and the last bar is included: 9 to 16 starts at (9 - 1)
    // * 4 = 32 and ends at 16 * 4 = 64. When the end lies before the start, the span is the first
    // bar alone, so 16 9 gives 60 to 64. A word after the number that is no bar is ignored, but a
    // broken range such as 9-x rejects the whole span.
    const std::vector<Case> cases = {
        {"bars 9 to 16", std::pair{32.0, 64.0}}, {"bar 9 through 12", std::pair{32.0, 48.0}},
        {"bars 9 16", std::pair{32.0, 64.0}},    {"bars 16 9", std::pair{60.0, 64.0}},
        {"bar 1", std::pair{0.0, 4.0}},          {"bar 0", std::pair{0.0, 0.0}},
        {"bars nine", std::nullopt},             {"move it to bar", std::nullopt},
        {"bar 9-16", std::pair{32.0, 64.0}},     {"bar 9-x", std::nullopt},
        {"no span here", std::nullopt},          {"bar 5 please", std::pair{16.0, 20.0}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_bar_span(words_of(c.words)), c.span) << c.words;
}

// A request word must be in lower case, while labels match in any case. "build" is no kind for the
// word lookup, yet it works as a kind when labels are matched, where it also finds "Riser".
TEST(RequestPhrases, SectionKindsAndLabels) {
    EXPECT_EQ(section_kind_of_word("middle8"), "bridge");
    EXPECT_EQ(section_kind_of_word("refrain"), "chorus");
    EXPECT_EQ(section_kind_of_word("build"), std::nullopt);
    EXPECT_EQ(section_kind_of_word("Chorus"), std::nullopt);
    EXPECT_TRUE(label_matches_kind("breakdown", "Break"));
    EXPECT_FALSE(label_matches_kind("breakdown", "breaks"));
    EXPECT_TRUE(label_matches_kind("chorus", "Hook 2"));
    EXPECT_TRUE(label_matches_kind("drop", "Dropzone"));
    EXPECT_TRUE(label_matches_kind("build", "Riser"));
    EXPECT_TRUE(words_contain_any(words_of("make it louder"), {"quiet", "louder"}));
    // Words are compared whole, so "loudest" does not count as "louder".
    EXPECT_FALSE(words_contain_any(words_of("make it loudest"), {"louder"}));
}

// The number may stand before the unit or be joined to it, as in 90bpm and 3x. The joined form
// does not work for each unit: 2st gives nothing, and neither does a percent sign for the word
// "percent".
TEST(RequestPhrases, NumbersWithUnits) {
    EXPECT_EQ(number_with_unit(words_of("at 90 bpm"), {"bpm"}), 90.0);
    EXPECT_EQ(number_with_unit(words_of("90bpm"), {"bpm"}), 90.0);
    EXPECT_EQ(number_with_unit(words_of("ninety bpm"), {"bpm"}), std::nullopt);
    EXPECT_EQ(number_with_unit(words_of("repeat 3 times"), {"times", "x", "more"}), 3.0);
    EXPECT_EQ(number_with_unit(words_of("repeat 3x"), {"times", "x", "more"}), 3.0);
    EXPECT_EQ(number_with_unit(words_of("up 2st"), {"st"}), std::nullopt);
    EXPECT_EQ(number_with_unit(words_of("10%"), {"percent"}), std::nullopt);
}

TEST(RequestPhrases, RulerSectionsKeepGoodPiecesInOrder) {
    daw::Project p;
    EXPECT_TRUE(ruler_sections(p).empty());
    // Pieces are start:end:name, split at semicolons. A bad piece is dropped without ending the
    // reading: one has no fields, one has a start and end that are not both numbers, and one has a
    // field too many. Spaces around the fields are trimmed.
    p.meta.emplace_back("sections", "0:32:Intro;32:64:Verse 1;bad;64:x:Chorus; 64 : 96.5 : Drop ;1:2:3:4");
    // A second entry under the same name is not read; the first one found wins.
    p.meta.emplace_back("sections", "0:4:Ignored");
    const auto got = ruler_sections(p);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].name, "Intro");
    EXPECT_EQ(got[1].name, "Verse 1");
    EXPECT_EQ(got[1].start, 32.0);
    EXPECT_EQ(got[1].end, 64.0);
    EXPECT_EQ(got[2].name, "Drop");
    EXPECT_EQ(got[2].end, 96.5);
}

TEST(RequestPhrases, SectionsMatchingAWord) {
    // The position in this list is what the table below expects, so adding or moving a span
    // changes the numbers there.
    const std::vector<feel::SectionSpan> spans = {{"Intro", 0, 16},     {"Verse 1", 16, 48}, {"Hook", 48, 64},
                                                  {"Riser", 64, 72},    {"Break", 72, 80},   {"Chorus 2", 80, 96},
                                                  {"Middle 8", 96, 128}, {"Ending", 128, 144}};
    struct Case {
        const char* word;
        std::vector<std::size_t> found;
    };
    const Case cases[] = {{"chorus", {2, 5}}, {"build", {3}},  {"breakdown", {4}}, {"bridge", {6}},
                          {"outro", {7}},     {"intro", {0}},  {"drop", {}},       {"verse", {1}}};
    for (const Case& c : cases) {
        std::vector<std::size_t> got;
        // The matches are pointers into the caller's list, so subtracting its start gives the
        // index. They stay good only while that list lives and is not resized.
        for (const feel::SectionSpan* s : sections_matching_word(spans, c.word)) got.push_back(static_cast<std::size_t>(s - spans.data()));
        EXPECT_EQ(got, c.found) << c.word;
    }
    EXPECT_TRUE(section_word_test("HOOK B", "chorus"));
    // Sharing the stem "break" is not enough to count as a breakdown.
    EXPECT_FALSE(section_word_test("breakbeat", "breakdown"));
    EXPECT_TRUE(sections_matching_word({}, "chorus").empty());
}

}  // namespace
}  // namespace tovu::songan
