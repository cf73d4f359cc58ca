/*
 * Covers the path from raw MIDI-like tracks to phrases: a track gets a role, the song is cut into
 * windows, and the notes of each window are gathered into parts with a tempo, index and
 * fingerprint. The window tests check the cutting alone, and the extraction tests run it together
 * with role choice. The folder test checks that bad or missing input yields an empty result. Times
 * are in beats, with four to a bar.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "medley/phrase.h"
#include "medley/phrase_windows.h"

using namespace tovu;
using namespace tovu::medley;

namespace {

daw::Note phrase_note(double start, double len, int key) {
    daw::Note n;
    n.start = start;
    n.len = len;
    n.key = static_cast<std::uint8_t>(key);
    return n;
}

PhraseTrack phrase_track_of(std::vector<daw::Note> notes, std::uint8_t channel = 0) {
    PhraseTrack t;
    t.notes = std::move(notes);
    t.channel = channel;
    return t;
}

}  // namespace

TEST(PhraseRoles, DrumsBassChordsMelody) {
    // Channels count from 0, so 9 is the percussion channel of General MIDI and decides the role
    // whatever the key.
    EXPECT_EQ(classify_phrase_role(phrase_track_of({phrase_note(0, 1, 60)}, 9)), PhraseRole::Drums);
    PhraseTrack flagged = phrase_track_of({phrase_note(0, 1, 60)});
    // The flag alone is enough; this track stays on channel 0.
    flagged.drums = true;
    EXPECT_EQ(classify_phrase_role(flagged), PhraseRole::Drums);
    // Mean key 49.9 is bass even when it plays chords.
    EXPECT_EQ(classify_phrase_role(phrase_track_of({phrase_note(0, 1, 49), phrase_note(0, 1, 50), phrase_note(0, 1, 50), phrase_note(0, 1, 50),
                                             phrase_note(0, 1, 50), phrase_note(0, 1, 50), phrase_note(0, 1, 50), phrase_note(0, 1, 50),
                                             phrase_note(0, 1, 50), phrase_note(0, 1, 50)})),
              PhraseRole::Bass);
    // Three notes sounding together for their whole length, with a mean key above the bass range,
    // make chords.
    EXPECT_EQ(classify_phrase_role(phrase_track_of({phrase_note(0, 2, 60), phrase_note(0, 2, 64), phrase_note(0, 2, 67)})), PhraseRole::Chords);
    // A note starting a hair before another ends does not sound with it.
    EXPECT_EQ(classify_phrase_role(phrase_track_of({phrase_note(0, 1, 60), phrase_note(0.9999995, 1, 62), phrase_note(2, 1, 64)})),
              PhraseRole::Melody);
}

TEST(PhraseWindows, FixedLengthsAndRemainders) {
    struct Case {
        double span, bars;
        std::vector<std::pair<double, double>> want;
    };
    // Windows are bars x 4 beats and the remainder becomes a shorter last window: 36 beats at 2
    // bars leave 32 to 36. A request of 1.4 bars rounds to 1, and 100 bars is capped at 256 beats,
    // or at the span when that is shorter.
    const Case cases[] = {
        {36, 2, {{0, 8}, {8, 16}, {16, 24}, {24, 32}, {32, 36}}},
        {8, 1.4, {{0, 4}, {4, 8}}},
        {300, 100, {{0, 256}, {256, 300}}},
        {40, 100, {{0, 40}}},
        {4, 2, {{0, 4}}},
    };
    for (const Case& c : cases) EXPECT_EQ(segment_phrase_windows(0, c.span, {}, c.bars), c.want) << c.span;
    EXPECT_TRUE(segment_phrase_windows(0, 0.5, {}, 1).empty());
    // Automatic choice gives whole-bar windows covering the span.
    std::vector<std::pair<double, double>> onsets;
    for (int i = 0; i < 64; ++i) onsets.emplace_back(i, 0.5);
    const auto w = segment_phrase_windows(0, 64, onsets, 0.6);
    ASSERT_FALSE(w.empty());
    EXPECT_EQ(w.front().first, 0);
    EXPECT_EQ(w.back().second, 64);
    // The bar is 4 beats, so a whole-bar window starting at 0 ends on a multiple of 4.
    EXPECT_EQ(std::fmod(w.front().second, 4.0), 0.0);
}

TEST(PhraseExtraction, WindowsNotesAndFingerprints) {
    std::vector<daw::Note> melody;
    for (int i = 0; i < 35; ++i) melody.push_back(phrase_note(i, 0.5, 60 + i % 5));
    // Gives the short last window four onsets: 32, 33, 34 and 34.5.
    melody.push_back(phrase_note(34.5, 0.5, 65));
    melody.push_back(phrase_note(7.9999995, 0.5, 72));  // belongs to the second window
    melody.push_back(phrase_note(15.98, 1.0, 74));      // cut at the window end to 0.05
    const std::vector<PhraseTrack> tracks{phrase_track_of(melody), phrase_track_of({phrase_note(0, 1, 64), phrase_note(4, 1, 65)})};
    // A length of 35 beats is rounded up to 36, a whole bar, so 8-beat windows give four full
    // phrases and a fifth of 4 beats. With no tempo passed, 120 is used.
    const auto phrases = extract_phrases(tracks, 35, std::nullopt, "Song", 2);
    ASSERT_EQ(phrases.size(), 5u);
    EXPECT_EQ(phrases[0].tempo, 120.0);
    EXPECT_EQ(phrases[4].length, 4.0);
    // Both tracks are melodies and form one part.
    EXPECT_EQ(phrases[0].parts.size(), 1u);
    // Eight melody notes start at 0 to 7 and the other track adds those at 0 and 4, making 10. The
    // note at 7.9999995 is not among them.
    EXPECT_EQ(phrases[0].parts[0].notes.size(), 10u);
    const auto& second = phrases[1].parts[0].notes;
    // Starts are relative to the window and are not clamped, so a note taken in by the tolerance
    // keeps a tiny negative start. Code that uses phrase notes has to accept that.
    EXPECT_NEAR(second.front().start, -0.0000005, 1e-9);
    EXPECT_EQ(second.front().key, 72);
    bool cut = false;
    for (const auto& n : second)
        if (n.key == 74) cut = n.len == 0.05;
    EXPECT_TRUE(cut);
    // Both tracks have a note at beat 0, with keys 60 and 64; the expected first key is 60.
    EXPECT_EQ(phrases[0].first_key, 60);
    const auto renamed = extract_phrases(tracks, 35, 90.0, "Other", 2);
    // The notes are the same and only the name and tempo differ, so the fingerprint must take in
    // more than the notes.
    EXPECT_NE(renamed[0].fingerprint, phrases[0].fingerprint);
    EXPECT_NE(phrases[0].fingerprint, phrases[1].fingerprint);
    EXPECT_EQ(renamed[0].tempo, 90.0);
}

TEST(PhraseExtraction, SparseWindowsSkipButCountAndDrumOnlyFiles) {
    std::vector<daw::Note> drums;
    for (int i = 0; i < 8; ++i) drums.push_back(phrase_note(i * 0.5, 0.25, 36));
    // One-bar windows are 0 to 4, 4 to 8 and 8 to 12. The eight hits above fill the first, and
    // this lone hit at 9 is too little to make a phrase.
    drums.push_back(phrase_note(9, 0.25, 38));  // the second window holds one note only
    const auto phrases = extract_phrases({phrase_track_of(drums, 9)}, 12, 128.0, "Beat", 1);
    ASSERT_EQ(phrases.size(), 1u);
    EXPECT_EQ(phrases[0].index, 0u);
    // Drum keys carry no melody, so first_key stays unset and callers must test it before reading
    // it.
    EXPECT_FALSE(phrases[0].first_key);
    EXPECT_EQ(phrases[0].parts[0].role, PhraseRole::Drums);
    std::vector<daw::Note> late;
    for (int i = 0; i < 4; ++i) late.push_back(phrase_note(8 + i, 0.5, 60));
    const auto skipped = extract_phrases({phrase_track_of(late)}, 12, std::nullopt, "Late", 1);
    ASSERT_EQ(skipped.size(), 1u);
    // The notes start at beat 8, in the third window. Skipped windows still use up an index, so
    // the phrase gets 2, not 0.
    EXPECT_EQ(skipped[0].index, 2u);
    EXPECT_TRUE(extract_phrases({phrase_track_of({})}, 12, std::nullopt, "Empty", 1).empty());
    // The tag is the last six hex digits, the low 24 bits, with leading zeros kept.
    EXPECT_EQ(phrase_tag(0xffffff00ab01ull), "00ab01");
}

TEST(PhraseFolder, MissingFolderAndNonMidiFilesGiveNothing) {
    EXPECT_TRUE(load_guide_midi("/no/such/folder", 2).phrases.empty());
    const auto dir = std::filesystem::temp_directory_path() / "tovu_medley_phrase_folder";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "notes.txt") << "not a song";
    // The extension fits but the content does not parse, so the file must not be counted either.
    std::ofstream(dir / "broken.mid") << "MThd broken";
    const auto got = load_guide_midi(dir.string(), 2);
    // EXPECT lets the test run on after a failure, so the folder is still removed below.
    EXPECT_TRUE(got.phrases.empty());
    EXPECT_EQ(got.files, 0u);
    std::filesystem::remove_all(dir);
}
