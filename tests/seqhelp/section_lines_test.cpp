/*
 * Exercises the conversions between beat spans and sections counted in bars, and the text lines
 * built from either. A bar is four beats throughout, so lengths are divided or multiplied by 4.
 * Where two lists are walked together, the shorter one sets the length of the result. The
 * remaining cases fix number formatting, label letters and colour texts character by character.
 */
#include "seqhelp/section_lines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tovu::seqhelp {
namespace {

// The two label widths differ on purpose of the cases below: a 64-bit label can hold ~0ull, which
// must still end at Z rather than wrap to a small letter.
struct LabelledSegment {
    std::uint64_t label;
};
struct LabelledItem {
    std::uint8_t label;
};

TEST(SectionLines, SpansRoundToBarsWithinLimits) {
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    // Bars are the length divided by 4, rounded, then held between 1 and 4294967295. The backwards
    // span gives -1.5 and is raised to 1. The last row gives 4294967295.25, which sits just at the
    // upper limit.
    struct Case {
        double start, end;
        std::uint32_t bars;
    } cases[] = {
        {0, 6, 2},            // 1.5 bars round up
        {0, 2, 1},            // 0.5 rounds away from zero
        {0, 0, 1},            // empty span still one bar
        {0, 16, 4},
        {10, 4, 1},           // backwards
        {0, nan, 1},
        {0, inf, 4294967295u},
        {0, 1e300, 4294967295u},
        {0, 4.0 * 4294967295.0 + 1.0, 4294967295u},
    };
    for (const Case& c : cases) {
        const NamedSpan spans[] = {{"v", c.start, c.end}};
        const auto plain = spans_to_song_sections(spans);
        ASSERT_EQ(plain.size(), 1u);
        EXPECT_EQ(plain[0].bars, c.bars) << c.start << ".." << c.end;
        // Without an energy list, the section gets a fixed 0.5.
        EXPECT_EQ(plain[0].energy, 0.5);
        EXPECT_EQ(plain[0].name, "v");
        const double energy[] = {0.9};
        const auto with = spans_to_song_sections_with_energy(spans, energy);
        ASSERT_EQ(with.size(), 1u);
        EXPECT_EQ(with[0].bars, c.bars) << c.start << ".." << c.end;
        EXPECT_EQ(with[0].energy, 0.9);
    }
}

TEST(SectionLines, SectionsAndSpansAreInverseForWholeBars) {
    const music::SongSection sections[] = {{"chorus", 0.8, 8}, {"outro", 0.2, 2}};
    // The chorus runs 8 * 4 = 32 beats from 16 to 48, where the outro starts. Going back, 32 / 4
    // restores the 8 bars, so the round trip loses nothing.
    const double starts[] = {16.0, 48.0};
    const auto spans = song_sections_to_spans(sections, starts);
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[0].start, 16.0);
    EXPECT_EQ(spans[0].end, 48.0);
    const double energies[] = {0.8, 0.2};
    const auto back = spans_to_song_sections_with_energy(spans, energies);
    EXPECT_EQ(back, (std::vector<music::SongSection>(std::begin(sections), std::end(sections))));
    // Paired walks stop at the shorter list.
    EXPECT_EQ(song_sections_to_spans(sections, std::span<const double>(starts, 1)).size(), 1u);
    EXPECT_EQ(spans_to_song_sections_with_energy(spans, std::span<const double>()).size(), 0u);
}

TEST(SectionLines, TemplateCoverageNeedsALongEnoughSpan) {
    const std::vector<std::string> words = {"drop"};
    // The word "drop" covers a "chorus" span but not a "verse", so matching goes beyond equal
    // text. Length matters too: 0.04 fails and 0.05 passes.
    const std::vector<NamedSpan> spans = {{"chorus", 0, 16}, {"chorus", 0, 0.04}, {"verse", 0, 16}, {"chorus", 0, 0.05}};
    EXPECT_EQ(spans_covered_by_template(words, spans), (std::vector<bool>{true, false, false, true}));
}

TEST(SectionLines, LabelLetters) {
    // Labels 0 to 25 map to A to Z, and larger ones stay at Z.
    const LabelledSegment segments[] = {{0}, {1}, {24}, {25}, {26}, {~0ull}};
    EXPECT_EQ(segment_label_letters(std::span<const LabelledSegment>(segments)),
              (std::vector<std::string>{"A", "B", "Y", "Z", "Z", "Z"}));
    const LabelledItem items[] = {{2}, {200}, {0}};
    // The number is a limit on items taken: 2 leaves out the last label, and 9 exceeds the list
    // and takes all three.
    EXPECT_EQ(item_label_letters(std::span<const LabelledItem>(items), 2), (std::vector<std::string>{"C", "Z"}));
    EXPECT_EQ(item_label_letters(std::span<const LabelledItem>(items), 9).size(), 3u);
}

