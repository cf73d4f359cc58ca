/*
 * Checks the planning of a song cycle from its text pieces up to the whole. Lyrics are split into
 * blocks, a theme is found in free text, and a motif is made and written as "notes:" text that can
 * be read back. plan_song_cycle then yields one movement per song, each with its own settings
 * line, tempo and motif text, and describe_song_cycle sums the cycle up. The planning is seeded,
 * so equal inputs must give equal settings.
 */
#include "song/song_cycle.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace tovu::song;

TEST(SongCycle, LyricBlocksSplitAtSeparatorsAndHeadings) {
    // A "#" line or a fully bracketed line starts a block and names it, while "---" starts one
    // without a name. The last bracket is never closed, so that line stays a lyric. Carriage
    // returns go, but blank lines and indents inside a block are kept.
    const auto b = split_lyric_blocks("# Snow\r\nfirst line\n\n  second\n---\nmiddle\n[Song two]\nend\n[song but not a heading\n");
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[0], (LyricBlock{"Snow", "first line\n\n  second"}));
    EXPECT_EQ(b[1], (LyricBlock{"", "middle"}));
    EXPECT_EQ(b[2], (LyricBlock{"Song two", "end\n[song but not a heading"}));
    EXPECT_TRUE(split_lyric_blocks("").empty());
    // A heading with no lines under it still counts as a block.
    EXPECT_EQ(split_lyric_blocks("## Only a title").size(), 1u);
}

TEST(SongCycle, ThemeWords) {
    EXPECT_EQ(cycle_theme_of_text("a WINTER tale"), "winter journey");
    EXPECT_EQ(cycle_theme_of_text("heartbreak"), "love story");
    EXPECT_EQ(cycle_theme_of_text("an epic quest"), "hero");
    EXPECT_EQ(cycle_theme_of_text("healing"), "dawn");
    EXPECT_FALSE(cycle_theme_of_text("nothing"));
}

TEST(SongCycle, NotesTextReadsAndRefuses) {
    // An entry reads start, length, pitch and an optional fourth value, while TheoryNote holds the
    // pitch last. Start -2 becomes 0, pitch 200 becomes 127, pitch 61.7 becomes 61, a missing
    // fourth value becomes 0.75 and 5 becomes 1. The entry with a word for its start and the one
    // with zero length are skipped.
    const auto n = read_notes_text("  notes:0,1,60,0.9; -2,0.5,200 ; x,1,60; 1,0,60; 3,1,61.7,5 ");
    ASSERT_TRUE(n);
    ASSERT_EQ(n->size(), 3u);
    EXPECT_EQ((*n)[0], (tovu::music::TheoryNote{0, 1, 0.9, 60}));
    EXPECT_EQ((*n)[1], (tovu::music::TheoryNote{0, 0.5, 0.75, 127}));
    EXPECT_EQ((*n)[2], (tovu::music::TheoryNote{3, 1, 1.0, 61}));
    // Bad entries are skipped one by one, but a text that leaves no note gives no result. The
    // prefix is required and must be lower case.
    EXPECT_FALSE(read_notes_text("notes:1,0,60;2,-1,60"));
    EXPECT_FALSE(read_notes_text("Notes:0,1,60"));
    EXPECT_FALSE(read_notes_text("0,1,60"));
    EXPECT_FALSE(read_notes_text("notes:"));
    EXPECT_FALSE(read_notes_text("notes:nan,1,60"));
}

