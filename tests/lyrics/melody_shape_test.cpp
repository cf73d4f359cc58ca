/*
 * Checks that a melody is fitted to the syllables of a lyric by splitting, joining and trimming
 * notes. Each result is written out as short text so that a table can compare it.
 */
#include "lyrics/melody_shape.h"

#include <gtest/gtest.h>

namespace tovu::lyrics {
namespace {

// "start+len@key" per note.
std::string shaped(const std::vector<LyricNote>& notes, std::string_view text, bool cycle = false) {
    LyricFitOptions o;
    o.cycle = cycle;
    std::string out;
    for (const LyricNote& n : shape_melody_to_lyrics(notes, text, o)) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%s%g+%g@%d", out.empty() ? "" : " ", n.start, n.len, n.key);
        out += buf;
    }
    return out;
}

TEST(MelodyShape, Table) {
    struct Case { std::vector<LyricNote> notes; const char* text; const char* out; };
    // In the first row the highest of three stacked notes is kept, its 2 beats are split 1 + 1,
    // and the last note is then held to 1.5. A 0.4 beat note stays whole even for three syllables,
    // and text without syllables leaves the melody alone.
    const Case cases[] = {
        {{{0, 2, 60}, {0, 2, 64}, {0, 2, 67}}, "la la", "0+1@67 1+1.5@67"},
        {{{0, 1, 60}}, "la la la", "0+0.5@60 0.5+0.25@60 0.75+1.5@60"},
        {{{0, 0.4, 60}}, "la la la", "0+1.5@60"},
        {{{0, 1, 60}, {1, 0.25, 62}, {1.25, 1, 64}, {2.25, 0.5, 65}, {2.75, 1, 67}}, "la la la",
         "0+1.25@60 1.25+1.5@64 2.75+1.5@67"},
        {{{0, 2, 60}, {1, 2, 62}}, "la la", "0+1@60 1+2@62"},
        {{{0, 6, 60}}, "la", "0+4@60"},
        {{{0, 4, 60}, {3, 1, 62}}, "la / la", "0+2.5@60 3+1.5@62"},
        {{{0, 1, 60}, {1, 1, 62}}, "[Verse]", "0+1@60 1+1@62"},
    };
    for (const Case& c : cases) EXPECT_EQ(shaped(c.notes, c.text), c.out) << c.text;
}

TEST(MelodyShape, CycleRepeatsTheLineCounts) {
    std::vector<LyricNote> forty;
    for (int i = 0; i < 40; ++i) forty.push_back({double(i), 1, 60});
    EXPECT_EQ(shape_melody_to_lyrics(forty, "la la la la", {.cycle = true}).size(), 40u);
    // The hold adds no syllable, and the bracketed line gets no entry rather than a 0.
    EXPECT_EQ(lyric_line_syllable_counts("la ~ la / [x] / na", LyricLanguage::Auto),
              (std::vector<std::size_t>{2, 1}));
}

}  // namespace
}  // namespace tovu::lyrics
