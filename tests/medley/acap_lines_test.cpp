// Which sung lines get a treatment: the quota from the stress amount, the
// score order, two lines per placement at most, and the treatment words.
#include <gtest/gtest.h>

#include <vector>

#include "medley/acap_lines.h"

namespace tovu::medley {
namespace {

// The defaults describe a plain line: mode 1, no hook, no repeats, middling energy and low push,
// which in Automatic mode earns only "a line to lift". A test changes just the arguments it is
// about, so altering a default shifts the scores and treatments expected throughout these tests.
VocalLineSlot line_slot(std::size_t placement, double start, float energy = 0.5f, float push = 0.3f, bool hook = false,
                   std::size_t repeats = 0, float valence = 0.0f, float tension = 0.4f, std::uint8_t mode = 1) {
    VocalLineSlot s;
    s.placement = placement;
    s.start = start;
    s.end = start + 4;
    // The order here is valence, energy, tension, push, unlike the parameter order, which puts
    // energy and push first. The last two values are the same for every slot, so they cannot cause
    // a difference between lines.
    s.emotion = {valence, energy, tension, push, 0.3f, 0.4f};
    s.hook = hook;
    s.repeats = repeats;
    s.mode = mode;
    return s;
}

TEST(AcapLines, ScoreWeighsHookPushRepeatsModeAndFinale) {
    VocalLineSlot s = line_slot(0, 0, 0.5f, 0.5f);
    // Energy and push are 0.5 because that is exact in both float and double; 0.3f would widen to
    // a slightly different double and miss the strict comparison. The sum is 0.4 + 0.6 + 1.0 =
    // 2.0.
    EXPECT_DOUBLE_EQ(vocal_line_score(s), 0.8 * 0.5 + 1.2 * 0.5 + 1.0);
    s.hook = true;
    s.repeats = 7;  // counts as 3
    s.mode = 2;
    s.finale = true;
    // With repeats capped the sum is 0.4 + 0.6 + 2.1 + 4.0 + 1.0 + 0.8 = 8.9; seven uncapped
    // repeats would add 4.9 instead of 2.1.
    EXPECT_DOUBLE_EQ(vocal_line_score(s), 0.8 * 0.5 + 1.2 * 0.5 + 0.7 * 3 + 4.0 + 1.0 + 0.8);
}

TEST(AcapLines, QuotaFollowsStress) {
    std::vector<VocalLineSlot> ten;
    // Each line gets its own placement, so the limit of two per placement cannot hide the quota.
    for (std::size_t i = 0; i < 10; ++i) ten.push_back(line_slot(i, 4.0 * i));
    struct Case {
        double stress;
        std::size_t count;
    } cases[] = {{0.5, 3}, {0.05, 1}, {2.0, 6}, {1.0, 6}, {0.0, 0}, {-1.0, 0}};
    // The quota is round(10 x stress x 0.6), with stress capped at 1: 0.5 gives 3, and 2.0 gives 6
    // just as 1.0 does. 0.05 gives 0.3, which would round to none, but a positive stress yields at
    // least one line. Zero or negative stress yields none.
    for (const Case& c : cases) EXPECT_EQ(choose_vocal_lines(ten, c.stress, LineRequest::Automatic).size(), c.count) << c.stress;
    EXPECT_TRUE(choose_vocal_lines({}, 1.0, LineRequest::Automatic).empty());
}

TEST(AcapLines, TwoLinesPerPlacementAndTimeOrder) {
    // Three hook lines in one placement, two plain ones elsewhere; quota 3.
    const std::vector<VocalLineSlot> slots = {line_slot(0, 12, 0.5f, 0.3f, true), line_slot(0, 4, 0.5f, 0.3f, true),
                                              line_slot(0, 8, 0.5f, 0.3f, true), line_slot(1, 20, 0.5f, 0.3f),
                                              line_slot(2, 16, 0.9f, 0.9f)};
    // Slot 2 ties with slots 0 and 1 but is the third line of placement 0, so it is passed over
    // and its place in the quota goes to slot 4 rather than staying empty.
    const auto chosen = choose_vocal_lines(slots, 1.0, LineRequest::Automatic);
    ASSERT_EQ(chosen.size(), 3u);
    // The first two hook lines by index, then the better plain line, by start.
    EXPECT_EQ(chosen[0].slot, 1u);
    // Lines are picked by score but returned by start, here 4, 12 and 16. The slot field is an
    // index into the input, not a placement number.
    EXPECT_EQ(chosen[1].slot, 0u);
    EXPECT_EQ(chosen[2].slot, 4u);

    // Equal scores: the lower index wins the only place.
    const auto one = choose_vocal_lines({line_slot(0, 8), line_slot(1, 0)}, 0.1, LineRequest::Automatic);
    // round(2 x 0.1 x 0.6) is 0, raised to the minimum of 1. Slot 1 starts earlier, yet the tie
    // goes to input order.
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].slot, 0u);
}

