/*
 * Checks how a song is cut into named sections from the loudness of its notes. Energy is gathered
 * in 16-beat blocks, a clear change from the blocks before opens a new section, and the level and
 * place of that section choose its name. Odd lengths and stray clips are covered too, as is the
 * text form the spans are stored in.
 */
#include "feel/energy_sections.h"

#include <gtest/gtest.h>

#include "feel_fixtures.h"

namespace tovu::feel {
namespace {

using testing::note_at;
using testing::track_with;
using testing::tracks_of;

TEST(EnergySections, EmptySongIsOneVerse) {
    // A zero or NaN length still yields one 16-beat block, so callers get a section even for an
    // empty project.
    EXPECT_EQ(detect_energy_sections({}, 0), (std::vector<SectionSpan>{{"verse", 0, 16}}));
    EXPECT_EQ(detect_energy_sections({}, NAN), (std::vector<SectionSpan>{{"verse", 0, 16}}));
}

TEST(EnergySections, JumpAfterTwoBlocksStartsASection) {
    // The block levels are 0.2, 0.3, 1 and 1, so the jump at the third block opens the chorus at
    // beat 32.
    std::vector<daw::Track> t = tracks_of(track_with("x", {note_at(0, 1, 60, 0.2f), note_at(16, 1, 60, 0.3f),
                                               note_at(32, 1, 60, 1.0f), note_at(48, 1, 60, 1.0f)}));
    EXPECT_EQ(detect_energy_sections(t, 64),
              (std::vector<SectionSpan>{{"verse", 0, 32}, {"chorus", 32, 64}}));
    // A jump at block 1 is ignored; later blocks match the mean before them.
    std::vector<daw::Track> u = tracks_of(track_with("x", {note_at(0, 1, 60, 0.5f), note_at(16, 1, 60, 1.0f),
                                               note_at(32, 1, 60, 0.75f), note_at(48, 1, 60, 0.75f)}));
    // The first two blocks average (0.5 + 1.0) / 2 = 0.75, which the later blocks equal, so
    // nothing splits.
    EXPECT_EQ(detect_energy_sections(u, 64).front().start, 0);
    EXPECT_EQ(detect_energy_sections(u, 64).size(), 1u);
}

TEST(EnergySections, IntroBreakOutroAndTheSongEnd) {
    // Blocks 0.1 0.1 | 1 1 | 0.1 0.1 | 1 1 | 0.1 0.1 (10 blocks, 160 beats)
    std::vector<daw::Note> notes;
    const double e[] = {0.1, 0.1, 1, 1, 0.1, 0.1, 1, 1, 0.1, 0.1};
    for (int b = 0; b < 10; ++b) notes.push_back(note_at(b * 16.0, 1, 60, static_cast<float>(e[b])));
    std::vector<daw::Track> t = tracks_of(track_with("x", notes, 160));
    const auto s = detect_energy_sections(t, 150);
    ASSERT_EQ(s.size(), 5u);
    EXPECT_EQ(s[0].name, "intro");
    EXPECT_EQ(s[1].name, "chorus");
    EXPECT_EQ(s[2].name, "break");
    EXPECT_EQ(s[3].name, "chorus");
    EXPECT_EQ(s[4].name, "outro");
    EXPECT_DOUBLE_EQ(s[4].end, 150);  // the song length, not the block end
}

TEST(EnergySections, NotesOutsideTheSongCountInTheEdgeBlocks) {
    // One note lies before beat 0 and one beyond the song length of 70; neither may index outside
    // the blocks or move the final end.
    std::vector<daw::Track> t = tracks_of(track_with("x", {note_at(-8, 1, 60, 1.0f), note_at(200, 1, 60, 1.0f)}, 300, 0));
    const auto s = detect_energy_sections(t, 70);
    EXPECT_DOUBLE_EQ(s.back().end, 70);
}

TEST(EnergySections, StrayFarClipDoesNotBuildAHugeBlockArray) {
    std::vector<daw::Track> t = tracks_of(track_with("x", {note_at(0, 1), note_at(40, 1)}, 64));
    daw::Clip far = daw::clip_new("far", 1e15, 4);
    t[0].clips.push_back(far);
    daw::Clip inf = daw::clip_new("inf", 0, INFINITY);
    t[0].clips.push_back(inf);
    // The endless clip is passed over, while the far one still counts with its finite end.
    EXPECT_DOUBLE_EQ(finite_song_length(t), 1e15 + 4);
    const auto s = detect_energy_sections(t, finite_song_length(t));
    ASSERT_FALSE(s.empty());
    EXPECT_LE(s.back().end, 16.0 * 3);  // measured up to the last note's block
    EXPECT_FALSE(detect_energy_sections(t, INFINITY).empty());
}

TEST(EnergySections, StoredTextForm) {
    const std::vector<SectionSpan> s = {{"intro", 0, 16}, {"verse", 16, 48.5}};
    // Each span is written as start:end:name, with whole numbers shown without decimals.
    EXPECT_EQ(daw_format_items(s), (std::vector<std::string>{"0:16:intro", "16:48.5:verse"}));
    EXPECT_EQ(format_sections_text(s), "0:16:intro;16:48.5:verse");
    EXPECT_EQ(format_sections_text({}), "");
}

}  // namespace
}  // namespace tovu::feel

namespace tovu::feel {
namespace {

TEST(EnergySections, NamesCannotBreakTheStoredText) {
    // Colons and semicolons separate fields and spans, so inside a name each becomes a space.
    // "Verse: 2" therefore ends up with two spaces.
    EXPECT_EQ(format_sections_text({{"Verse: 2", 0, 16}, {"a;0:8:x", 16, 32}}), "0:16:Verse  2;16:32:a 0 8 x");
}

}  // namespace
}  // namespace tovu::feel
