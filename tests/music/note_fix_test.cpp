#include <gtest/gtest.h>

#include "music/note_class.h"

namespace tovu::music {
namespace {

ChordSpan held_chord(int root, ChordQuality q, double start, double len) {
    ChordSpan c;
    c.root = static_cast<std::uint8_t>(root);
    c.quality = q;
    c.bass = c.root;
    c.start = start;
    c.length = len;
    return c;
}

const std::vector<KeyRegion> kCMajor{{0, 64, 1, {0, 0}}};

TEST(NearestScaleKey, CostsAndTies) {
    EXPECT_EQ(nearest_scale_key(0, 0, nullptr, 66, 0), 65);
    EXPECT_EQ(nearest_scale_key(0, 0, nullptr, 66, 1), 67);
    const ChordSpan c = held_chord(0, 0, 0, 4);
    EXPECT_EQ(nearest_scale_key(0, 0, &c, 66, 0), 67);
    EXPECT_NE(nearest_scale_key(1, 9, nullptr, 68, 0), 68);  // never G sharp
    EXPECT_EQ(scale_mask(1, 9)[8], true);
    EXPECT_EQ(scale_mask(1, 9)[6], false);
}

TEST(NoteClasses, Cases) {
    const std::vector<ChordSpan> c_chord{held_chord(0, 0, 0, 16)};
    // A held F on beat 0 over C: a clash resolving down to E.
    auto held_f = classify_notes({{0, 1, 0.8, 65}}, kCMajor, c_chord);
    EXPECT_EQ(held_f[0], (NoteClass{3, 64}));
    // C C# D eighths: the C# passes.
    auto passing = classify_notes({{0, 0.5, 0.8, 60}, {0.5, 0.5, 0.8, 61}, {1, 0.5, 0.8, 62}}, kCMajor, c_chord);
    EXPECT_EQ(passing[1].cls, 2);
    // A one-beat out-of-key note is always class 4.
    auto long_out = classify_notes({{0, 0.5, 0.8, 60}, {0.5, 1, 0.8, 61}, {1.5, 0.5, 0.8, 62}}, kCMajor, c_chord);
    EXPECT_EQ(long_out[1].cls, 4);
    // A minor: G sharp belongs (scale tone, or chord tone over E major).
    const std::vector<KeyRegion> a_minor{{0, 16, 1, {1, 9}}};
    EXPECT_EQ(classify_notes({{1.5, 0.5, 0.8, 68}}, a_minor, {})[0].cls, 1);
    EXPECT_EQ(classify_notes({{1.5, 0.5, 0.8, 68}}, a_minor, {held_chord(4, 0, 0, 4)})[0].cls, 0);
    // No regions: everything is a scale tone.
    EXPECT_EQ(classify_notes({{0, 1, 1, 61}}, {}, {})[0], (NoteClass{1, -1}));
}

TEST(NoteFixer, ThresholdsFollowStrength) {
    // Out of key, doubled elsewhere: 1.0 - 0.45 = 0.55 > 0.325 at the default strength.
    const std::vector<TheoryNote> out_of_key{{0.5, 1, 0.8, 61}};
    NoteFixOptions o;
    o.doubled = {1};
    auto r = fix_notes(out_of_key, 0, kCMajor, {}, kFixOutOfKey, o);
    EXPECT_EQ(r.out_of_key_fixed, 1u);
    EXPECT_EQ(r.changed[0], 1);
    o.repeated = {1};  // 0.25: kept
    r = fix_notes(out_of_key, 0, kCMajor, {}, kFixOutOfKey, o);
    EXPECT_EQ(r.out_of_key_fixed, 0u);
    // Strength 0: only out-of-key notes move, even short ones (0.9).
    NoteFixOptions zero;
    zero.strength = 0;
    r = fix_notes({{0.5, 0.25, 0.8, 61}}, 0, kCMajor, {}, kFixOutOfKey, zero);
    EXPECT_EQ(r.out_of_key_fixed, 1u);
    r = fix_notes({{0, 1, 0.8, 65}}, 0, kCMajor, {held_chord(0, 0, 0, 4)}, kFixClashes, zero);
    EXPECT_EQ(r.clashes_fixed, 0u);
    // No flags: nothing at all.
    r = fix_notes(out_of_key, 0, kCMajor, {}, 0, NoteFixOptions{});
    EXPECT_EQ(r.changed, std::vector<std::uint8_t>{0});
}

// A short chromatic passing note scores 0.45 - 0.1 = 0.35 at the default
// strength and moves; doubled on another track it falls to 0 and stays.
TEST(NoteFixer, ShortPassingNotesMoveUnlessDoubled) {
    const std::vector<ChordSpan> c_chord{held_chord(0, 0, 0, 16)};
    const std::vector<TheoryNote> run{{0, 0.25, 0.8, 60}, {0.25, 0.25, 0.8, 61}, {0.5, 0.25, 0.8, 62}};
    ASSERT_EQ(classify_notes(run, kCMajor, c_chord)[1].cls, 2);
    struct Case {
        std::uint8_t doubled;
        unsigned fixed;
    };
    for (const Case& k : {Case{0, 1}, Case{1, 0}}) {
        NoteFixOptions o;
        o.doubled = {0, k.doubled, 0};
        const auto r = fix_notes(run, 0, kCMajor, c_chord, kFixPassing, o);
        EXPECT_EQ(r.passing_fixed, k.fixed) << int(k.doubled);
        EXPECT_EQ(r.changed[1], k.fixed) << int(k.doubled);
        if (k.fixed) {
            EXPECT_NE(r.notes[1].key, 61);
        }
    }
}

TEST(NoteFixer, ContextProtectsTriads) {
    NoteFixOptions o;
    o.context = {{0, 4, 0.8, 40}};
    // C# with E and A within 2 beats completes A major: left alone.
    const std::vector<TheoryNote> notes{{0, 1, 0.8, 61}, {0.5, 1, 0.8, 64}, {1, 1, 0.8, 69}};
    const auto r = fix_notes(notes, 0, kCMajor, {}, kFixOutOfKey, o);
    EXPECT_EQ(r.changed[0], 0);
    EXPECT_TRUE(note_in_full_triad(notes, 0));
}

TEST(NoteFixer, QuantiseAndOverlaps) {
    NoteFixOptions o;
    // A 0.25 grid at strength 0.75 snaps within 0.0721875 beats.
    auto q = fix_notes({{0, 0.25, 1, 60}, {0.25, 0.25, 1, 62}, {0.5, 0.25, 1, 64}, {0.75, 0.25, 1, 65},
                        {1.05, 0.25, 1, 67}, {1.33, 0.25, 1, 69}},
                       0, kCMajor, {}, kFixQuantise, o);
    EXPECT_DOUBLE_EQ(q.notes[4].start, 1.0);
    EXPECT_DOUBLE_EQ(q.notes[5].start, 1.33);
    EXPECT_EQ(q.quantised, 1u);
    auto dup = fix_notes({{0, 2, 1, 60}, {0, 1, 1, 60}}, 0, kCMajor, {}, kFixOverlaps, o);
    EXPECT_EQ(dup.overlaps_fixed, 1u);
    EXPECT_EQ(dup.notes[1].length, 0);
    EXPECT_EQ(dup.notes[0].length, 2);
    auto cut = fix_notes({{0, 2, 1, 60}, {1.5, 1, 1, 60}}, 0, kCMajor, {}, kFixOverlaps, o);
    EXPECT_DOUBLE_EQ(cut.notes[0].length, 1.5);
    auto floor = fix_notes({{0, 2, 1, 60}, {0.02, 1, 1, 60}}, 0, kCMajor, {}, kFixOverlaps, o);
    EXPECT_DOUBLE_EQ(floor.notes[0].length, 0.03);
}

TEST(NoteFixer, GridSteps) {
    EXPECT_EQ(detect_grid_step({}), 0.25);
    EXPECT_EQ(detect_grid_step({0, 1, 2, 3.15}), 1.0);
    EXPECT_DOUBLE_EQ(detect_grid_step({0, 0.33, 0.67, 1}), 1.0 / 3.0);
    EXPECT_EQ(detect_grid_step({0, 0.5, 1.5, 2.5}), 0.5);
}

}  // namespace
}  // namespace tovu::music
