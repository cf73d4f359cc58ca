/*
 * Checks how a song's form is read from text, shaped and filled with words. read_song_form yields
 * the sections, shape_section_energy and shape_energy_by_arc change their energies in place, and
 * the lyric functions spread a text over the same sections or work out how many bars it needs.
 * Most expected values are exact, so a changed limit, weight or default shows up here.
 */
#include "song/song_form.h"

#include <gtest/gtest.h>

#include "song/song_lyrics.h"
#include "song/song_story.h"

namespace {

using tovu::music::SongSection;
using namespace tovu::song;

TEST(SongForm, ReadsSectionWordsAfterStructure) {
    const auto a = read_song_form("make it pop. Structure: intro 8 verse 16 chorus 8 drop", 1);
    ASSERT_TRUE(a);
    const std::vector<SongSection> want = {{"intro", 0.3, 8}, {"verse", 0.55, 16}, {"chorus", 0.88, 8}, {"drop", 1.0, 8}};
    EXPECT_EQ(*a, want);  // the song form has no drop: 8 bars

    // Reading starts after "form", so "verse 4" is ignored. Hook and refrain both become chorus;
    // "+4" is taken as 4 bars, while 99 is out of range and falls back to the default.
    const auto b = read_song_form("verse 4 form: hook +4 refrain 99 bridge", 1);
    ASSERT_TRUE(b);
    ASSERT_EQ(b->size(), 3u);
    EXPECT_EQ((*b)[0], (SongSection{"chorus", 0.88, 4}));
    EXPECT_EQ((*b)[1], (SongSection{"chorus", 0.88, 8}));  // the song form's first chorus
    EXPECT_EQ((*b)[2], (SongSection{"bridge", 0.5, 8}));

    EXPECT_FALSE(read_song_form("intro verse", 1));
    EXPECT_FALSE(read_song_form("", 0));
    // Without a word such as "structure" or "form" the text is read from its beginning. The two
    // sections above were too few, four are enough. "pre-chorus" must become a build and not be
    // taken for a chorus.
    const auto c = read_song_form("pre-chorus breakdown build 0 outro 65", 0);
    ASSERT_TRUE(c);
    EXPECT_EQ((*c)[0].name, "build");
    EXPECT_EQ((*c)[1], (SongSection{"break", 0.35, 8}));
    EXPECT_EQ((*c)[2].bars, 8u);  // 0 is no bar count
    EXPECT_EQ((*c)[3].bars, 8u);  // 65 is out of range
    EXPECT_EQ(structure_text(*c), "build 8, break 8, build 8, outro 8");
    EXPECT_EQ(structure_text({}), "");
}

TEST(SongForm, EasesJumpsWithoutAReason) {
    std::vector<SongSection> s = {{"intro", 0.3, 4}, {"verse", 0.9, 8}, {"intro", 0.3, 4}, {"chorus", 0.9, 8}};
    // The verse may rise only 0.35 above the intro, so 0.9 becomes 0.3 + 0.35 = 0.65. The chorus
    // makes the same jump from 0.3 and keeps its 0.9. The return value counts the sections
    // changed.
    EXPECT_EQ(shape_section_energy(s), 1u);
    EXPECT_DOUBLE_EQ(s[1].energy, 0.65);
    EXPECT_DOUBLE_EQ(s[3].energy, 0.9);
    std::vector<SongSection> f = {{"chorus", 1.0, 8}, {"outro", 0.2, 4}, {"chorus", 1.0, 8}, {"verse", 0.2, 8}};
    // The outro may fall as far as it likes. The verse after a chorus may fall by 0.45 at most, so
    // 0.2 is raised to 0.55.
    EXPECT_EQ(shape_section_energy(f), 1u);
    EXPECT_DOUBLE_EQ(f[1].energy, 0.2);
    EXPECT_DOUBLE_EQ(f[3].energy, 0.55);
    std::vector<SongSection> none;
    EXPECT_EQ(shape_section_energy(none), 0u);
}

TEST(SongForm, BuildsAndWhoPlays) {
    tovu::music::GeneratedSong house;
    house.genre = "house";
    house.sections = {{"pre", 0.6, 8}, {"drop", 1.0, 8}};
    // A section builds only when the next one is a chorus or drop. The last section has no next
    // one, and an index past the end gives false instead of reading outside the list.
    EXPECT_TRUE(section_builds_to_chorus(house, 0));
    EXPECT_FALSE(section_builds_to_chorus(house, 1));
    EXPECT_FALSE(section_builds_to_chorus(house, 5));
    house.genre = "pop";
    // The same sections do not build in pop, so the genre decides as well.
    EXPECT_FALSE(section_builds_to_chorus(house, 0));
    const SongSection drop{"drop", 1.0, 8};
    const SongSection verse{"verse", 0.3, 8};
    EXPECT_TRUE(part_plays_in_section("warm pad", verse, 1, false));
    // A drop in style 0 silences the pad but keeps the strings.
    EXPECT_FALSE(part_plays_in_section("warm pad", drop, 0, false));
    EXPECT_TRUE(part_plays_in_section("strings", drop, 0, false));
    EXPECT_TRUE(part_plays_in_section("drums", verse, 1, false));
    // At energy 0.3 the drums rest in style 0, though they play in style 1.
    EXPECT_FALSE(part_plays_in_section("drums", verse, 0, false));
    EXPECT_TRUE(part_plays_in_section("synth lead", verse, 1, false));
    // The last argument says the song is sung; the lead then leaves the verse to the voice.
    EXPECT_FALSE(part_plays_in_section("synth lead", verse, 1, true));
}

TEST(SongLyrics, HeadedBlocksGoToTheirSections) {
    const std::vector<SongSection> form = {{"intro", 0.3, 4}, {"verse", 0.5, 8}, {"chorus", 0.9, 8},
                                           {"verse", 0.5, 8}, {"chorus", 0.9, 8}, {"verse", 0.5, 8},
                                           {"outro", 0.3, 4}};
    // Headers are matched by kind, so [Hook] fills the choruses. There are two verse blocks for
    // three verses, so the third takes the first block again. A " / " inside a line becomes a line
    // break, and sections without a block get an empty string.
    const std::string text = "[Verse 1]\nfirst verse\n[Hook]\nthe hook\n\n[verse]\r\nsecond / verse\n";
    const auto placed = place_lyrics_on_sections(text, form);
    const std::vector<std::string> want = {"", "first verse", "the hook", "second\nverse", "the hook", "first verse", ""};
    EXPECT_EQ(placed, want);
}

TEST(SongLyrics, StanzasWithoutHeaders) {
    const std::vector<SongSection> form = {{"verse", 0.5, 8}, {"chorus", 0.9, 8}, {"verse", 0.5, 8}, {"chorus", 0.9, 8}};
    // Verses take the stanzas in turn, while the second stanza is kept as the chorus and repeated.
    EXPECT_EQ(place_lyrics_on_sections("one\n\ntwo\n\nthree", form),
              (std::vector<std::string>{"one", "two", "three", "two"}));
    const std::vector<SongSection> two = {{"verse", 0.5, 8}, {"chorus", 0.9, 8}};
    // A single stanza is divided by lines over the sections, and the odd line goes to the earlier
    // one.
    EXPECT_EQ(place_lyrics_on_sections("a\nb\nc\nd\ne", two), (std::vector<std::string>{"a\nb\nc", "d\ne"}));
    EXPECT_EQ(place_lyrics_on_sections(" \n\n", two), (std::vector<std::string>{"", ""}));
}

TEST(SongLyrics, CountsSyllablesAndLines) {
    // Three syllables in each of two lines. The header and the blank line count as neither, and
    // the final e in "make" and "shine" is silent.
    EXPECT_EQ(count_lyric_syllables("[Chorus]\nhello there\n\nmake it shine\n"), (std::pair<std::uint32_t, std::uint32_t>{6, 2}));
    EXPECT_EQ(syllables_of_line("the rhythm"), 2u);
    EXPECT_EQ(syllables_of_line("beautiful day"), 4u);
    EXPECT_EQ(count_lyric_syllables(""), (std::pair<std::uint32_t, std::uint32_t>{0, 0}));
    // The lyric fitter's syllables: a held "~" and punctuation are not sung,
    // and other scripts count their own syllables.
    EXPECT_EQ(syllables_of_line("la ~ la !"), 2u);
    EXPECT_EQ(syllables_of_line("안녕하세요"), 5u);
    EXPECT_EQ(syllables_of_line("さくら"), 3u);
}

TEST(SongStory, WordsShapesAndTitles) {
    // Both "hero" and "battle" name an arc, and hero is chosen.
    EXPECT_EQ(story_arc_of_text("a hero goes to battle"), "hero");
    EXPECT_EQ(story_arc_of_text("a warm night"), "battle");
    EXPECT_EQ(story_arc_of_text("nothing here"), "");
    std::vector<SongSection> s = {{"verse", 0.5, 8}, {"verse", 0.5, 8}};
    shape_energy_by_arc(s, "fall");
    // The new energy keeps 0.4 of the old value and takes 0.6 from the arc. The first section
    // becomes 0.2 + 0.495 = 0.695 and the second 0.2 + 0.285 = 0.485.
    EXPECT_NEAR(s[0].energy, 0.4 * 0.5 + 0.6 * 0.825, 1e-12);
    EXPECT_NEAR(s[1].energy, 0.4 * 0.5 + 0.6 * 0.475, 1e-12);
    // The arc has five titles, and chapter i of n takes title floor(i x 5 / n), counted from 0.
    // Three chapters take 0, 1 and 3, which skips "Strange Lands"; seven take 0, 0, 1, 2, 2, 3 and
    // 4.
    EXPECT_EQ(chapter_titles_of_arc("journey", 3), (std::vector<std::string>{"Departure", "Open Road", "Crossroads"}));
    EXPECT_EQ(chapter_titles_of_arc("journey", 7),
              (std::vector<std::string>{"Departure", "Departure", "Open Road", "Strange Lands", "Strange Lands",
                                        "Crossroads", "Arrival"}));
    EXPECT_TRUE(chapter_titles_of_arc("hero", 0).empty());
}

}  // namespace

namespace {

TEST(SongLyrics, BarsForLyrics) {
    // 22 syllables in 4 lines at 120 BPM: 4 x ceil((4 + 20) / 16) = 8 bars.
    const std::string block = "la la la la la la\nla la la la la la\nla la la la la\nla la la la la";
    EXPECT_EQ(tovu::song::count_lyric_syllables(block).first, 22u);
    EXPECT_EQ(tovu::song::bars_for_lyrics(block, 120), 8u);
    // Bars come in groups of four, so a single syllable still takes 4.
    EXPECT_EQ(tovu::song::bars_for_lyrics("la", 60), 4u);
    // A header with no sung line needs no bars at all.
    EXPECT_EQ(tovu::song::bars_for_lyrics("[Verse]\n\n", 120), 0u);
}

}  // namespace
