/*
 * Checks the generators that compute single-cycle waveforms of 2048 samples. Each takes its shape
 * parameters, a start index and an end index that is left out, and appends that run to a list. The
 * Gen wrapper binds the parameters so that generators with different arguments can go through the
 * same loops. The tests first cover what holds for all listed generators, such as finite values
 * and runs that match the full frame, then edges and branch points, and last a table of values
 * derived from the formulas by hand.
 */
#include "seqhelp/wavetable_frames.h"

#include <cmath>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace tovu::seqhelp {
namespace {

using Gen = std::function<void(FrameIndex, FrameIndex, FrameOut&)>;

// Collects a run in a fresh list, by default the full frame, so results of separate calls never
// mix.
FrameOut frame_of(const Gen& g, FrameIndex first = 0, FrameIndex end = 2048) {
    FrameOut out;
    g(first, end, out);
    return out;
}

// Pairs a generator with the label shown when one of its checks fails.
struct Named {
    const char* name;
    Gen gen;
};

// Every generator with parameters inside their defined ranges.
std::vector<Named> all_generators() {
    // Static storage lets the lambdas use these values without capturing them. It also keeps them
    // alive after this function returns, when the stored generators are called.
    static const float w = 0.3f, a = 0.4f, h = 0.6f, k = 3.0f, d = 4.0f, b = 0.5f, L = 8.0f, n = 16.0f, g = 2.5f;
    return {
        {"pulse width", [](FrameIndex f, FrameIndex e, FrameOut& o) { nova_frame_pulse_width(w, f, e, o); }},
        {"mirror saw", [](FrameIndex f, FrameIndex e, FrameOut& o) { nova_frame_mirror_saw(a, f, e, o); }},
        {"saw octaves", [](FrameIndex f, FrameIndex e, FrameOut& o) { nova_frame_saw_octaves(h, f, e, o); }},
        {"hollow saw", [](FrameIndex f, FrameIndex e, FrameOut& o) { nova_frame_hollow_saw(h, f, e, o); }},
        {"sync saw", [](FrameIndex f, FrameIndex e, FrameOut& o) { nova_frame_sync_saw(k, f, e, o); }},
        {"tanh drive", [](FrameIndex f, FrameIndex e, FrameOut& o) { nova_frame_tanh_drive(d, f, e, o); }},
        {"asym drive", [](FrameIndex f, FrameIndex e, FrameOut& o) { nova_frame_asym_drive(d, b, f, e, o); }},
        {"dirty square", [](FrameIndex f, FrameIndex e, FrameOut& o) { nova_frame_dirty_square(b, d, L, f, e, o); }},
        {"phase distort", [](FrameIndex f, FrameIndex e, FrameOut& o) { nova_frame_phase_distort(a, f, e, o); }},
        {"reso saw", [](FrameIndex f, FrameIndex e, FrameOut& o) { nova_frame_reso_saw(k, f, e, o); }},
        {"sync sine", [](FrameIndex f, FrameIndex e, FrameOut& o) { nova_frame_sync_sine(k, f, e, o); }},
        {"sync square", [](FrameIndex f, FrameIndex e, FrameOut& o) { nova_frame_sync_square(k, f, e, o); }},
        {"neuro grind", [](FrameIndex f, FrameIndex e, FrameOut& o) { nova_frame_neuro_grind(a, k, b, f, e, o); }},
        {"fm 1:1", [](FrameIndex f, FrameIndex e, FrameOut& o) { nova_frame_fm_one_one(k, f, e, o); }},
        {"fm 2:1", [](FrameIndex f, FrameIndex e, FrameOut& o) { nova_frame_fm_two_one(k, f, e, o); }},
        {"fm 3:2", [](FrameIndex f, FrameIndex e, FrameOut& o) { nova_frame_fm_three_two(k, f, e, o); }},
        {"fm feedback", [](FrameIndex f, FrameIndex e, FrameOut& o) { nova_frame_fm_feedback(b, f, e, o); }},
        {"fm bass", [](FrameIndex f, FrameIndex e, FrameOut& o) { nova_frame_fm_bass(k, b, f, e, o); }},
        {"4-bit ramp", [](FrameIndex f, FrameIndex e, FrameOut& o) { nova_frame_four_bit_ramp(L, f, e, o); }},
        {"bitcrush saw", [](FrameIndex f, FrameIndex e, FrameOut& o) { nova_frame_bitcrush_saw(L, f, e, o); }},
        {"digital steps", [](FrameIndex f, FrameIndex e, FrameOut& o) { nova_frame_digital_steps(n, f, e, o); }},
        {"fold sine", [](FrameIndex f, FrameIndex e, FrameOut& o) { nova_frame_fold_sine(g, f, e, o); }},
        {"fold saw", [](FrameIndex f, FrameIndex e, FrameOut& o) { nova_frame_fold_saw(g, b, f, e, o); }},
    };
}

// A caller may split a frame into runs, so every generator must compute a sample from its index
// alone, whatever was asked for before.
TEST(WavetableFrames, RunsAppendTheirSlice) {
    for (const Named& gen : all_generators()) {
        SCOPED_TRACE(gen.name);
        const FrameOut whole = frame_of(gen.gen);
        // Checked first, because the slice comparison below indexes the full frame up to 703.
        ASSERT_EQ(whole.size(), 2048u);
        for (float v : whole) {
            EXPECT_TRUE(std::isfinite(v));
            EXPECT_LE(std::fabs(v), 1.6f);  // the asymmetric drive's lower half reaches 1.6
        }
        // Equal bounds and reversed bounds are both empty runs. A count computed as end minus
        // start in unsigned arithmetic would be huge for 9 and 3.
        EXPECT_TRUE(frame_of(gen.gen, 5, 5).empty());
        EXPECT_TRUE(frame_of(gen.gen, 9, 3).empty());
        const FrameOut part = frame_of(gen.gen, 700, 704);
        ASSERT_EQ(part.size(), 4u);
        // Equality is exact on purpose: a phase accumulated from the start of a run would differ
        // in the last bits from one computed from the index.
        for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(part[i], whole[700 + i]);
        // Appends after what the list already holds.
        FrameOut held{42.0f};
        // One old value and two new ones make three. The old one has to stay in front, so a
        // generator may neither clear the list nor write from its beginning.
        gen.gen(0, 2, held);
        EXPECT_EQ(held.size(), 3u);
        EXPECT_EQ(held[0], 42.0f);
    }
}

// At phase 0 the formulas shrink to their starting values. The eight calls share one list, so the
// order of the calls fixes which index belongs to which table.
TEST(WavetableFrames, FirstSampleOfEveryFrame) {
    const float h = 0.3f, k = 2.0f, a = 0.25f;
    FrameOut out;
    nova_frame_pulse_width(0.01f, 0, 1, out);
    nova_frame_hollow_saw(h, 0, 1, out);
    nova_frame_fm_one_one(k, 0, 1, out);
    nova_frame_fm_two_one(k, 0, 1, out);
    nova_frame_fm_three_two(k, 0, 1, out);
    nova_frame_fm_feedback(k, 0, 1, out);
    nova_frame_fm_bass(k, k, 0, 1, out);
    nova_frame_phase_distort(a, 0, 1, out);
    ASSERT_EQ(out.size(), 8u);
    // Phase 0 lies below even a width of 0.01, so the pulse starts high.
    EXPECT_EQ(out[0], 1.0f);
    // The saw itself is 0 at phase 0, which leaves minus the copy shifted by h.
    EXPECT_EQ(out[1], -frame_saw(h));
    // Indices 2 to 6 are the FM tables. Carrier and modulator both start at sine of 0, so the
    // modulation depth of 2 changes nothing.
    for (std::size_t i = 2; i < 7; ++i) EXPECT_EQ(out[i], 0.0f) << i;
    EXPECT_EQ(out[7], -1.0f);
}

TEST(WavetableFrames, StrictComparisonsTakeTheSecondBranch) {
    // Sample 1024 has phase 1024 / 2048, exactly 0.5 in binary, so the equal case is really
    // reached and not just approached.
    const float half = 0.5f;
    FrameOut pw, ms, pd;
    nova_frame_pulse_width(half, 1024, 1025, pw);   // frac(t) == w
    nova_frame_mirror_saw(half, 1024, 1025, ms);    // t == peak
    nova_frame_phase_distort(half, 1024, 1025, pd);  // t == knee: p = 0.5
    EXPECT_EQ(pw[0], -1.0f);
    EXPECT_EQ(ms[0], 1.0f);
    EXPECT_FLOAT_EQ(pd[0], 1.0f);
}

// With one level, rounding leaves whole numbers, so the three crushed tables can hold nothing but
// -1, 0 and 1. This is the coarsest setting tried here.
TEST(WavetableFrames, CrushedTablesWithOneLevel) {
    const float one = 1.0f, drive = 3.0f, grit = 0.5f;
    FrameOut out;
    nova_frame_four_bit_ramp(one, 0, 2048, out);
    nova_frame_bitcrush_saw(one, 0, 2048, out);
    nova_frame_dirty_square(grit, drive, one, 0, 2048, out);
    for (float v : out) EXPECT_TRUE(v == -1.0f || v == 0.0f || v == 1.0f) << v;
    FrameOut steps;
    nova_frame_digital_steps(one, 0, 2048, steps);
    // A single step covers the whole cycle and is read at its middle, phase 0.5. In float
    // arithmetic the sine there is a tiny number rather than 0, so the expected value repeats the
    // same expression.
    for (float v : steps) EXPECT_EQ(v, std::sin(6.2831855f * 0.5f));
}

TEST(WavetableFrames, FoldsAndFeedback) {
    // Values beyond 1 or -1 are reflected back at the limit: 1.5 becomes 2 - 1.5 = 0.5. For 5 it
    // takes two reflections, first to 2 - 5 = -3 and then to -2 + 3 = 1.
    EXPECT_EQ(frame_fold(2.0f), 0.0f);
    EXPECT_EQ(frame_fold(1.5f), 0.5f);
    EXPECT_EQ(frame_fold(-1.5f), -0.5f);
    EXPECT_EQ(frame_fold(5.0f), 1.0f);
    const float gain = 1.0f, zero = 0.0f;
    FrameOut fold, fb;
    nova_frame_fold_sine(gain, 0, 2048, fold);
    nova_frame_fm_feedback(zero, 0, 2048, fb);
    for (FrameIndex i = 0; i < 2048; ++i) {
        // The factor is 1 / 2048, a power of two, so the phase is exact for every index.
        const float sine = std::sin(6.2831855f * (static_cast<float>(i) * 0.00048828125f));
        EXPECT_NEAR(fold[i], sine, 1e-6f);
        // Zero feedback has to give the plain sine bit for bit, while the fold at gain 1 may
        // differ by rounding.
        EXPECT_EQ(fb[i], sine);
    }
}

// Each table at phases where its formula reduces to a value worked out by
// hand (t = i / 2048: 256 is 1/8, 512 is 1/4, 1024 is 1/2, 1536 is 3/4).
TEST(WavetableFrames, EachTableAtKnownPhases) {
    // Eleven feedback passes of y = sin(pi/2 + y) = cos(y), from y = 1.
    float feedback_at_quarter = 1.0f;
    // The sequence swings around its limit of about 0.7391 and stands near 0.7356 after eleven
    // passes. The gap is far wider than the tolerance below, so this case also fixes the number of
    // passes.
    for (int pass = 0; pass < 11; ++pass) feedback_at_quarter = std::cos(feedback_at_quarter);
    // With a peak at 0.25 the mirror saw at phase 0.5 has fallen by a third of its way, 1 - 2 *
    // (0.25 / 0.75) = 1/3, and at phase 0.125 it is halfway up, at 0. With a knee at 0.25 the
    // distorted phase at 0.5 is 0.5 + 0.5 / 3 = 2/3, and minus the cosine of that turn is 0.5.
    const float one = 1.0f, two = 2.0f, three = 3.0f, four = 4.0f, half = 0.5f, zero = 0.0f, quarter = 0.25f,
                hundred = 100.0f, width = 0.3f, gain = 1.5f;
    // In the 1:1 case at a quarter cycle, carrier and modulator both stand at the top of their
    // sine, so the result is sin(pi/2 + 1) = cos(1). In the 2:1 case at an eighth, the modulator
    // is already at its top while the carrier is at pi/4. The synced saw at ratio 2 reads phase
    // 0.5, where the saw is -1, and fades it by 0.75 to the power 0.15.
    struct Case {
        const char* what;
        Gen gen;
        // For the digital steps the indices lie inside a step, away from its edges. With four
        // steps, 600 / 2048 * 4 is 1.17, so step 1 is read at its middle, 1.5 / 4 = 0.375, whose
        // sine is the root of 0.5. Index 1100 falls in step 2, read at 0.625, which gives the
        // negative.
        FrameIndex index;
        // For the 4-bit ramp with four levels, index 384 gives 0.375 * 4 = 1.5, which rounds to 2
        // and returns 0.5. Index 256 gives exactly 1, hence 0.25.
        float want;
    } const cases[] = {
        {"pulse below the width", [&](FrameIndex f, FrameIndex e, FrameOut& o) { nova_frame_pulse_width(width, f, e, o); },
         512, 1.0f},
        {"pulse past the width", [&](FrameIndex f, FrameIndex e, FrameOut& o) { nova_frame_pulse_width(width, f, e, o); },
         1024, -1.0f},
        {"mirror saw falling", [&](FrameIndex f, FrameIndex e, FrameOut& o) { nova_frame_mirror_saw(quarter, f, e, o); },
         1024, 1.0f / 3.0f},
        {"mirror saw rising", [&](FrameIndex f, FrameIndex e, FrameOut& o) { nova_frame_mirror_saw(quarter, f, e, o); },
         256, 0.0f},
        {"saw octaves", [&](FrameIndex f, FrameIndex e, FrameOut& o) { nova_frame_saw_octaves(one, f, e, o); }, 512,
         (0.5f - 0.7f) / 2.2f},
        {"hollow saw", [&](FrameIndex f, FrameIndex e, FrameOut& o) { nova_frame_hollow_saw(half, f, e, o); }, 512, 1.0f},
        {"sync saw", [&](FrameIndex f, FrameIndex e, FrameOut& o) { nova_frame_sync_saw(two, f, e, o); }, 512,
         -std::pow(0.75f, 0.15f)},
        {"tanh drive", [&](FrameIndex f, FrameIndex e, FrameOut& o) { nova_frame_tanh_drive(one, f, e, o); }, 512,
         std::tanh(1.15f)},
        {"asym drive upper half", [&](FrameIndex f, FrameIndex e, FrameOut& o) { nova_frame_asym_drive(one, zero, f, e, o); },
         512, std::tanh(1.0f)},
        {"asym drive lower half", [&](FrameIndex f, FrameIndex e, FrameOut& o) { nova_frame_asym_drive(one, zero, f, e, o); },
         1536, 1.6f * std::tanh(-0.4f)},
        {"asym drive bias", [&](FrameIndex f, FrameIndex e, FrameOut& o) { nova_frame_asym_drive(zero, one, f, e, o); }, 77,
         std::tanh(1.5f)},
        {"dirty square high", [&](FrameIndex f, FrameIndex e, FrameOut& o) { nova_frame_dirty_square(zero, one, hundred, f, e, o); },
         512, 0.6f},
        {"dirty square low", [&](FrameIndex f, FrameIndex e, FrameOut& o) { nova_frame_dirty_square(zero, one, hundred, f, e, o); },
         1536, -0.6f},
        // Grit rides on the ramp at twice the phase: ramp(0.25) = -0.5, tanh(0.55) = 0.5005.
        {"dirty square grit", [&](FrameIndex f, FrameIndex e, FrameOut& o) { nova_frame_dirty_square(one, one, hundred, f, e, o); },
         256, 0.5f},
        {"phase distort before the knee", [&](FrameIndex f, FrameIndex e, FrameOut& o) { nova_frame_phase_distort(quarter, f, e, o); },
         256, 0.0f},
        {"phase distort after the knee", [&](FrameIndex f, FrameIndex e, FrameOut& o) { nova_frame_phase_distort(quarter, f, e, o); },
         1024, 0.5f},
        {"reso saw", [&](FrameIndex f, FrameIndex e, FrameOut& o) { nova_frame_reso_saw(two, f, e, o); }, 256, 1.05f},
        {"sync sine", [&](FrameIndex f, FrameIndex e, FrameOut& o) { nova_frame_sync_sine(three, f, e, o); }, 512,
         -std::pow(std::sqrt(0.5f), 0.3f)},
        {"sync square high", [&](FrameIndex f, FrameIndex e, FrameOut& o) { nova_frame_sync_square(three, f, e, o); }, 256, 0.8f},
        {"sync square low", [&](FrameIndex f, FrameIndex e, FrameOut& o) { nova_frame_sync_square(three, f, e, o); }, 512, -0.8f},
        {"neuro grind", [&](FrameIndex f, FrameIndex e, FrameOut& o) { nova_frame_neuro_grind(one, one, one, f, e, o); }, 512,
         0.65f},
        {"neuro grind second half", [&](FrameIndex f, FrameIndex e, FrameOut& o) { nova_frame_neuro_grind(half, two, one, f, e, o); },
         1536, -0.4f},
        {"fm 1:1", [&](FrameIndex f, FrameIndex e, FrameOut& o) { nova_frame_fm_one_one(one, f, e, o); }, 512, std::cos(1.0f)},
        {"fm 2:1", [&](FrameIndex f, FrameIndex e, FrameOut& o) { nova_frame_fm_two_one(one, f, e, o); }, 256,
         std::sin(0.78539816f + 1.0f)},
        {"fm 3:2", [&](FrameIndex f, FrameIndex e, FrameOut& o) { nova_frame_fm_three_two(one, f, e, o); }, 512,
         0.4f + 0.6f * std::sin(1.0f)},
        {"fm feedback", [&](FrameIndex f, FrameIndex e, FrameOut& o) { nova_frame_fm_feedback(one, f, e, o); }, 512,
         feedback_at_quarter},
        {"fm bass", [&](FrameIndex f, FrameIndex e, FrameOut& o) { nova_frame_fm_bass(one, one, f, e, o); }, 512,
         std::cos(1.0f - std::sin(0.5f))},
        {"4-bit ramp", [&](FrameIndex f, FrameIndex e, FrameOut& o) { nova_frame_four_bit_ramp(four, f, e, o); }, 256, 0.25f},
        {"4-bit ramp rounds halves up", [&](FrameIndex f, FrameIndex e, FrameOut& o) { nova_frame_four_bit_ramp(four, f, e, o); },
         384, 0.5f},
        {"bitcrush saw", [&](FrameIndex f, FrameIndex e, FrameOut& o) { nova_frame_bitcrush_saw(four, f, e, o); }, 512, 0.75f},
        {"digital steps second step", [&](FrameIndex f, FrameIndex e, FrameOut& o) { nova_frame_digital_steps(four, f, e, o); },
         600, std::sqrt(0.5f)},
        {"digital steps third step", [&](FrameIndex f, FrameIndex e, FrameOut& o) { nova_frame_digital_steps(four, f, e, o); },
         1100, -std::sqrt(0.5f)},
        {"fold sine", [&](FrameIndex f, FrameIndex e, FrameOut& o) { nova_frame_fold_sine(gain, f, e, o); }, 512, 0.5f},
        {"fold saw", [&](FrameIndex f, FrameIndex e, FrameOut& o) { nova_frame_fold_saw(two, one, f, e, o); }, 512, 0.8f},
    };
    for (const Case& c : cases) {
        FrameOut out;
        // Asks for the one sample at the index, which works because runs may start anywhere in the
        // frame.
        c.gen(c.index, c.index + 1, out);
        ASSERT_EQ(out.size(), 1u) << c.what;
        // The expected values come from simplified formulas, so they differ from the generators by
        // float rounding; the tolerance covers that and still tells neighbouring levels apart.
        EXPECT_NEAR(out[0], c.want, 2e-5f) << c.what;
    }
}

}  // namespace
}  // namespace tovu::seqhelp
