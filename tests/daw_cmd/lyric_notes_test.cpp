// The clip notes handed to the lyric fitter as (start, length, key) and the
// reshaped melody written back with the old notes' sound.
#include <gtest/gtest.h>

#include "builtins/daw/daw_lyrf_family.h"

namespace {

using namespace tovu::runtime;
namespace daw = tovu::daw;
using tovu::lyrics::LyricNote;

// The fixed cutoff, reso, press and timbre differ from the values a note gets with no old notes
// (0.5, 0.5 and empty curves), so a field that is not copied fails the comparison; vel, pan and
// bend vary to tell two notes apart.
daw::Note sounding(double start, float vel, float pan, float bend) {
    daw::Note n;
    n.start = start;
    n.len = 1;
    n.key = 60;
    n.vel = vel;
    n.pan = pan;
    n.cutoff = 0.25f;
    n.reso = 0.75f;
    n.lyric = "la";
    n.bend = {{0, bend}};
    n.press = {{0.5f, 0.3f}};
    n.timbre = {{1, 0.9f}};
    return n;
}

TEST(LyricNotes, TriplesInNoteOrder) {
    // The later note comes first, so a result sorted by start would fail.
    const std::vector<daw::Note> notes{sounding(2, 1, 0, 0), sounding(0.5, 1, 0, 0)};
    const std::vector<LyricNote> t = note_triples(notes);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].start, 2);
    EXPECT_EQ(t[1].start, 0.5);
    EXPECT_EQ(t[1].len, 1);
    EXPECT_EQ(t[1].key, 60);
    EXPECT_TRUE(note_triples({}).empty());
}

TEST(LyricNotes, NewNotesTakeTheSoundOfTheLastNoteStartedByThen) {
    const std::vector<daw::Note> old{sounding(1, 0.5f, -0.5f, 1), sounding(2, 0.9f, 0.5f, 2)};
    struct Case {
        double start;
        float vel;  // tells which old note was copied
    };
    // A start before the first old note falls back on that note. The match allows a small
    // tolerance: 1.9999995 is 5e-7 short of 2 and takes the second note, while 1.99999 is 1e-5
    // short and still takes the first.
    for (const Case& c : {Case{0.5, 0.5f}, Case{1, 0.5f}, Case{1.9999995, 0.9f}, Case{1.99999, 0.5f},
                          Case{2.0000005, 0.9f}, Case{7, 0.9f}}) {
        const std::vector<daw::Note> made = notes_from_summaries({{c.start, 0.25, 67}}, old);
        ASSERT_EQ(made.size(), 1u);
        const daw::Note& n = made[0];
        EXPECT_EQ(n.vel, c.vel) << c.start;
        EXPECT_EQ(n.start, c.start);
        EXPECT_EQ(n.len, 0.25);
        EXPECT_EQ(n.key, 67);
        // The old notes sing "la", but the syllable is not carried over with the sound.
        EXPECT_EQ(n.lyric, "");
        // Exact float comparison works here because both sides come from the same 0.5f literal.
        const daw::Note& from = c.vel == 0.5f ? old[0] : old[1];
        EXPECT_EQ(n.pan, from.pan);
        EXPECT_EQ(n.cutoff, from.cutoff);
        EXPECT_EQ(n.reso, from.reso);
        EXPECT_EQ(n.bend, from.bend);
        EXPECT_EQ(n.press, from.press);
        EXPECT_EQ(n.timbre, from.timbre);
    }
    // No old notes: the defaults of a new note.
    const std::vector<daw::Note> fresh = notes_from_summaries({{0, 1, 60}}, {});
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_EQ(fresh[0].vel, 0.8f);
    EXPECT_EQ(fresh[0].pan, 0.0f);
    EXPECT_EQ(fresh[0].cutoff, 0.5f);
    EXPECT_EQ(fresh[0].reso, 0.5f);
    EXPECT_TRUE(fresh[0].bend.empty() && fresh[0].press.empty() && fresh[0].timbre.empty());
}

}  // namespace
