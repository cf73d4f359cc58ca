/*
 * Checks how measured sections get names such as intro, verse, chorus and drop. The labeller sees
 * the whole list at once, because a name depends on neighbours, on position and on whether the
 * same group returns, not just on a section's own figures. It gives one label per section in the
 * same order. A second, smaller step maps such labels to the names used for song sections.
 */
#include <gtest/gtest.h>

#include "songan/section_labels.h"

namespace tovu::songan {
namespace {

using music::SectionStats;

// The defaults describe a plain section of eight bars with middling activity, so a row in the
// table spells out only the figures its case turns on. The order is group, energy, activity, bars,
// empty, rise, build.
SectionStats sec(std::uint64_t group, double energy, double activity = 0.5, std::uint64_t bars = 8,
                 bool empty = false, double rise = 0, double build = 0) {
    SectionStats s;
    s.group = group;
    s.energy = energy;
    s.activity = activity;
    s.bars = bars;
    s.empty = empty;
    s.rise = rise;
    s.build = build;
    return s;
}

struct LabelCase {
    const char* what;
    std::vector<SectionStats> sections;
    std::vector<std::string> labels;
};

TEST(SectionLabels, Table) {
    // Sections with the same group number are the same material, and the loud returning group
    // becomes the chorus. Length decides between close names: an empty section after a chorus is a
    // drop at 4 bars and a break at 3. A section leading into a chorus can be a build or a pre at
    // 4 bars, but at 9 it stays a verse even with rise and build set. Finding a build renames the
    // whole chorus group: verse, build, chorus, verse, chorus becomes verse, build, drop, verse,
    // drop.
    const std::vector<LabelCase> cases = {
        {"no sections", {}, {}},
        {"one empty section is an intro", {sec(0, 0, 0, 8, true)}, {"intro"}},
        {"one loud section is a chorus", {sec(0, 1)}, {"chorus"}},
        {"one silent section is a verse", {sec(0, 0)}, {"verse"}},
        {"two loud sections of one group", {sec(0, 1), sec(0, 1)}, {"chorus", "chorus"}},
        {"empty middle after a chorus, 4 bars: drop",
         {sec(0, 0.5), sec(1, 1), sec(2, 0, 0, 4, true), sec(1, 1)},
         {"intro", "chorus", "drop", "chorus"}},
        {"empty middle after a chorus, 3 bars: break",
         {sec(0, 0.5), sec(1, 1), sec(2, 0, 0, 3, true), sec(1, 1)},
         {"intro", "chorus", "break", "chorus"}},
        {"empty middle before any chorus: break",
         {sec(0, 0.5), sec(2, 0, 0, 8, true), sec(1, 1), sec(1, 1)},
         {"intro", "break", "chorus", "chorus"}},
        {"quiet start with a lively later part stays an intro",
         {sec(0, 0.5, 0.1), sec(1, 1, 0.9), sec(0, 0.5, 0.1), sec(1, 1, 0.9)},
         {"intro", "chorus", "verse", "chorus"}},
        {"a build before a chorus turns the chorus group into drops",
         {sec(0, 0.5), sec(2, 0.6, 0.5, 4, false, 0, 0.5), sec(1, 1), sec(0, 0.5), sec(1, 1)},
         {"verse", "build", "drop", "verse", "drop"}},
        {"nine bars before a chorus is neither pre nor build",
         {sec(0, 0.5), sec(2, 0.6, 0.5, 9, false, 0.3, 0.5), sec(1, 1), sec(0, 0.5), sec(1, 1)},
         {"verse", "verse", "chorus", "verse", "chorus"}},
        {"a rising short section between verse and chorus is a pre",
         {sec(0, 0.5), sec(2, 0.6, 0.5, 4, false, 0.1, 0), sec(1, 1), sec(0, 0.5), sec(1, 1)},
         {"verse", "pre", "chorus", "verse", "chorus"}},
        {"two sections: no intro or outro", {sec(0, 0.3), sec(1, 1)}, {"verse", "chorus"}},
        {"quiet last section is an outro", {sec(0, 0.5), sec(1, 1), sec(1, 1), sec(2, 0.3)},
         {"intro", "chorus", "chorus", "outro"}},
        {"a first section that returns before the end is not an intro",
         {sec(0, 0.5), sec(1, 1), sec(0, 0.5), sec(1, 1), sec(2, 0.3)},
         {"verse", "chorus", "verse", "chorus", "outro"}},
        {"a first section that returns only as the last is an intro",
         {sec(0, 0.5), sec(1, 1), sec(1, 1), sec(0, 0.5)},
         {"intro", "chorus", "chorus", "outro"}},
    };
    // The case text is printed on failure, since the label lists alone do not tell which rule
    // broke.
    for (const auto& c : cases) EXPECT_EQ(label_sections(c.sections), c.labels) << c.what;
}

// "pre" has no name of its own here and becomes a build, known names pass through, and an unknown
// one such as "solo" falls back to verse.
TEST(SectionLabels, SongSectionNames) {
    EXPECT_EQ(song_section_name("pre"), "build");
    EXPECT_EQ(song_section_name("drop"), "drop");
    EXPECT_EQ(song_section_name("solo"), "verse");
}

}  // namespace
}  // namespace tovu::songan
