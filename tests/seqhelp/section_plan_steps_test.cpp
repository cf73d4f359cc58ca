/*
 * Tests the steps that lay out a song plan: placing sections on the beat line, naming them, and
 * describing riffs and layers in words. Four beats make a bar, but the helpers differ in how they
 * turn beats into bar numbers, and the cases are chosen to expose that. NaN and huge inputs appear
 * repeatedly because the results are integers and must stay within range.
 */
#include "seqhelp/section_plan_steps.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tovu::seqhelp {
namespace {

using music::SongSection;

TEST(SectionPlanSteps, StartBeatsRunFromTheCallersStart) {
    struct Case {
        std::vector<std::uint32_t> bars;
        double running;
        std::vector<double> starts;
        double left;
    };
    // Sections of 4, 8 and 8 bars start at 0, 16 and 48, and the running position ends at 80. A
    // section of zero bars adds nothing, so the next one shares its start.
    const Case cases[] = {
        {{4, 8, 8}, 0.0, {0, 16, 48}, 80},
        {{}, 12.0, {}, 12},  // nothing to walk: the running start stays
        {{1}, 2.5, {2.5}, 6.5},
        {{0, 2}, 0.0, {0, 0}, 8},
    };
    for (const Case& c : cases) {
        std::vector<SongSection> sections;
        for (const std::uint32_t b : c.bars) sections.push_back({"s", 0.5, b});
        // The call advances this variable through a reference, so it works on a copy of the
        // constant case and is compared with the expected end afterwards.
        double running = c.running;
        EXPECT_EQ(section_start_beats(sections, running), c.starts);
        EXPECT_EQ(running, c.left);
    }
}

TEST(SectionPlanSteps, StructureWordsAndRoles) {
    const SongSection sections[] = {{"intro", 0.2, 8}, {"verse", 0.5, 16}};
    EXPECT_EQ(section_structure_words(sections), (std::vector<std::string>{"intro 8", "verse 16"}));
    EXPECT_TRUE(section_structure_words({}).empty());

    const std::string names[] = {"bass", "drums", "pad"};
    const std::vector<music::PartRole> roles = part_roles_of_names(names);
    EXPECT_EQ(roles, (std::vector<music::PartRole>{music::kRoleBass, music::kRoleDrums, music::kRolePad}));
}

TEST(SectionPlanSteps, FirstTextNotMainMovement) {
    struct Case {
        std::vector<std::string> texts;
        std::optional<std::string> first;
    };
    // Any text beginning with "main movement" is passed over, whatever follows it. The match is
    // case-sensitive, so "Main movement" qualifies.
    const Case cases[] = {
        {{"main movement", "main movement: the tempo", "coda: slower"}, "coda: slower"},
        {{"main movement", "main movement!"}, std::nullopt},
        {{"main move", "x"}, "main move"},  // shorter than the prefix: qualifies
        {{"Main movement"}, "Main movement"},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(first_text_not_main_movement(c.texts), c.first);
}

TEST(SectionPlanSteps, SpanBarLabels) {
    // The label is the length over 4, rounded, plus 1: 6 gives 1.5, then 2, then label 3, while
    // 5.9 stays at 2. Halves round away from zero, so -2 gives -1 and label 0. For 1e300 the label
    // stops at the largest 64-bit value instead of wrapping.
    const std::pair<double, double> spans[] = {
        {0, 0}, {0, 4}, {0, 6}, {0, 5.9}, {0, -2}, {0, -2.1}, {0, std::nan("")}, {0, 1e300},
    };
    EXPECT_EQ(span_bar_labels(spans), (std::vector<std::string>{"1", "2", "3", "2", "0", "0", "1",
                                                                 "9223372036854775807"}));
}

TEST(SectionPlanSteps, SectionsFromSpans) {
    const music::TimedSpan spans[] = {
        {"intro", 0, 2}, {"verse", 0, 10}, {"drop", 16, 48}, {"odd", 0, std::nan("")}, {"back", 8, 0},
    };
    const std::vector<SongSection> out = sections_from_spans(spans);
    ASSERT_EQ(out.size(), 5u);
    // 10 beats are 2.5 bars and round up to 3, not to the even 2. NaN and the backwards span both
    // fall back to one bar.
    const std::uint32_t bars[] = {1, 3, 8, 1, 1};
    for (std::size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i].name, spans[i].name);
        EXPECT_EQ(out[i].energy, 0.6);
        EXPECT_EQ(out[i].bars, bars[i]) << spans[i].name;
    }
}

TEST(SectionPlanSteps, OffsetEnergiesStayInRange) {
    const SongSection sections[] = {{"a", 0.5, 4}, {"b", 0.9, 4}, {"c", 0.1, 4}, {"d", std::nan(""), 4}};
    const std::vector<double> up = offset_section_energies(sections, 0.2);
    EXPECT_DOUBLE_EQ(up[0], 0.7);
    // 0.9 + 0.2 passes 1 and is limited to it. NaN is not replaced, as the check on the last entry
    // shows.
    EXPECT_EQ(up[1], 1.0);
    EXPECT_DOUBLE_EQ(up[2], 0.30000000000000004);
    EXPECT_TRUE(std::isnan(up[3]));
    const std::vector<double> down = offset_section_energies(sections, -0.3);
    EXPECT_EQ(down[2], 0.0);
}

TEST(SectionPlanSteps, RiffArrangementAndAcapellaLines) {
    // Bar numbers are rounded down here, then 1 is added: beat 30 is 7.5, so bar 8, and beat -2 is
    // -0.5, so bar 0. The repeat note follows a first field of 0, which is why even the opening
    // line carries it.
    const PatternOccurrence riffs[] = {
        {0, 30, 4}, {1, 30, 4}, {2, 0, 8}, {0, std::nan(""), 2}, {3, 1e300, 1}, {3, -2, 1},
    };
    EXPECT_EQ(riff_description_lines(riffs),
              (std::vector<std::string>{"4 bars at bar 8 (a repeat of the first)", "4 bars at bar 8", "8 bars at bar 1",
                                        "2 bars at bar 1 (a repeat of the first)", "1 bars at bar 9223372036854775807",
                                        "1 bars at bar 0"}));
    EXPECT_TRUE(riff_description_lines({}).empty());

    // Just the amount above zero reads as "more"; zero itself counts as "less".
    const ArrangementWord words[] = {{0, "bass"}, {0.5f, "drums"}, {-1, "pad"}};
    EXPECT_EQ(arrangement_word_lines(words), (std::vector<std::string>{"less bass", "more drums", "less pad"}));

    // A build gets 2 with either flag, a drop gets 2 only while its flag is false, and other names
    // get 1. "Drop" with a capital is not recognised as a drop.
    const AcapellaSection sections[] = {
        {"intro", false}, {"build", false}, {"build", true}, {"drop", false}, {"drop", true}, {"Drop", false},
    };
    EXPECT_EQ(acapella_section_layers(sections), (std::vector<std::uint8_t>{1, 2, 2, 2, 1, 1}));
}

}  // namespace
}  // namespace tovu::seqhelp
