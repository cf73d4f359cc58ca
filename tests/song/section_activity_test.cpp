/*
 * Checks which parts sound in which sections. The table from part_section_activity has to agree
 * row by row with section_activity_flags and cell by cell with part_plays_in_section, so the three
 * cannot drift apart. Exact flags for bass and riser then pin the rules themselves, and
 * structure_text is checked at the end.
 */
#include "song/song_form.h"

#include <gtest/gtest.h>

namespace {

using tovu::music::SongSection;
using namespace tovu::song;

TEST(SectionActivity, FlagsFollowPartPlaysInSection) {
    const SongSection sections[] = {
        {"intro", 0.2, 8}, {"verse", 0.5, 16}, {"chorus", 0.9, 8}, {"drop", 1.0, 8}, {"build", 0.35, 4},
    };
    const std::string names[] = {"bass", "drums", "warm pad", "riser", "lead"};
    struct Case {
        std::uint8_t style;
        bool vocal;
    };
    const Case cases[] = {{0, false}, {1, false}, {2, true}};
    for (const Case& c : cases) {
        const auto table = part_section_activity(names, sections, c.style, c.vocal);
        // One row per part and one flag per section. These sizes are asserted, not just expected,
        // because the loops below index by them.
        ASSERT_EQ(table.size(), std::size(names));
        for (std::size_t p = 0; p < std::size(names); ++p) {
            ASSERT_EQ(table[p].size(), std::size(sections));
            EXPECT_EQ(table[p], section_activity_flags(names[p], sections, c.style, c.vocal));
            for (std::size_t s = 0; s < std::size(sections); ++s)
                EXPECT_EQ(table[p][s], part_plays_in_section(names[p], sections[s], c.style, c.vocal) ? 1 : 0)
                    << names[p] << " in " << sections[s].name;
        }
    }
    // Bass plays from energy 0.4 on; the riser only in builds and, in style 0, in the intro and the
    // chorus sections, a drop among them.
    EXPECT_EQ(section_activity_flags("bass", sections, 0, false), (std::vector<std::uint8_t>{0, 1, 1, 1, 0}));
    EXPECT_EQ(section_activity_flags("riser", sections, 0, false), (std::vector<std::uint8_t>{1, 0, 1, 1, 1}));
    EXPECT_EQ(section_activity_flags("riser", sections, 1, false), (std::vector<std::uint8_t>{0, 0, 0, 0, 1}));
    // No parts give no rows, and no sections give an empty row.
    EXPECT_TRUE(part_section_activity({}, sections, 0, false).empty());
    EXPECT_TRUE(section_activity_flags("bass", {}, 0, false).empty());
}

TEST(SectionActivity, StructureTextJoinsTheStructureWords) {
    // Only the name and the bar count are written; the energy is left out.
    EXPECT_EQ(structure_text({{"intro", 0.3, 8}, {"verse", 0.5, 16}, {"chorus", 0.9, 8}}), "intro 8, verse 16, chorus 8");
    EXPECT_EQ(structure_text({}), "");
}

}  // namespace