TEST(SectionLines, SpanAndSectionLines) {
    const NamedSpan spans[] = {{"intro", 0, 16}, {"drop", 16.25, 100000}};
    // Whole numbers print without a decimal point, and 100000 is written out in full rather than
    // with an exponent.
    EXPECT_EQ(span_label_lines(spans), (std::vector<std::string>{"0:16:intro", "16.25:100000:drop"}));
    const music::SongSection sections[] = {{"verse", 0.5, 2}};
    const double starts[] = {0.5};
    // The end is 0.5 + 2 * 4 = 8.5 beats.
    EXPECT_EQ(section_span_lines(sections, starts), (std::vector<std::string>{"0.5:8.5:verse"}));
    const BarSection bars[] = {{"bridge", 2, 3.5}};
    // Here both values are bar positions and may be fractional: 3.5 bars is beat 14.
    EXPECT_EQ(bar_span_label_lines(bars), (std::vector<std::string>{"8:14:bridge"}));
    EXPECT_EQ(section_number_text(0.1), "0.1");
    EXPECT_EQ(section_number_text(-3), "-3");
}

TEST(SectionLines, TextLines) {
    const music::SongSection sections[] = {{"verse", 0.5, 8}, {"chorus", 0.9, 4}};
    const std::string texts[] = {"soft", "loud", "unpaired"};
    EXPECT_EQ(section_equals_text_lines(sections, texts),
              (std::vector<std::string>{"verse = soft", "chorus = loud"}));
    EXPECT_EQ(text_and_bars_lines(texts, sections), (std::vector<std::string>{"soft 8", "loud 4"}));
    const TextPair pairs[] = {{"key", "A minor"}, {"Lead", ""}, {"Pad", "warm"}};
    EXPECT_EQ(key_value_lines(pairs, 1), (std::vector<std::string>{"key = A minor"}));
    EXPECT_EQ(key_value_lines(pairs, 99).size(), 3u);
    // An empty detail drops the parentheses as well, leaving the bare name.
    EXPECT_EQ(name_with_detail_texts(pairs), (std::vector<std::string>{"key (A minor)", "Lead", "Pad (warm)"}));
}

TEST(SectionLines, NoteEventLinesWriteTheWeightWithTwoDecimals) {
    // The line order differs from the field order: the pitch, last in the initialiser, is written
    // before the weight. 0.005 prints as 0.01 because its nearest double is slightly above 0.005.
    const music::TheoryNote notes[] = {{1.0, 0.5, 0.5, 60}, {2.25, 1.0, 1.0, 127}, {0, 0.125, 0.005, 0}};
    EXPECT_EQ(note_event_text_lines(notes),
              (std::vector<std::string>{"1,0.5,60,0.50", "2.25,1,127,1.00", "0,0.125,0,0.01"}));
}

TEST(SectionLines, ColoursAndCountInMarks) {
    const std::uint8_t classes[] = {0, 1, 11};
    // The colour comes from the callback. For class 11 each component is multiplied by 11: 11, 22
    // and 33 are 0b, 16 and 21 in hex.
    const auto texts = pitch_class_colour_texts(std::span<const std::uint8_t>(classes),
                                                [](std::uint8_t pc) { return std::uint32_t(pc) * 0x010203u; });
    EXPECT_EQ(texts, (std::vector<std::string>{"\"#000000\"", "\"#010203\"", "\"#0b1621\""}));
    EXPECT_EQ(texts[0].size(), 9u);
    // Only the low 24 bits are written, so the leading FF disappears and the leading zeros of
    // 00ab12 stay.
    EXPECT_EQ(quoted_hex_colour(0xFF00AB12u), "\"#00ab12\"");
    const double run[] = {3, 2, 1};
    // One mark appears per element; the values 3, 2, 1 have no effect on the text.
    EXPECT_EQ(count_in_marks(run), (std::vector<std::string>(3, "\u25CF")));
    EXPECT_TRUE(count_in_marks(std::span<const double>()).empty());
}

}  // namespace
}  // namespace tovu::seqhelp
