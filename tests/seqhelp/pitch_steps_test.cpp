/*
 * Checks the small pitch helpers: degrees to keys, bass-like beat notes, pitch classes,
 * nearest-key searches, step differences, a random contour and pattern text. Most append to an
 * output the caller owns, which is why vectors are cleared between calls. The searches return an
 * optional, empty when there are no candidates, and the contour also changes the caller's
 * generator state. The cases concentrate on wrapping, clamping, ties and NaN.
 */
#include "seqhelp/pitch_steps.h"

#include <gtest/gtest.h>

namespace tovu::seqhelp {
namespace {

// Semitone offsets of the seven degrees above the root.
constexpr ScaleSteps kMajorSteps = {0, 2, 4, 5, 7, 9, 11};

struct KeyedTone {
    std::uint8_t key;
    int tag;
};
struct SignedKeyed {
    std::int32_t key;
};
struct ChordNote {
    double start;
    std::uint8_t key;
};

TEST(PitchSteps, DegreeNotesWrapOctavesAndClampKeys) {
    struct Case {
        std::int32_t degree;
        std::int32_t root;
        std::uint8_t key;
    };
    const Case cases[] = {
        {0, 60, 60}, {-1, 60, 59}, {7, 60, 72}, {-7, 60, 48}, {-8, 60, 47}, {6, 60, 71},
        {0, 30, 36},   // 30 raised to the floor
        {0, 37, 37},   // the floor's first key left alone
        {0, 100, 96},  // lowered to the ceiling
    };
    for (const Case& c : cases) {
        std::vector<GeneratedNote> out;
        const DegreeEvent e{1.0, 0.5, c.degree};
        degree_notes_with_downbeat_accent(std::span(&e, 1), c.root, kMajorSteps, out);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].key, c.key) << "degree " << c.degree << " root " << c.root;
        EXPECT_EQ(out[0].start, 1.0);
        EXPECT_EQ(out[0].length, 0.5);
    }
}

TEST(PitchSteps, DegreeNotesAccentBarLines) {
    const DegreeEvent events[] = {{8.0, 1, 0}, {8.5, 1, 0}, {0.0, 1, 0}, {-4.0, 1, 0}, {3.9999999, 1, 0}};
    std::vector<GeneratedNote> out;
    degree_notes_with_downbeat_accent(events, 60, kMajorSteps, out);
    ASSERT_EQ(out.size(), 5u);
    EXPECT_FLOAT_EQ(out[0].velocity, 0.82f);
    EXPECT_FLOAT_EQ(out[1].velocity, 0.72f);
    EXPECT_FLOAT_EQ(out[2].velocity, 0.82f);
    // A negative multiple of 4 is also a bar line, as its remainder of -0.0 compares equal to 0.
    EXPECT_FLOAT_EQ(out[3].velocity, 0.82f);
    EXPECT_FLOAT_EQ(out[4].velocity, 0.72f);  // the remainder is 3.9999999, not near 0
}

TEST(PitchSteps, BeatNotesTakeTheLastStartedChordNote) {
    const ChordNote notes[] = {{0.0, 48}, {4.0, 53}};
    const double beats[] = {3.96, 3.9, 0.0, 9.0};
    std::vector<GeneratedNote> out;
    beat_notes_on_chord_roots(std::span<const double>(beats), std::span<const ChordNote>(notes), 40, out);
    ASSERT_EQ(out.size(), 4u);
    // A chord that starts slightly after the beat counts as started: 4.0 is accepted for 3.96 but
    // not for 3.9. The emitted note still keeps the beat's own time.
    EXPECT_EQ(out[0].key, 53);
    EXPECT_EQ(out[1].key, 48);
    EXPECT_EQ(out[2].key, 48);
    EXPECT_EQ(out[3].key, 53);
    EXPECT_EQ(out[0].start, 3.96);
    EXPECT_EQ(out[0].length, 1.0);
    EXPECT_FLOAT_EQ(out[0].velocity, 0.92f);

    const ChordNote late[] = {{10.0, 50}};
    out.clear();
    beat_notes_on_chord_roots(std::span<const double>(beats, 1), std::span<const ChordNote>(late), 40, out);
    EXPECT_EQ(out[0].key, 50);  // none started: the first note
    out.clear();
    beat_notes_on_chord_roots(std::span<const double>(beats, 1), std::span<const ChordNote>(), 40, out);
    EXPECT_EQ(out[0].key, 40);  // no notes: the default key
}

TEST(PitchSteps, PitchClassesAndNames) {
    const std::uint8_t intervals[] = {0, 4, 7};
    std::vector<std::uint8_t> pcs;
    pitch_classes_from_root(intervals, 62, pcs);
    // Root plus interval modulo 12: 62 gives 2, 66 gives 6 and 69 gives 9.
    EXPECT_EQ(pcs, (std::vector<std::uint8_t>{2, 6, 9}));

    pcs.clear();
    const std::uint8_t wide[] = {250};
    pitch_classes_from_root(wide, 10, pcs);  // 260 kept in 8 bits is 4
    EXPECT_EQ(pcs, (std::vector<std::uint8_t>{4}));

    const std::uint8_t keys[] = {60, 61, 71, 255};
    std::vector<std::string_view> names;
    pitch_class_names(keys, names);
    // Names go by key modulo 12, so 255 = 21 * 12 + 3 is D#.
    EXPECT_EQ(names, (std::vector<std::string_view>{"C", "C#", "B", "D#"}));
}

