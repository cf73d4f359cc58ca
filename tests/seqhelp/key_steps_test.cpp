/*
 * Checks steps on musical keys: folding a key onto a related home key, reading and offsetting the
 * key numbers of notes, and listing the cents of equal divisions of an octave. Folding is tested
 * first on single keys, then on records, where a member pointer tells which field to replace.
 */
#include "seqhelp/key_steps.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

namespace tovu::seqhelp {
namespace {

using music::MusicKey;

// Keys are written as mode, then tonic: mode 0 is major, 1 is minor, and the tonic counts
// semitones from C, so {1, 9} is A minor.
constexpr MusicKey kCMajor{0, 0}, kCMinor{1, 0}, kAMinor{1, 9}, kAMajor{0, 9}, kEMinor{1, 4}, kGMajor{0, 7};

struct Keyed {
    std::string label;
    MusicKey key;
};

TEST(KeySteps, FoldsParallelAndRelativeKeysOntoTheHomeKey) {
    struct Case {
        MusicKey home, key, want;
    };
    // A key folds when its mode differs and it shares the home tonic or is its relative. C major
    // lies three semitones above A minor and folds; G major does neither and stays.
    const Case cases[] = {
        {kAMinor, kCMajor, kAMinor},  // relative
        {kAMinor, kAMajor, kAMinor},  // parallel
        {kAMinor, kEMinor, kEMinor},  // same mode keeps its own
        {kAMinor, kGMajor, kGMajor},
        {kCMajor, kAMinor, kCMajor},
        {kCMajor, kCMinor, kCMajor},
        {kCMajor, kEMinor, kEMinor},
        {kCMajor, kCMajor, kCMajor},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(folded_key(c.key, c.home), c.want)
            << int(c.home.mode) << "/" << int(c.home.tonic) << " " << int(c.key.mode) << "/" << int(c.key.tonic);
    }
    const std::vector<Keyed> records{{"a", kCMajor}, {"b", kEMinor}, {"c", kAMajor}};
    // Order and labels survive; the key alone is replaced.
    const auto folded = keys_folded_to_home_key<Keyed>(records, kAMinor, &Keyed::key);
    ASSERT_EQ(folded.size(), 3u);
    EXPECT_EQ(folded[0].label, "a");
    EXPECT_EQ(folded[0].key, kAMinor);
    EXPECT_EQ(folded[1].key, kEMinor);
    EXPECT_EQ(folded[2].key, kAMinor);
}

TEST(KeySteps, TheoryNoteKeysAndOffsets) {
    const std::vector<music::TheoryNote> notes{{0, 1, 1, 60}, {1, 1, 1, 255}};
    EXPECT_EQ(theory_note_keys(notes), (std::vector<std::uint8_t>{60, 255}));
    EXPECT_EQ(offset_theory_note_keys(notes, 12), (std::vector<std::uint32_t>{72, 267}));
    // Offsets wrap modulo 2^32, so 0xFFFFFFFF acts as -1: 60 becomes 59. The results are 32 bits
    // wide, so 255 + 12 stays 267.
    EXPECT_EQ(offset_theory_note_keys(notes, 0xFFFFFFFFu), (std::vector<std::uint32_t>{59, 254}));
}

TEST(KeySteps, EqualStepCents) {
    std::vector<float> twelve;
    equal_step_cents(0, 13, 12, twelve);
    ASSERT_EQ(twelve.size(), 13u);
    // One of twelve steps is 1200 / 12 = 100 cents, and index 12 reaches the octave at 1200.
    for (std::size_t i = 0; i < 13; ++i) EXPECT_EQ(twelve[i], 100.0f * static_cast<float>(i));
    std::vector<float> none;
    // Zero steps divides by 0 in floating point: index 0 gives NaN and later ones infinity.
    equal_step_cents(0, 3, 0, none);
    EXPECT_TRUE(std::isnan(none[0]));
    EXPECT_TRUE(std::isinf(none[1]));
    std::vector<float> empty;
    equal_step_cents(4, 4, 12, empty);
    EXPECT_TRUE(empty.empty());
}

}  // namespace
}  // namespace tovu::seqhelp
