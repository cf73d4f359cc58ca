/*
 * Pairs song sections with feel records by position and turns section lengths in bars into spans
 * in beats. The pairing ends with the shorter list, so surplus sections get no record and an empty
 * list gives an empty result.
 */
#include "arrange/section_feels.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace tovu::arrange;
using tovu::assist::SectionFeel;
using tovu::music::SongSection;

// The six values of the second record all differ, so a field copied from the wrong place shows up
// in the checks on index 1.
const std::vector<SectionFeel> kFeels = {{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f},
                                         {-0.5f, 0.9f, 0.8f, 0.7f, 0.2f, 0.3f},
                                         {0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.9f}};

TEST(SectionFeels, OneRecordPerSectionWithAFeelInTheArcsOrder) {
    // The starts follow from the lengths at four beats a bar: the verse begins at 16 and ends at
    // 16 + 8 * 4 = 48.
    const std::vector<SongSection> sections = {{"intro", 0.3, 4}, {"verse", 0.5, 8}, {"chorus", 0.9, 8}, {"outro", 0.2, 2}};
    const std::vector<double> starts = {0, 16, 48, 80};
    const std::vector<VoiceSection> got = section_feels(sections, starts, kFeels);
    ASSERT_EQ(got.size(), 3u);  // four sections, three feels
    EXPECT_EQ(got[1].start, 16);
    EXPECT_EQ(got[1].end, 48);
    // valence, intensity, the unread third value, push, air, room.
    EXPECT_EQ(got[1].valence, -0.5f);
    EXPECT_EQ(got[1].intensity, 0.9f);
    EXPECT_EQ(got[1].unused, 0.8f);
    EXPECT_EQ(got[1].push, 0.7f);
    EXPECT_EQ(got[1].air, 0.2f);
    EXPECT_EQ(got[1].room, 0.3f);
    EXPECT_TRUE(section_feels(sections, starts, {}).empty());
}

TEST(SectionFeels, RulerSpansAndFeelsTakenTogether) {
    const std::vector<tovu::feel::SectionSpan> ruler = {{"A", 0, 32}, {"B", 32, 40}};
    const std::vector<VoiceSection> got = ruler_section_feels(ruler, kFeels);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].start, 32);
    EXPECT_EQ(got[1].end, 40);
    EXPECT_EQ(got[1].room, 0.3f);
    // One feel for two spans leaves the second span without a record.
    EXPECT_EQ(ruler_section_feels(ruler, std::span(kFeels).first(1)).size(), 1u);
}

TEST(SectionFeels, RulerSectionsFromTheSongEndFourBeatsABar) {
    const std::vector<SongSection> sections = {{"intro", 0.3, 8}, {"drop", 1.0, 4}};
    // The third start has no section and must not be used as an end: the drop ends at 32 + 4 * 4 =
    // 48, not at 99.
    const std::vector<double> starts = {0, 32, 99};
    const auto got = ruler_sections_from_song(sections, starts);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], (tovu::songan::RulerSection{"intro", 0, 32}));
    EXPECT_EQ(got[1], (tovu::songan::RulerSection{"drop", 32, 48}));
    EXPECT_TRUE(ruler_sections_from_song(sections, {}).empty());
}

}  // namespace