TEST(SongCycle, MotifTextRoundTrips) {
    const std::vector<MotifNote> m = {{0, 1, 0}, {1, 0.5, 7}, {1.5, 2.5, -3}, {4, 1, 9}};
    // Degrees are steps of the scale, counted here from pitch 57 for tonic 9. Degree 7 is the
    // octave, 57 + 12 = 69; degree 9 is two steps higher at 73, and degree -3 is three steps below
    // the root at 52.
    const std::string t = motif_notes_text(m, false, 9);
    EXPECT_EQ(t, "notes:0,1,57,0.82;1,0.5,69,0.72;1.5,2.5,52,0.72;4,1,73,0.82");
    const auto back = read_notes_text(t);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->size(), 4u);
    EXPECT_EQ(motif_notes_text(m, true, 0).substr(0, 15), "notes:0,1,60,0.");
    CycleRng rng(5);
    const auto motif = make_cycle_motif(rng);
    ASSERT_GE(motif.size(), 6u);
    // The motif has to close on the root, third, fifth or octave.
    EXPECT_TRUE(motif.back().degree == 0 || motif.back().degree == 2 || motif.back().degree == 4 ||
                motif.back().degree == 7);
    double end = 0;
    for (const MotifNote& n : motif) {
        // Each note starts where the one before it ended, so there are no gaps or overlaps and the
        // lengths add up to exactly 8.
        EXPECT_DOUBLE_EQ(n.start, end);
        end += n.length;
        EXPECT_GE(n.degree, -3);
        EXPECT_LE(n.degree, 9);
    }
    EXPECT_DOUBLE_EQ(end, 8.0);
    EXPECT_EQ(roman_number(12), "XII");
    EXPECT_EQ(roman_number(4), "IV");
}

TEST(SongCycle, PlansMovements) {
    // A count of 0 leaves the number of songs to the plan, which is four here.
    const SongCycle c = plan_song_cycle("a pop song", "", 0, "hero", 0.25, 7);
    EXPECT_EQ(c.theme, "hero");
    ASSERT_EQ(c.movements.size(), 4u);
    EXPECT_EQ(c.movements[0].name, "I. The Call");
    EXPECT_NE(std::find(c.remarks.begin(), c.remarks.end(), "a song cycle is sung: aria sings it"), c.remarks.end());
    for (const std::string& r : c.remarks) EXPECT_EQ(r.find("for its lyrics"), std::string::npos) << r;
    for (const CycleMovement& m : c.movements) {
        // rfind with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(m.settings.rfind("genre=pop; ", 0), 0u) << m.settings;
        EXPECT_NE(m.settings.find("voice=aria"), std::string::npos);
        EXPECT_GE(m.tempo, 56);
        EXPECT_LE(m.tempo, 180);
        EXPECT_EQ(m.motif_text.rfind("notes:", 0), 0u);
    }
    const SongCycle six = plan_song_cycle("", "", 6, "seasons", 0.25, 3);
    ASSERT_EQ(six.movements.size(), 6u);
    EXPECT_TRUE(std::any_of(six.movements.begin(), six.movements.end(),
                            [](const CycleMovement& m) { return m.title.ends_with(" II"); }));
    std::string lyrics;
    // Thirteen blocks ask for one song more than the limit of twelve. The surplus block is
    // dropped, and the last remark says so.
    for (int i = 0; i < 13; ++i) lyrics += "# part\nla la\n";
    const SongCycle many = plan_song_cycle("", lyrics, 0, "Grief", 0.25, 0);
    EXPECT_EQ(many.movements.size(), 12u);
    EXPECT_EQ(many.remarks.back(), "13 lyric blocks for 12 songs: the last 1 are not sung");
    // Same seed, same cycle.
    const SongCycle again = plan_song_cycle("", lyrics, 0, "Grief", 0.25, 0);
    for (std::size_t i = 0; i < many.movements.size(); ++i)
        EXPECT_EQ(many.movements[i].settings, again.movements[i].settings);
    // Even with cycle seed 0 the first song gets a seed of its own, written into its settings.
    EXPECT_NE(many.movements[0].settings.find("; seed=7919"), std::string::npos) << many.movements[0].settings;
}

TEST(SongCycle, DescribedByMovementNames) {
    SongCycle c;
    c.theme = "dawn";
    // The list of names is empty here, and the space after the colon stays.
    EXPECT_EQ(describe_song_cycle(c), "dawn cycle, 0 songs: ");
    c.movements.resize(2);
    c.movements[0].name = "I. Night";
    c.movements[0].title = "Night";
    c.movements[1].name = "II. Light";
    // The description uses the names, not the titles. Remarks follow in brackets, joined by
    // semicolons.
    EXPECT_EQ(describe_song_cycle(c), "dawn cycle, 2 songs: I. Night -> II. Light");
    c.remarks = {"one", "two"};
    EXPECT_EQ(describe_song_cycle(c), "dawn cycle, 2 songs: I. Night -> II. Light (one; two)");
}

}  // namespace