TEST(PitchSteps, NearestSearchesKeepTheEarliestOfEqualDistances) {
    const std::uint8_t keys[] = {58, 62, 59};
    const auto byte = nearest_key_byte(keys, 60);
    ASSERT_TRUE(byte);
    EXPECT_EQ(byte->first, 59);
    EXPECT_EQ(byte->second, 1);
    const std::uint8_t tie[] = {58, 62};
    EXPECT_EQ(nearest_key_byte(tie, 60)->first, 58);
    EXPECT_FALSE(nearest_key_byte({}, 60));

    // The last argument is the starting minimum: 9 is beaten by the distance 2, but 1 is not, and
    // it is returned as is for an empty list.
    EXPECT_EQ(least_key_distance(tie, 60, 9), 2);
    EXPECT_EQ(least_key_distance(tie, 60, 1), 1);
    EXPECT_EQ(least_key_distance({}, 60, 7), 7);

    const KeyedTone tones[] = {{58, 0}, {62, 1}, {64, 2}};
    const ChordNote reference{0.0, 60};
    const auto tone = nearest_candidate_tone(std::span<const KeyedTone>(tones), reference);
    ASSERT_TRUE(tone);
    EXPECT_EQ(tone->first->tag, 0);
    EXPECT_EQ(tone->second, 2);

    const SignedKeyed recs[] = {{-2147483647 - 1}, {2147483647}};
    const auto rec = nearest_keyed_record(std::span<const SignedKeyed>(recs), 2147483647);
    ASSERT_TRUE(rec);
    // The result points into the caller's array, so that array must outlive it.
    EXPECT_EQ(rec->first, &recs[1]);
    EXPECT_EQ(rec->second, 0u);
    const auto far = nearest_keyed_record(std::span<const SignedKeyed>(recs, 1), 2147483647);
    EXPECT_EQ(far->second, 4294967295u);  // the widest distance does not overflow
}

TEST(PitchSteps, TheoryNoteStepsRoundHalvesAwayFromZero) {
    const ChordNote a{0.75, 60}, b{1.25, 67}, c{std::nan(""), 64};
    const ChordNote* notes[] = {&a, &b, &c};
    std::vector<std::pair<std::int64_t, std::int32_t>> out;
    theory_note_steps(std::span<const ChordNote* const>(notes), 1.0, 64, out);
    ASSERT_EQ(out.size(), 3u);
    // Each pair is a time step and a key difference from the reference 64. Starts 0.25 before and
    // after the reference give -1 and 1, mirrored around zero. A NaN start yields step 0 instead
    // of an undefined integer conversion.
    EXPECT_EQ(out[0], (std::pair<std::int64_t, std::int32_t>{-1, -4}));
    EXPECT_EQ(out[1], (std::pair<std::int64_t, std::int32_t>{1, 3}));
    EXPECT_EQ(out[2], (std::pair<std::int64_t, std::int32_t>{0, 0}));
}

TEST(PitchSteps, RandomContourIsReproducibleAndAdvancesTheState) {
    std::vector<std::int32_t> none;
    std::uint64_t s0 = 12345;
    random_contour_steps(0, s0, none);
    EXPECT_TRUE(none.empty());
    // Asking for no steps must leave the generator state untouched.
    EXPECT_EQ(s0, 12345u);

    std::uint64_t s1 = 12345, s2 = 12345;
    std::vector<std::int32_t> a, b;
    random_contour_steps(200, s1, a);
    random_contour_steps(200, s2, b);
    EXPECT_EQ(a, b);
    EXPECT_EQ(s1, s2);
    EXPECT_NE(s1, 12345u);
    int counts[5] = {};
    for (const std::int32_t st : a) {
        // These bounds must hold before the increment, because st + 1 indexes counts: -1 goes to
        // slot 0 and 2 to slot 3.
        ASSERT_GE(st, -1);
        ASSERT_LE(st, 2);
        ++counts[st + 1];
    }
    EXPECT_GT(counts[3], 0);  // +2 turns up
    EXPECT_EQ(counts[4], 0);

    // The first step by hand: xorshift of 1, then the multiplier.
    std::uint64_t one = 1;
    std::vector<std::int32_t> first;
    random_contour_steps(1, one, first);
    std::uint64_t x = 1;
    // From 1, the right shifts add nothing and the left shift sets bit 25, so x ends at 33554433.
    // That value is stored back as the state; the multiplier only scrambles the output, wrapping
    // modulo 2^64.
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    static constexpr std::int32_t kTable[7] = {0, 1, 1, -1, 2, 0, -1};
    EXPECT_EQ(one, x);
    EXPECT_EQ(first[0], kTable[(x * 0x2545F4914F6CDD1DULL) % 7]);

    std::uint64_t zero = 0;
    std::vector<std::int32_t> zs;
    random_contour_steps(5, zero, zs);
    EXPECT_EQ(zero, 0u);
    // Zero is a fixed point of xorshift, so the state never leaves it and each draw picks table
    // entry 0.
    EXPECT_EQ(zs, (std::vector<std::int32_t>(5, 0)));
}

TEST(PitchSteps, StepPatternTextExtends) {
    std::string text = ">";
    const std::uint8_t steps[] = {1, 0, 0, 7};
    step_pattern_text(steps, text);
    // Text is appended after what is already there, and any nonzero step prints as x.
    EXPECT_EQ(text, ">x..x");
}

}  // namespace
}  // namespace tovu::seqhelp
