/*
 * Checks functions that fill a caller's list with a run of computed values: strengths and phases
 * of partials, display curves for effects, flags, banks of delay lines and the sixteenth steps on
 * which notes begin. The partial functions take inclusive bounds counted from 1, while the curve,
 * flag and bank functions take a start index and an end that is left out. Small lambdas and
 * structs inside the tests play the tables, gates, lines and notes, which keeps the expected
 * values simple enough to work out by hand.
 */
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "seqhelp/effect_curves.h"
#include "seqhelp/onset_steps.h"
#include "seqhelp/partial_spectra.h"

namespace tovu::seqhelp {
namespace {

// A fractional parameter fades the next partial in. At 2.5 the sweep gives partials 1 and 2 their
// full 1/h, partial 3 half of 1/3, and partial 4 nothing.
TEST(PartialSpectra, SweepsAndHarmonics) {
    struct Case {
        const char* what;
        void (*step)(const float&, Partial, Partial, PartialOut&);
        float x;
        std::vector<float> want;  // partials 1 .. want.size()
    } cases[] = {
        {"sweep of one partial", harmonic_sweep_amplitude, 1.0f, {1, 0, 0, 0}},
        {"sweep of 2.5", harmonic_sweep_amplitude, 2.5f, {1, 0.5f, 0.5f / 3, 0}},
        {"odd of 3.5", odd_harmonics_amplitude, 3.5f, {1, 0, 1.0f / 3, 0, 0}},
        {"even at 0", even_harmonics_amplitude, 0.0f, {1, 0, 0.1f, 0, 0.06f}},
        {"even at 1", even_harmonics_amplitude, 1.0f, {1, 1 / std::pow(2.0f, 0.8f), 0, 1 / std::pow(4.0f, 0.8f)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PartialOut out;
        c.step(c.x, 1, static_cast<Partial>(c.want.size()), out);
        // Stops the test on a wrong count, because the loop below indexes both lists by the size
        // of one.
        ASSERT_EQ(out.size(), c.want.size());
        for (std::size_t i = 0; i < out.size(); ++i) EXPECT_FLOAT_EQ(out[i], c.want[i]) << i + 1;
        out.clear();
        // A first partial above the last is an empty run and must add nothing. The list is cleared
        // beforehand so that the emptiness tells something about this call.
        c.step(c.x, 5, 4, out);
        EXPECT_TRUE(out.empty());
    }
    PartialOut pad;
    additive_pad_amplitude(0.5f, 1, 6, pad);
    // Partial h sits at index h - 1, so this is partial 1 with the decay exp(-1/21), and pad[4]
    // below is partial 5 with exp(-5/21).
    EXPECT_FLOAT_EQ(pad[0], std::exp(-1.0f / 21.0f));
    EXPECT_FLOAT_EQ(pad[4], (0.15f * std::fabs(std::sin(3.5f)) + 0.5f) / 5 * std::exp(-5.0f / 21.0f));
}

// With parameter 0 the noise has no effect: amplitudes are exactly the saw's 1/h and phases are 0.
// With parameter 1 the noise may raise an amplitude to at most 2/h and turn the phase by up to one
// full circle.
TEST(PartialSpectra, NoisySpectra) {
    PartialOut amp, phase;
    saw_stack_amplitude(0.0f, 1, 256, amp);
    saw_stack_phase(0.0f, 1, 256, phase);
    for (std::size_t h = 1; h <= 256; ++h) {
        EXPECT_FLOAT_EQ(amp[h - 1], 1.0f / static_cast<float>(h));
        EXPECT_EQ(phase[h - 1], 0.0f);
    }
    amp.clear();
    phase.clear();
    saw_stack_amplitude(1.0f, 1, 256, amp);
    saw_stack_phase(1.0f, 1, 256, phase);
    for (std::size_t h = 1; h <= 256; ++h) {
        // The factors just above and below 1 leave room for float rounding at the two limits.
        EXPECT_LE(amp[h - 1], 2.0f / static_cast<float>(h) * 1.000001f);
        EXPECT_GE(amp[h - 1], 1.0f / static_cast<float>(h) * 0.999999f);
        EXPECT_GE(phase[h - 1], 0.0f);
        EXPECT_LE(phase[h - 1], 6.2831855f);
    }
    // Reproducible, and a partial's value does not depend on the run.
    for (const std::uint32_t seed : {0u, 7u, 15u}) {
        PartialOut a, b, p1, p2;
        spectral_noise_amplitude(seed, 1, 250, a);
        spectral_noise_amplitude(seed, 100, 100, b);
        // Index 99 of the full run is partial 100, which the second run computes alone. Exact
        // equality holds if the noise comes from seed and partial number, and fails if it is drawn
        // in sequence.
        EXPECT_EQ(a[99], b[0]);
        spectral_noise_phase(seed, 1, 250, p1);
        spectral_noise_phase(seed, 1, 250, p2);
        EXPECT_EQ(p1, p2);
        for (std::size_t h = 1; h <= 250; ++h) EXPECT_LE(a[h - 1], 1.0f / std::sqrt(static_cast<float>(h)));
    }
    EXPECT_EQ(partial_noise(0x85EBCA6Bu), 0.0f);  // every step of an all-zero state stays zero
}

// One partial of each noisy list, its noise worked out by hand from the
// hash (the 16-bit results 51564, 12366, 35401 and 28588).
TEST(PartialSpectra, NoisyPartialsAtKnownPositions) {
    // Runs a step for partial h alone, passing h as both bounds. The generic parameters let one
    // helper serve float and integer parameters, and at(0) throws on an empty result instead of
    // reading past it.
    const auto at = [](auto step, const auto& param, Partial h) {
        PartialOut out;
        step(param, h, h, out);
        return out.at(0);
    };
    const float half = 0.5f, one = 1.0f;
    const std::uint32_t seed = 5;
    // The noise is 51564 / 65535, about 0.787, which gives (1 + 0.590) / 3, or about 0.530.
    EXPECT_FLOAT_EQ(at(saw_stack_amplitude, half, 3), (1.0f + 0.75f * (51564.0f / 65535.0f)) / 3.0f);
    EXPECT_FLOAT_EQ(at(saw_stack_amplitude, one, 3), 2.0f / 3.0f);  // capped at 2 / h
    EXPECT_FLOAT_EQ(at(saw_stack_phase, one, 2), 12366.0f / 65535.0f * 6.2831855f);
    // The noise, about 0.540, is divided by the square root of partial 4, which gives about 0.270.
    EXPECT_FLOAT_EQ(at(spectral_noise_amplitude, seed, 4), 35401.0f / 65535.0f / 2.0f);
    EXPECT_FLOAT_EQ(at(spectral_noise_phase, seed, 7), 28588.0f / 65535.0f * 6.2831855f);
}

TEST(PartialSpectra, FrameSetsAndCycles) {
    std::vector<float> positions;
    // The lambda returns the position it is given, so the list shows the positions themselves.
    // Sixteen frames run from 0 to 1 with both ends included, hence steps of 1/15, and frame 5
    // lies at 5/15.
    nova_table_frame_set([](float p) { return p; }, 0, 16, positions);
    ASSERT_EQ(positions.size(), 16u);
    EXPECT_EQ(positions[0], 0.0f);
    EXPECT_EQ(positions[15], 1.0f);
    EXPECT_FLOAT_EQ(positions[5], 1.0f / 3.0f);

    std::vector<float> cycle;
    const auto lookup = [](float position, float phase) { return position + phase; };
    // A cycle of 4 samples has phases 0, 0.25, 0.5 and 0.75, each added to position 0.5. These
    // sums are exact in binary, so whole vectors can be compared.
    wavetable_cycle_at(lookup, 0.5f, 4, 0, 4, cycle);
    EXPECT_EQ(cycle, (std::vector<float>{0.5f, 0.75f, 1.0f, 1.25f}));
    cycle.clear();
    wavetable_cycle_at(lookup, 0.5f, 4, 3, 3, cycle);
    EXPECT_TRUE(cycle.empty());
    wavetable_cycle_at(lookup, 0.5f, 0, 0, 4, cycle);  // no cycle: no phases out of range
    EXPECT_TRUE(cycle.empty());
}

TEST(EffectCurves, EqAndShaper) {
    std::vector<float> flat, ramp;
    eq_response_curve(0, 64, [](float) { return 0.0f; }, flat);
    EXPECT_EQ(flat, std::vector<float>(64, 0.5f));
    std::vector<float> freqs;
    // The callback records each frequency it is asked for, which exposes the axis from 20 to
    // 20000. Since gain 0 maps to 0.5, no straight line could send -30 to 0 and 24 to 1; the curve
    // has to be limited at the ends.
    eq_response_curve(0, 64, [&](float f) { freqs.push_back(f); return f < 1000 ? -30.0f : 24.0f; }, ramp);
    EXPECT_FLOAT_EQ(freqs.front(), 20.0f);
    EXPECT_NEAR(freqs.back(), 20000.0f, 0.1f);
    EXPECT_EQ(ramp.front(), 0.0f);
    EXPECT_EQ(ramp.back(), 1.0f);

    // The table is the identity ramp, 256 intervals with a closing point, so a lookup at phase p
    // returns p.
    std::array<float, 257> table{};
    for (std::size_t i = 0; i < 257; ++i) table[i] = static_cast<float>(i) / 256.0f;
    std::vector<float> none, full;
    shaper_gain_curve(0, 64, table, 0.0f, 0.0f, none);
    EXPECT_EQ(none, std::vector<float>(64, 1.0f));
    // Point i of 64 reads phase i/64 + 0.25: point 16 gives 0.5, and point 63 reaches 1.234 and
    // wraps to 0.234.
    shaper_gain_curve(0, 64, table, 0.25f, 1.0f, full);
    EXPECT_FLOAT_EQ(full[0], 0.25f);
    EXPECT_FLOAT_EQ(full[16], 0.5f);
    EXPECT_FLOAT_EQ(full[63], 63.0f / 64.0f - 0.75f);  // wraps past the cycle's end
    std::vector<float> nan_phase;
    // A NaN phase must still yield one point; its value is left open.
    shaper_gain_curve(0, 1, table, std::nanf(""), 1.0f, nan_phase);
    EXPECT_EQ(nan_phase.size(), 1u);
}

TEST(EffectCurves, FlagsAndDelayBanks) {
    std::vector<float> classes;
    pitch_class_flags(0, 12, static_cast<std::uint16_t>(1u | 1u << 7), classes);
    std::vector<float> want(12, 0.0f);
    want[0] = want[7] = 1.0f;
    EXPECT_EQ(classes, want);

    // The gate takes an unsigned step, so a negative offset cannot be passed through. Offset -5
    // gives the flags of offset 0, while offset 1 asks for steps 1 to 4 and finds step 3 open.
    const auto open_at = [](std::uint64_t step) { return step % 3 == 0; };
    struct Case {
        std::int64_t offset;
        std::vector<float> want;
    } cases[] = {{0, {1, 0, 0, 1}}, {-5, {1, 0, 0, 1}}, {1, {0, 0, 1, 0}}, {2, {0, 1, 0, 0}}};
    for (const Case& c : cases) {
        std::vector<float> out;
        gate_step_flags(0, 4, c.offset, open_at, out);
        EXPECT_EQ(out, c.want) << c.offset;
    }

    // The least a bank needs from a line type: one constructor with a length and one that also
    // takes two settings. Parentheses around n and 0.0f ask for n zeros.
    struct Line {
        std::vector<float> samples;
        std::uint64_t position = 0;
        float a = 0, b = 0;
        explicit Line(std::uint64_t n) : samples(n, 0.0f) {}
        Line(std::uint64_t n, float x, float y) : samples(n, 0.0f), a(x), b(y) {}
    };
    struct Bank {
        std::uint64_t length;
        // Expected sizes after the lower limit is applied: length 12 grows to 16 in one bank but
        // stays 12 in the other, and 2205 is above both limits.
        std::size_t min16, min8;
    } banks[] = {{5, 16, 8}, {0, 16, 8}, {12, 16, 12}, {2205, 2205, 2205}};
    for (const Bank& k : banks) {
        std::vector<Line> a, b, c;
        delay_bank_min16(0, 12, k.length, a);
        delay_bank_min8(0, 3, k.length, b);
        delay_bank_min8_tuned(0, 2, k.length, c);
        ASSERT_EQ(a.size(), 12u);
        ASSERT_EQ(b.size(), 3u);
        ASSERT_EQ(c.size(), 2u);
        EXPECT_EQ(a[11].samples.size(), k.min16);
        EXPECT_EQ(b[0].samples.size(), k.min8);
        EXPECT_EQ(c[1].samples.size(), k.min8);
        EXPECT_EQ(c[1].a, 8.0f);
        EXPECT_EQ(c[1].b, 0.7f);
        EXPECT_EQ(c[1].position, 0u);
    }
}

struct ScTimed {
    double start = 0;
};

TEST(OnsetSteps, SixteenthsInsideEachSpan) {
    // Over the span from 0 to 4, 0.26 is nearest to step 1 and 1.0 is step 4. Both -0.0000005 and
    // 0.01 belong to step 0, which is listed once. In the second span 5.5 is step 6, and 7.9999995
    // would round to 16, one past the last step, so it is absent. The result is sorted although
    // 1.0 comes before 0.26.
    const std::vector<ScTimed> items = {{-0.0000005}, {0.01}, {1.0}, {0.26}, {4.0}, {5.5}, {7.9999995}};
    const std::vector<double> points = {0, 4, 8};
    std::vector<std::vector<std::uint32_t>> out;
    onset_steps_per_span(items, points, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], (std::vector<std::uint32_t>{0, 1, 4}));
    EXPECT_EQ(out[1], (std::vector<std::uint32_t>{0, 6}));
    out.clear();
    // One point bounds no span, so nothing is added.
    onset_steps_per_span(items, std::vector<double>{3}, out);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(onset_steps_in_span(items, 10, 12).empty());
}

}  // namespace
}  // namespace tovu::seqhelp