TEST(AcapLines, TreatmentsVaryFromLineToLine) {
    // Both offer "an intense line", "the story's push", "a line to lift".
    const auto two =
        choose_vocal_lines({line_slot(0, 0, 0.7f, 0.6f), line_slot(1, 8, 0.7f, 0.6f)}, 1.0, LineRequest::Automatic);
    ASSERT_EQ(two.size(), 1u);  // round(2 x 0.6) = 1
    const auto three = choose_vocal_lines({line_slot(0, 0, 0.7f, 0.6f), line_slot(1, 8, 0.7f, 0.6f), line_slot(2, 16, 0.5f, 0.3f),
                                           line_slot(3, 24, 0.5f, 0.3f), line_slot(4, 32, 0.5f, 0.3f)},
                                          0.7, LineRequest::Automatic);
    // round(5 x 0.7 x 0.6) = round(2.1) = 2, and the two louder lines with more push take both
    // places.
    ASSERT_EQ(three.size(), 2u);
    EXPECT_EQ(three[0], (VocalLineChoice{0, VocalTreatment::Double, "an intense line"}));
    // Slot 1 has the same offers as slot 0, but Double was just used, so it moves on to its next
    // offer.
    EXPECT_EQ(three[1], (VocalLineChoice{1, VocalTreatment::Harmonies, "the story's push"}));

    // A line that offers only "a line to lift" keeps it after a double.
    const auto lift = choose_vocal_lines(
        {line_slot(0, 0, 0.7f, 0.3f), line_slot(1, 8, 0.5f, 0.3f), line_slot(2, 16, 0.4f, 0.3f), line_slot(3, 24, 0.4f, 0.3f)}, 1.0,
        LineRequest::Automatic);
    // round(4 x 0.6) = round(2.4) = 2; slot 1 beats slots 2 and 3 on energy alone.
    ASSERT_EQ(lift.size(), 2u);
    EXPECT_EQ(lift[0], (VocalLineChoice{0, VocalTreatment::Double, "an intense line"}));
    EXPECT_EQ(lift[1], (VocalLineChoice{1, VocalTreatment::Double, "a line to lift"}));
}

TEST(AcapLines, AutomaticTreatmentWords) {
    struct Case {
        const char* what;
        VocalLineSlot slot;
        VocalLineChoice expected;
    } cases[] = {
        {"drop comeback", line_slot(0, 0, 0.5f, 0.3f, false, 0, 0, 0.4f, 2), {0, VocalTreatment::Vocoder, "the vocal back in a drop"}},
        {"dark and tense", line_slot(0, 0, 0.5f, 0.3f, false, 0, 0.0f, 0.7f), {0, VocalTreatment::Vocoder, "a dark, tense line"}},
        {"the hook", line_slot(0, 0, 0.5f, 0.3f, true), {0, VocalTreatment::Harmonies, "the hook"}},
        {"a sad hook at the peak", line_slot(0, 0, 0.7f, 0.3f, true, 0, -0.5f), {0, VocalTreatment::OctaveLayer, "the hook at the peak"}},
        {"quiet", line_slot(0, 0, 0.2f, 0.3f), {0, VocalTreatment::Telephone, "a distant, quiet line"}},
        {"repeated", line_slot(0, 0, 0.5f, 0.3f, false, 2), {0, VocalTreatment::Stutter, "a repeated phrase"}},
        {"push", line_slot(0, 0, 0.5f, 0.6f), {0, VocalTreatment::Harmonies, "the story's push"}},
        {"plain", line_slot(0, 0, 0.5f, 0.3f), {0, VocalTreatment::Double, "a line to lift"}},
    };
    for (const Case& c : cases) {
        // A single slot at full stress is sure of a place and has no earlier line to differ from,
        // so the result is its first-ranked offer.
        const auto chosen = choose_vocal_lines({c.slot}, 1.0, LineRequest::Automatic);
        ASSERT_EQ(chosen.size(), 1u) << c.what;
        EXPECT_EQ(chosen[0], c.expected) << c.what;
    }
}

TEST(AcapLines, AskedForTreatments) {
    std::vector<VocalLineSlot> slots;
    for (std::size_t i = 0; i < 5; ++i) slots.push_back(line_slot(i, 4.0 * i, 0.7f, 0.5f, i == 2));
    for (const VocalLineChoice& c : choose_vocal_lines(slots, 1.0, LineRequest::Vocoder))
        EXPECT_EQ(c.reason, "vocoder asked for");
    // A requested treatment may repeat on successive lines; the variation seen in Automatic mode
    // does not apply.
    for (const VocalLineChoice& c : choose_vocal_lines(slots, 1.0, LineRequest::Harmonies))
        EXPECT_EQ(c.treatment, VocalTreatment::Harmonies);
    // Slot 2 is the hook with energy 0.7, and its own reason replaces the general one even when
    // doubles are requested.
    for (const VocalLineChoice& c : choose_vocal_lines(slots, 1.0, LineRequest::Doubles))
        EXPECT_EQ(c.reason, c.slot == 2 ? "the hook, loud" : "doubles asked for");
    EXPECT_STREQ(vocal_treatment_word(VocalTreatment::OctaveLayer), "octave layer");
}

}  // namespace
}  // namespace tovu::medley
