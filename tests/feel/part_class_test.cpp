/*
 * Checks how a track is sorted into drums, bass, pads, chords, lead or voice. The instrument kind
 * and the track name are weighed before the notes, and only when neither settles it do pitch,
 * length and shared onsets decide. The onset count behind the chord test is checked on its own,
 * including its speed on large parts.
 */
#include "feel/part_class.h"

#include <gtest/gtest.h>

#include "feel_fixtures.h"

namespace tovu::feel {
namespace {

using testing::note_at;
using testing::track_with;

// Chords start 4 beats apart, so a length of 1 leaves gaps and reads as chords, while a length of
// 4 fills the bar and reads as pads.
std::vector<daw::Note> block_chords(double len) {
    std::vector<daw::Note> out;
    for (int i = 0; i < 4; ++i)
        for (std::uint8_t k : {60, 64, 67}) out.push_back(note_at(i * 4.0, len, k));
    return out;
}

// One note at a time with gaps between, so no two onsets are shared. A low key makes the line
// bass-like in pitch.
std::vector<daw::Note> melody(std::uint8_t key = 72) {
    std::vector<daw::Note> out;
    for (int i = 0; i < 8; ++i) out.push_back(note_at(i * 1.0, 0.5, static_cast<std::uint8_t>(key + i % 3)));
    return out;
}

TEST(PartClass, NamesKindsAndNotesDecide) {
    struct Case {
        const char* name;
        const char* kind;
        std::vector<daw::Note> notes;
        PartClass want;
    };
    // Rows pit the clues against each other: the kind "drums" beats the name "Lead", and "Voice 2"
    // stays a voice despite its very low notes. A track without notes falls back to pads.
    const std::vector<Case> cases = {
        {"Lead", "drums", melody(), PartClass::Drums},
        {"Breakbeat Keys", "", melody(), PartClass::Drums},
        {"Percussion", "", melody(), PartClass::Drums},
        {"Vocal Chops", "", block_chords(1), PartClass::Voice},
        {"Voice 2", "", melody(30), PartClass::Voice},
        {"Anything", "voice", melody(), PartClass::Voice},
        {"Empty", "", {}, PartClass::Pads},
        {"Low", "", {note_at(0, 1, 49), note_at(1, 1, 50), note_at(2, 1, 51), note_at(3, 1, 49)}, PartClass::Bass},
        {"My Bass", "", {note_at(0, 1, 50)}, PartClass::Bass},
        {"Keys", "", block_chords(1), PartClass::Chords},
        {"Keys", "", block_chords(4), PartClass::Pads},
        {"Warm Pad", "", melody(), PartClass::Pads},
        {"Synth", "", melody(), PartClass::Lead},
    };
    for (const Case& c : cases) {
        daw::Track t = track_with(c.name, c.notes);
        t.instrument_kind = c.kind;
        EXPECT_EQ(part_class_of_name(t), c.want) << c.name << " / " << c.kind;
    }
}

TEST(PartClass, AudioOnlyTrackIsPads) {
    daw::Track t = daw::track_new("Synth", false, 0, nullptr);
    daw::Clip c = daw::clip_new("a", 0, 4);
    c.audio = daw::AudioClipContent{};
    // Key 20 would point to bass if it were counted, but notes in an audio clip are ignored.
    c.notes.push_back(note_at(0, 1, 20));
    t.clips.push_back(c);
    EXPECT_EQ(part_class_of_name(t), PartClass::Pads);
    EXPECT_TRUE(track_midi_notes(t).empty());
}

TEST(PartClass, SharedOnsetsCountWithinTwoHundredthsOnly) {
    // Two notes exactly 0.02 apart share nothing; 0.019 apart they do.
    EXPECT_DOUBLE_EQ(shared_onset_sum({0.0, 0.02}), 2.0);
    EXPECT_DOUBLE_EQ(shared_onset_sum({0.0, 0.019}), 4.0);
    // Each start counts the starts near it, itself included, so three equal starts give 3 * 3 = 9.
    EXPECT_DOUBLE_EQ(shared_onset_sum({0.0, 0.0, 0.0}), 9.0);
    // Starts that are not numbers share with nothing, not even themselves.
    EXPECT_DOUBLE_EQ(shared_onset_sum({0.0, NAN, INFINITY}), 1.0);
    // The window slides: 0, 0.01, 0.025 -> 0 sees 0.01; 0.01 sees both; 0.025 sees 0.01.
    EXPECT_DOUBLE_EQ(shared_onset_sum({0.025, 0.0, 0.01}), 2.0 + 3.0 + 2.0);
}

TEST(PartClass, LargeImportedPartStaysLinear) {
    // 100,000 notes on one onset grid: a quadratic count would take minutes.
    std::vector<double> starts;
    // Integer division puts four notes on each onset, half a beat apart, so each of the 100,000
    // notes counts 4.
    for (int i = 0; i < 100000; ++i) starts.push_back(static_cast<double>(i / 4) * 0.5);
    EXPECT_DOUBLE_EQ(shared_onset_sum(starts), 100000.0 * 4.0);
}

TEST(PartClass, ClassWords) {
    EXPECT_EQ(part_class_word(PartClass::Voice), "voice parts");
    EXPECT_EQ(part_class_word(PartClass::Pads), "pads");
}

}  // namespace
}  // namespace tovu::feel
