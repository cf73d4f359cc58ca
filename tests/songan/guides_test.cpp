/*
 * Checks how a song, either imported as note tracks or already transcribed from audio, becomes a
 * guide holding tempo, key, progression, bar count and parts. The two small builders below make
 * tracks and notes by hand, so each test states its own music and shares no state with the others.
 * Planning from an import may give nothing, so those tests assert a value before they read its
 * fields. The guide from a transcription comes back as a plain value, and the file cache answers
 * with a pointer that is null on failure.
 */
#include <gtest/gtest.h>

#include "songan/guides.h"

namespace tovu::songan {
namespace {

// Melodic by default; drum tracks pass false. The notes are taken by value and moved in, so a
// caller that hands over a named list keeps its own copy.
daw::ImportedTrack track(const char* name, std::vector<daw::Note> notes, bool melodic = true) {
    daw::ImportedTrack t;
    t.name = name;
    t.notes = std::move(notes);
    t.melodic = melodic;
    return t;
}

// Start and length count in beats, so a note of length 4 fills one bar of four.
daw::Note note(double start, double len, std::uint8_t key, float vel = 0.8f) {
    daw::Note n;
    n.start = start;
    n.len = len;
    n.key = key;
    n.vel = vel;
    return n;
}

// A track without notes counts the same as no track at all: the plan is absent, not an empty
// guide.
TEST(GuidePlan, NoNotesNoGuide) {
    daw::ImportResult song;
    EXPECT_FALSE(build_guide_plan(song).has_value());
    song.tracks.push_back(track("empty", {}));
    EXPECT_FALSE(build_guide_plan(song).has_value());
}

// The hits run from beat 0 to 31.25, which is 7.8 bars of four and counts as 8. With no pitched
// material the key falls back to mode 1, tonic 9 with a score of 0, so a reader can tell the
// fallback from a key that was found.
TEST(GuidePlan, DrumsOnlyIsAMinorWithoutProgression) {
    daw::ImportResult song;
    std::vector<daw::Note> hits;
    for (int b = 0; b < 32; ++b) hits.push_back(note(b, 0.25, 36));
    song.tracks.push_back(track("Drums", hits, false));
    auto g = build_guide_plan(song);
    ASSERT_TRUE(g.has_value());
    EXPECT_EQ(g->key, (music::MusicKey{1, 9}));
    EXPECT_EQ(g->key_score, 0.0);
    EXPECT_EQ(g->progression, "");
    EXPECT_EQ(g->bpm, 120.0);
    EXPECT_EQ(g->bars, 8u);
}

TEST(GuidePlan, LoopProgressionAndTempo) {
    daw::ImportResult song;
    song.tempo_bpm = 300;
    const std::uint8_t roots[] = {60, 67, 69, 65};  // I V vi IV in C
    std::vector<daw::Note> chords;
    for (int b = 0; b < 8; ++b) {
        // Eight bars over four roots play the loop twice.
        const std::uint8_t r = roots[b % 4];
        // Key 69 is the vi chord and takes a minor third (3 semitones); the other three take a
        // major third (4).
        const int third = (r == 69) ? 3 : 4;
        for (int k : {0, third, 7}) chords.push_back(note(4.0 * b, 4, static_cast<std::uint8_t>(r + k)));
    }
    song.tracks.push_back(track("Piano", chords));
    auto g = build_guide_plan(song);
    ASSERT_TRUE(g.has_value());
    // The loop reads the same in C major and in its relative minor.
    EXPECT_EQ(g->progression, g->key.mode == 0 ? "I V vi IV" : "III VII i VI");
    // The imported 300 is held to the upper tempo limit of 220.
    EXPECT_EQ(g->bpm, 220.0);
    ASSERT_EQ(g->parts.size(), 1u);
    EXPECT_EQ(g->parts[0].instrument, "piano");
    // The same song with a tempo inside the limits: 127.5 is rounded to the whole number 128.
    song.tempo_bpm = 127.5;
    EXPECT_EQ(build_guide_plan(song)->bpm, 128.0);
}

// The notes end at beat 2, yet the claimed length decides the bar count: 4e12 beats would be 1e12
// bars, so the count is cut to the cap before the energy list gets its one entry per bar.
TEST(GuidePlan, AClaimedLengthBeyondTheCapIsAnalysedOverTheCap) {
    daw::ImportResult song;
    song.length_beats = 4e12;  // a length no song has; per-bar lists stay bounded
    song.tracks.push_back(track("Lead", {note(0, 1, 72), note(1, 1, 74)}));
    auto g = build_guide_plan(song);
    ASSERT_TRUE(g.has_value());
    EXPECT_EQ(g->bars, kMaxGuideBars);
    EXPECT_EQ(g->report.bar_energy.size(), kMaxGuideBars);
}

// A telling name is enough without notes, as "Big Wobble" shows. With a neutral name the notes
// decide: a short low key 40 reads as a bass, three keys struck together as a pad, and no notes at
// all gives the arp.
TEST(GuidePlan, InstrumentWords) {
    EXPECT_EQ(instrument_for_part_words(track("Kick", {}, false)), "drums");
    EXPECT_EQ(instrument_for_part_words(track("Big Wobble", {})), "wobble bass");
    EXPECT_EQ(instrument_for_part_words(track("sub 808", {})), "sub bass");
    EXPECT_EQ(instrument_for_part_words(track("Track 1", {note(0, 0.5, 40)})), "rolling bass");
    EXPECT_EQ(instrument_for_part_words(track("Track 2", {note(0, 2, 60), note(0, 2, 64), note(0, 2, 67)})), "warm pad");
    EXPECT_EQ(instrument_for_part_words(track("Track 3", {})), "arp");
}

// The bar count is the sum of the section lengths, 4 + 8 + 4 = 16. The style is "pop" although the
// transcription sets none, and no parts are made.
TEST(GuideFromTranscription, CopiesTheSkeleton) {
    music::AudioTranscription t;
    t.verse_progression = "I V";
    t.sections = {{"intro", 0.35, 4}, {"verse", 0.6, 8}, {"outro", 0.3, 4}};
    t.tempo = 96;
    t.key = {1, 2};
    t.key_score = 0.7;
    const auto g = build_guide(t);
    EXPECT_EQ(g.progression, "I V");
    EXPECT_EQ(g.bars, 16u);
    EXPECT_EQ(g.style, "pop");
    EXPECT_TRUE(g.parts.empty());
    EXPECT_EQ(g.bpm, 96.0);
    EXPECT_EQ(g.key, (music::MusicKey{1, 2}));
}

TEST(GuideCache, UnreadableFileGivesNothing) {
    EXPECT_EQ(guide_cache_get("/no/such/file.mid"), nullptr);
    EXPECT_EQ(guide_cache_get(""), nullptr);
}

}  // namespace
}  // namespace tovu::songan
