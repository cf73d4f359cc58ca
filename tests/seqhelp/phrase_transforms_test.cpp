/*
 * Checks scale arithmetic first, then the phrase rules built on it, then the generators that
 * produce lines, picks and slots. A scale is handled as an ascending list of keys from 0 to 127,
 * and moves are made by position in that list rather than by semitone. The phrase rules read one
 * input and append to a caller's output, keeping note order. Out-of-range results are held at the
 * ends, with separate cases for NaN and byte wrap.
 */
#include "seqhelp/phrase_transforms.h"

#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "seqhelp/note_generators.h"
#include "seqhelp/scale_notes.h"

namespace tovu::seqhelp {
namespace {

using music::MusicKey;
using music::TheoryNote;

constexpr MusicKey kPtCMajor{0, 0};

std::vector<int> pt_keys_of(const std::vector<TheoryNote>& notes) {
    std::vector<int> out;
    for (const TheoryNote& n : notes) out.push_back(n.key);
    return out;
}

TEST(ScaleNotes, MovesAndMirrorsAlongTheScale) {
    struct Case {
        const char* what;
        int got, want;
    } cases[] = {
        {"up two steps from E", scale_note_near(0, 0, 64, 2), 67},
        {"off the scale falls first", scale_note_near(0, 0, 61, 2), 64},
        {"step 0 snaps down", scale_note_near(0, 0, 61, 0), 60},
        {"in the scale stays", scale_note_near(0, 0, 62, 0), 62},
        {"below the lowest note is position 0", scale_note_near(0, 2, 0, 0), 1},
        {"past the top gives the highest", scale_note_near(0, 0, 120, 50), 127},
        {"A minor top", scale_note_near(1, 9, 127, 5), 127},
        {"mirror E around C", scale_mirror_note(0, 0, 64, 60), 57},
        {"mirror held at the bottom", scale_mirror_note(0, 0, 127, 0), 0},
        {"decoration uses the same rule", decorate_scale_note_near(0, 0, 71, 1), 72},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    // Ten full octaves give 70 notes, and 120, 122, 124, 125 and 127 add five more. The position
    // of 61 is that of 60, which is 5 octaves * 7 = 35.
    EXPECT_EQ(key_scale_notes(1, 9).size(), 75u);
    EXPECT_EQ(scale_position(key_scale_notes(0, 0), 61), 35);
}

TEST(PhraseTransforms, EveryRuleOnOnePhrase) {
    // The phrase is deliberately out of time order, and 61 lies outside C major. 3.99 and 4 fall
    // on either side of the middle of 8 beats, which the last case depends on.
    const std::vector<TheoryNote> in = {{0, 1, 0.5, 64}, {3, 1, 0.8, 61}, {4, 2, 0.9, 71}, {3.99, 1, 0.7, 65}};
    using Run = std::function<void(Phrase, PhraseOut&)>;
    struct Case {
        const char* what;
        Run run;
        std::vector<double> starts;
        std::vector<int> keys;
    } cases[] = {
        {"shift", [](Phrase p, PhraseOut& o) { phrase_shift(p, 1.5, o); }, {1.5, 4.5, 5.5, 5.49}, {64, 61, 71, 65}},
        {"shift half", [](Phrase p, PhraseOut& o) { phrase_shift_half(p, 3.0, o); }, {1.5, 4.5, 5.5, 5.49},
         {64, 61, 71, 65}},
        {"two bars", [](Phrase p, PhraseOut& o) { phrase_shift_two_bars(p, o); }, {8, 11, 12, 11.99},
         {64, 61, 71, 65}},
        {"transpose up", [](Phrase p, PhraseOut& o) { phrase_transpose(p, 12, o); }, {0, 3, 4, 3.99},
         {76, 73, 83, 77}},
        {"shift and transpose", [](Phrase p, PhraseOut& o) { phrase_shift_transpose(p, 2.0, -70, o); },
         {2, 5, 6, 5.99}, {0, 0, 1, 0}},
        {"lift below 65", [](Phrase p, PhraseOut& o) { phrase_lift_low_notes(p, 60, o); }, {0, 3, 4, 3.99},
         {76, 73, 71, 65}},
        {"third above", [](Phrase p, PhraseOut& o) { phrase_third_above(p, kPtCMajor, o); }, {0, 3, 4, 3.99},
         {67, 64, 74, 69}},
        {"answer", [](Phrase p, PhraseOut& o) { phrase_answer(p, kPtCMajor, -1, o); }, {8, 11, 12, 11.99},
         {62, 59, 69, 64}},
        {"sequence at bar 2", [](Phrase p, PhraseOut& o) { phrase_sequence_at_bar(p, kPtCMajor, 2, o); },
         {8, 11, 12, 11.99}, {65, 62, 72, 67}},
        {"invert around C", [](Phrase p, PhraseOut& o) { phrase_invert(p, kPtCMajor, 60, o); }, {0, 3, 4, 3.99},
         {57, 60, 50, 55}},
        {"sequence step", [](Phrase p, PhraseOut& o) { phrase_sequence_step(p, kPtCMajor, o); }, {0, 3, 4, 3.99},
         {65, 62, 72, 67}},
        {"halves of 8 beats", [](Phrase p, PhraseOut& o) { phrase_decorate_halves(p, kPtCMajor, 8.0, o); },
         {0, 3, 4, 3.99}, {64, 60, 72, 65}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhraseOut out;
        c.run(in, out);
        ASSERT_EQ(out.size(), in.size());
        EXPECT_EQ(pt_keys_of(out), c.keys);
        for (std::size_t i = 0; i < in.size(); ++i) {
            EXPECT_DOUBLE_EQ(out[i].start, c.starts[i]);
            // The rules in this table change only start and key. phrase_halve also changes length,
            // so it is tested separately.
            EXPECT_EQ(out[i].length, in[i].length);
            EXPECT_EQ(out[i].weight, in[i].weight);
        }
        PhraseOut none;
        c.run({}, none);
        EXPECT_TRUE(none.empty());
    }
}

TEST(PhraseTransforms, EdgeCases) {
    PhraseOut out;
    // The calls append, so one vector collects three results in order: held at 127, held at 0, and
    // a key of 100 that the lift leaves alone.
    phrase_transpose(std::vector<TheoryNote>{{0, 1, 1, 120}}, 12, out);
    phrase_transpose(std::vector<TheoryNote>{{0, 1, 1, 5}}, -12, out);
    phrase_lift_low_notes(std::vector<TheoryNote>{{0, 1, 1, 100}}, 120, out);
    EXPECT_EQ(pt_keys_of(out), (std::vector<int>{127, 0, 100}));

    out.clear();
    phrase_halve(std::vector<TheoryNote>{{3, 1, 0.5, 60}}, out);
    // Start and length are halved, while weight and key are kept.
    EXPECT_EQ(out[0], (TheoryNote{1.5, 0.5, 0.5, 60}));

    // A start that is not a number counts as the first half.
    out.clear();
    phrase_decorate_halves(std::vector<TheoryNote>{{std::nan(""), 1, 1, 61}}, kPtCMajor, 8.0, out);
    EXPECT_EQ(out[0].key, 60);
}

TEST(NoteGenerators, DescendingScaleLine) {
    std::vector<TheoryNote> out;
    // The two numbers after the base are a half-open index range, so 3 to 3 gives no notes.
    descending_scale_line(kPtCMajor, 48, 3, 3, out);
    EXPECT_TRUE(out.empty());
    descending_scale_line(kPtCMajor, 48, 0, 8, out);
    // The line starts two octaves above the base, 48 + 24 = 72, and drops two scale positions per
    // note: C, A, F, D and so on, reaching the base at index 7.
    EXPECT_EQ(pt_keys_of(out), (std::vector<int>{72, 69, 65, 62, 59, 55, 52, 48}));
    // Weights fall in single precision: 0.7f - 0.07f * d, not the double
    // value rounded afterwards (they differ at d = 3, 6 and 7).
    for (std::size_t d = 0; d < out.size(); ++d)
        EXPECT_EQ(out[d].weight, static_cast<double>(0.7f - 0.07f * static_cast<float>(d))) << d;
    EXPECT_NE(out[3].weight, static_cast<double>(static_cast<float>(0.7 - 0.07 * 3)));
    EXPECT_EQ(out[7].start, 7);
    EXPECT_EQ(out[7].length, 1);

    // Past the lowest scale note the line stays there.
    out.clear();
    descending_scale_line(kPtCMajor, 0, 0, 20, out);
    EXPECT_EQ(out.back().key, 0);
    // The base plus two octaves wraps in a byte: 240 + 24 is 8, and 7 is the
    // scale note at or below it.
    out.clear();
    descending_scale_line(kPtCMajor, 240, 0, 1, out);
    EXPECT_EQ(out[0].key, 7);
}

TEST(NoteGenerators, RandomPicksAndProgressionSlots) {
    music::ComposeRng a{12345}, b{12345};
    const auto picks = random_index_picks(0, 16, 1, a);
    // With one choice the picks can only be 0, yet the generator must still step 16 times.
    // Skipping it would shift later draws from the same state.
    EXPECT_EQ(picks, std::vector<std::size_t>(16, 0));
    for (int i = 0; i < 16; ++i) b.next();
    EXPECT_EQ(a.state, b.state);  // one step of the generator per pick

    music::ComposeRng c{7};
    for (std::size_t p : random_index_picks(0, 64, 5, c)) EXPECT_LT(p, 5u);

    const std::vector<std::pair<std::uint8_t, music::ChordQuality>> entries = {{0, 1}, {7, 2}};
    const auto slots = progression_slots(entries, 4.0, 10.0, 0, 4);
    ASSERT_EQ(slots.size(), 4u);
    // A slot's length is the smaller of 4 and what is left before 10: the third gets 10 - 8 = 2,
    // and the fourth 10 - 12 = -2, since the value is not held at 0.
    const double want[][2] = {{0, 4}, {4, 4}, {8, 2}, {12, -2}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(slots[i].start, want[i][0]);
        EXPECT_EQ(slots[i].length, want[i][1]);
        EXPECT_EQ(slots[i].second_start, slots[i].start);
        // The entries repeat in a cycle, so slots 2 and 3 reuse entries 0 and 1.
        EXPECT_EQ(slots[i].root, entries[i % 2].first);
        EXPECT_EQ(slots[i].second_root, entries[i % 2].first);
        EXPECT_EQ(slots[i].quality, entries[i % 2].second);
        EXPECT_EQ(slots[i].flag, 0);
    }
    // A NaN end loses the comparison, so the slot keeps its full length.
    EXPECT_EQ(progression_slots(entries, 4.0, std::nan(""), 0, 1)[0].length, 4.0);
}

}  // namespace
}  // namespace tovu::seqhelp
