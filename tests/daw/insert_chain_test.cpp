// The insert effect chain one sample at a time, and what it does to a note
// the sampler renders through a zone's chain.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <span>
#include <vector>

#include "daw/sampler/insert_chain.h"
#include "daw/sampler/sampler.h"

namespace {

using namespace tovu::daw;

// Changes the settings in place after construction, so a case starts from the defaults and sets
// only what it names.
InsertChain ic_chain(float rate, void (*set)(InsertParams&)) {
    InsertChain c = insert_chain_new(rate);
    set(c.settings);
    return c;
}

TEST(InsertChain, ActivityAndIndexedSettings) {
    struct Case {
        const char* what;
        void (*set)(InsertParams&);
        bool active;
    };
    // Filter counts from 0.25 up. Punch and widen rest at 0.5 with a narrow dead zone around it:
    // 0.505 and 0.495 are still off, 0.52 is on. Cutoff, resonance, time, feedback and size only
    // shape other stages, so they engage nothing by themselves.
    const Case cases[] = {
        {"fresh", [](InsertParams&) {}, false},
        {"filter 0.2", [](InsertParams& p) { p.filter = 0.2f; }, false},
        {"filter 0.25", [](InsertParams& p) { p.filter = 0.25f; }, true},
        {"cutoff, reso, time, fb, size alone",
         [](InsertParams& p) { p.cutoff = p.reso = p.time = p.fb = p.size = 1.0f; }, false},
        {"punch 0.505", [](InsertParams& p) { p.punch = 0.505f; }, false},
        {"punch 0.52", [](InsertParams& p) { p.punch = 0.52f; }, true},
        {"widen 0.495", [](InsertParams& p) { p.widen = 0.495f; }, false},
        {"widen 0", [](InsertParams& p) { p.widen = 0.0f; }, true},
        {"drive", [](InsertParams& p) { p.drive = 0.1f; }, true},
        {"crush", [](InsertParams& p) { p.crush = 0.1f; }, true},
        {"rate", [](InsertParams& p) { p.rate = 0.1f; }, true},
        {"squash", [](InsertParams& p) { p.squash = 0.1f; }, true},
        {"echo", [](InsertParams& p) { p.echo = 0.1f; }, true},
        {"verb", [](InsertParams& p) { p.verb = 0.1f; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InsertParams p;
        c.set(p);
        EXPECT_EQ(insert_chain_is_active(p), c.active);
    }
    InsertParams p;
    // Values are held to 0 to 1, so 2 becomes 1 and, for index 13, -1 becomes 0.
    EXPECT_TRUE(insert_params_set_index(p, 3, 2.0f));
    EXPECT_EQ(p.drive, 1.0f);
    EXPECT_TRUE(insert_params_set_index(p, 13, -1.0f));
    EXPECT_EQ(p.widen, 0.0f);
    // The result says whether the index exists, not whether the value was stored: NaN gives true
    // and leaves the drive at 1. Index 14 is one past the last setting and gives false.
    EXPECT_TRUE(insert_params_set_index(p, 3, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(p.drive, 1.0f);
    EXPECT_FALSE(insert_params_set_index(p, 14, 0.5f));
}

TEST(InsertChain, NeutralPassesEverySampleUntouched) {
    InsertChain c = insert_chain_new(48000.0f);
    c.settings.cutoff = 0.1f;  // settings that engage nothing
    c.settings.filter = 0.2f;
    const float inf = std::numeric_limits<float>::infinity();
    // Outputs are compared exactly, so a neutral chain may not even multiply by 1 through a
    // filter. Infinity passes as well, which shows that the reset on samples that are not finite
    // belongs to an engaged chain only.
    for (float x : {0.3f, -1e-30f, 7.0f, inf}) {
        const auto out = insert_chain_process(c, x, -x);
        EXPECT_EQ(out[0], x);
        EXPECT_EQ(out[1], -x);
    }
    EXPECT_EQ(c.ic1[0], 0.0f);
    // The delay lines are not allocated while nothing engages them, so a neutral chain costs no
    // line memory.
    EXPECT_TRUE(c.echo_left.empty());
    EXPECT_TRUE(c.combs.empty());
}

TEST(InsertChain, FilterTypesOnASteadyLevel) {
    // A steady level through a 500 Hz filter: low-pass keeps it, high-pass
    // and band-pass take it away; below 0.25 nothing filters (the width
    // stage keeps the chain engaged, on a centred signal it changes nothing).
    struct Case {
        float filter;
        float settles_to;
    };
    for (const Case c : {Case{0.2f, 0.8f}, Case{0.25f, 0.8f}, Case{0.5f, 0.0f}, Case{0.75f, 0.0f}}) {
        SCOPED_TRACE(c.filter);
        InsertChain ch = insert_chain_new(48000.0f);
        ch.settings.filter = c.filter;
        // Cutoff is exponential, 30 * 600^c Hz. Solving for 500 Hz gives c of about 0.44, and c =
        // 1 gives 18000 Hz.
        ch.settings.cutoff = std::log(500.0f / 30.0f) / std::log(600.0f);
        ch.settings.widen = 0.6f;
        std::array<float, 2> out{};
        // 4800 samples are 0.1 s, long enough for a 500 Hz filter to settle within the tolerance.
        for (int i = 0; i < 4800; ++i) out = insert_chain_process(ch, 0.8f, 0.8f);
        EXPECT_NEAR(out[0], c.settles_to, 1e-3f);
        EXPECT_NEAR(out[1], c.settles_to, 1e-3f);
    }
    // At 32 kHz the top cutoff is held below the Nyquist frequency, so the
    // filter stays stable on the loudest, highest input.
    InsertChain hi = insert_chain_new(32000.0f);
    hi.settings.filter = 0.25f;
    // The top of the range is 18000 Hz, while half of 32 kHz is only 16000 Hz. Alternating +1 and
    // -1 is the highest frequency the rate can carry, and full resonance is the hardest setting to
    // keep bounded.
    hi.settings.cutoff = 1.0f;
    hi.settings.reso = 1.0f;
    float peak = 0.0f;
    for (int i = 0; i < 32000; ++i) peak = std::max(peak, std::fabs(insert_chain_process(hi, i % 2 ? 1.0f : -1.0f, 0.0f)[0]));
    EXPECT_LT(peak, 100.0f);
}

TEST(InsertChain, RateHoldsAndCrushRounds) {
    // Input n (1-based) is n / 1000: the output shows which sample was held.
    struct Case {
        float rate;
        std::vector<int> captures;  // the samples passed on, up to 16
    };
    // A sample is held for 1 + 15 * rate inputs: 16 at rate 1 and 2.5 at rate 0.1. The fraction
    // carries over, so the count reaches 3 at input 3 and leaves 0.5, then reaches 2.5 at input 5
    // and leaves 0. The gaps therefore alternate between 3 and 2.
    for (const Case& c : {Case{1.0f, {16}}, Case{0.1f, {3, 5, 8, 10, 13, 15}}}) {
        SCOPED_TRACE(c.rate);
        InsertChain ch = ic_chain(48000.0f, [](InsertParams&) {});
        ch.settings.rate = c.rate;
        std::vector<int> captured;
        // Before the first capture the chain puts out 0, so the hold starts there.
        float held = 0.0f;
        for (int n = 1; n <= 16; ++n) {
            const float out = insert_chain_process(ch, n / 1000.0f, 0.0f)[0];
            // No two inputs are equal, so a match with the current input means that it was
            // captured just now.
            if (out == n / 1000.0f) {
                captured.push_back(n);
                held = out;
            } else {
                EXPECT_EQ(out, held) << "sample " << n;
            }
        }
        EXPECT_EQ(captured, c.captures);
    }
    struct Crush {
        float in, out;
    };
    // Full crush leaves steps of 0.25, and halves round away from zero: 0.125 is half a step and
    // goes to 0.25, 0.1 is 0.4 of a step and goes to 0, and 0.4 is 1.6 steps and goes to 0.5.
    for (const Crush c : {Crush{0.125f, 0.25f}, Crush{-0.125f, -0.25f}, Crush{0.1f, 0.0f}, Crush{0.4f, 0.5f}}) {
        InsertChain ch = ic_chain(48000.0f, [](InsertParams& p) { p.crush = 1.0f; });
        EXPECT_EQ(insert_chain_process(ch, c.in, c.in)[0], c.out) << c.in;
    }
}

TEST(InsertChain, StagesOnSingleSamples) {
    struct Case {
        const char* what;
        void (*set)(InsertParams&);
        std::array<float, 2> in, out;
    };
    const float driven = std::tanh(0.5f * 10.0f) * 1.4f / 2.5f;
    // Widen works on the middle and the side. For 1 and 0 both are 0.5: with no side the two
    // outputs are 0.5, and with the side doubled to 1 they are 1.5 and -0.5. Squash shows a
    // make-up gain of 2.2, from 0.01 to 0.022.
    const Case cases[] = {
        {"drive 1", [](InsertParams& p) { p.drive = 1.0f; }, {0.5f, 0.5f}, {driven, driven}},
        {"widen 0 makes mono", [](InsertParams& p) { p.widen = 0.0f; }, {1.0f, 0.0f}, {0.5f, 0.5f}},
        {"widen 1 doubles the side", [](InsertParams& p) { p.widen = 1.0f; }, {1.0f, 0.0f}, {1.5f, -0.5f}},
        // The envelope starts at zero: below the threshold only the make-up gain.
        {"squash 1 on a first sample", [](InsertParams& p) { p.squash = 1.0f; }, {0.01f, 0.01f}, {0.022f, 0.022f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InsertChain ch = ic_chain(48000.0f, c.set);
        const auto out = insert_chain_process(ch, c.in[0], c.in[1]);
        EXPECT_NEAR(out[0], c.out[0], 1e-6f);
        EXPECT_NEAR(out[1], c.out[1], 1e-6f);
    }
    // Punch away from neutral moves its envelopes; just off it does not.
    InsertChain ch = ic_chain(48000.0f, [](InsertParams& p) { p.punch = 0.505f; p.widen = 0.6f; });
    // Widen at 0.6 keeps the chain engaged, so the sample does run through the stages and it is
    // punch's own dead zone that leaves the envelope at 0.
    insert_chain_process(ch, 0.5f, 0.5f);
    EXPECT_EQ(ch.punch_fast, 0.0f);
    ch.settings.punch = 0.52f;
    insert_chain_process(ch, 0.5f, 0.5f);
    EXPECT_GT(ch.punch_fast, 0.0f);
    EXPECT_GT(ch.punch_slow, 0.0f);
}

TEST(InsertChain, EchoBouncesBetweenTheSides) {
    // time 0 is a delay of 10 ms; an impulse on the left comes back on the
    // left, then (through the feedback) on the right.
    struct Case {
        float fb;
        float second;  // the right side's level one delay later
    };
    // The first echo is the mix of 0.5. The second is multiplied by the feedback: 0.5 * 0.5 =
    // 0.25. A feedback of 0.95 is held to 0.9, hence 0.45 and not 0.475.
    for (const Case c : {Case{0.5f, 0.25f}, Case{0.95f, 0.45f}}) {
        SCOPED_TRACE(c.fb);
        InsertChain ch = ic_chain(48000.0f, [](InsertParams& p) { p.echo = 0.5f; p.time = 0.0f; });
        ch.settings.fb = c.fb;
        std::vector<std::array<float, 2>> out;
        for (int n = 0; n < 1000; ++n) out.push_back(insert_chain_process(ch, n == 0 ? 1.0f : 0.0f, 0.0f));
        // The line is sized for 0.62 s plus 8 samples, 29768 in all, whatever the time setting.
        // Moving the time later needs no new memory.
        EXPECT_EQ(ch.echo_left.size(), std::size_t(0.62 * 48000) + 8);
        // 10 ms at 48 kHz are 480 samples, so the index is the delay itself. The sample before it
        // must still be silent.
        EXPECT_EQ(out[480][0], 0.5f);
        EXPECT_EQ(out[480][1], 0.0f);
        EXPECT_NEAR(out[960][1], c.second, 1e-6f);
        EXPECT_EQ(out[479][0], 0.0f);
    }
}

TEST(InsertChain, ReverbLineLengthsFollowTheRate) {
    struct Case {
        float rate;
        std::vector<std::size_t> combs, all_passes;
    };
    // Lengths scale with rate / 44100, but never below a quarter: 8000 / 44100 is about 0.18, yet
    // 1116 becomes 279 and not 202. The second half of each list is the right side, longer by 23
    // samples at any rate, so 279 pairs with 302. The 23 is added after scaling.
    const Case cases[] = {
        {44100.0f, {1116, 1188, 1277, 1356, 1139, 1211, 1300, 1379}, {556, 441, 579, 464}},
        {8000.0f, {279, 297, 319, 339, 302, 320, 342, 362}, {139, 110, 162, 133}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        InsertChain ch = ic_chain(c.rate, [](InsertParams& p) { p.verb = 0.5f; });
        // The lines are made when an engaged chain processes a sample, so one sample has to go
        // through before the sizes are read.
        insert_chain_process(ch, 1.0f, 1.0f);
        std::vector<std::size_t> combs, aps;
        for (const auto& l : ch.combs) combs.push_back(l.line.size());
        for (const auto& l : ch.all_passes) aps.push_back(l.line.size());
        EXPECT_EQ(combs, c.combs);
        EXPECT_EQ(aps, c.all_passes);
    }
}

TEST(InsertChain, ANonFiniteSampleClearsTheMemoryAndPlayOnResumes) {
    InsertChain ch = ic_chain(48000.0f, [](InsertParams& p) { p.echo = 0.5f; p.verb = 0.5f; p.filter = 0.3f; });
    // Fills the filter, echo and reverb with sound first; on a fresh chain the zeros checked below
    // would prove nothing.
    for (int n = 0; n < 2000; ++n) insert_chain_process(ch, 0.5f, -0.5f);
    // One bad input would otherwise stay in the feedback paths and spoil every later sample. The
    // output of that sample is 0 on both sides.
    const auto bad = insert_chain_process(ch, std::numeric_limits<float>::quiet_NaN(), 0.0f);
    EXPECT_EQ(bad[0], 0.0f);
    EXPECT_EQ(bad[1], 0.0f);
    for (const auto& l : ch.combs)
        for (float x : l.line) ASSERT_EQ(x, 0.0f);
    for (float x : ch.echo_left) ASSERT_EQ(x, 0.0f);
    EXPECT_EQ(ch.ic1[0], 0.0f);
    // Silence in, silence out; then sound again.
    EXPECT_EQ(insert_chain_process(ch, 0.0f, 0.0f)[0], 0.0f);
    // Sums absolute values, as positive and negative samples could cancel. The sum also shows that
    // no NaN was left behind.
    float sum = 0.0f;
    for (int n = 0; n < 100; ++n) sum += std::fabs(insert_chain_process(ch, 0.5f, 0.5f)[0]);
    EXPECT_GT(sum, 1.0f);
    EXPECT_TRUE(std::isfinite(sum));
}

// A 480 Hz recording of 4800 frames played once at its root.
Sampler ic_sampler(void (*set)(InsertParams&)) {
    Sampler s(48000);
    Zone z;
    z.name = "z";
    set(z.fx);
    auto smp = std::make_shared<DecodedSample>();
    smp->rate = 48000;
    smp->values.resize(4800 * 2);
    // Writes only the even entries, so the right side keeps the zeros from resize. One cycle is
    // 100 frames, and 4800 frames hold 48 whole cycles.
    for (std::size_t i = 0; i < 4800; ++i) smp->values[2 * i] = static_cast<float>(0.5 * std::sin(2 * M_PI * 480 * double(i) / 48000));
    s.add_zone(z, smp);
    return s;
}

// Renders in blocks of 256 frames with a shorter last one, so any frame count works. The note is
// never released: it ends because the recording does.
std::vector<float> ic_note(Sampler& s, std::size_t frames) {
    s.note_on(60, 1.0f);
    std::vector<float> out(frames * 2, 0.0f);
    for (std::size_t at = 0; at < frames; at += 256)
        s.render(std::span<float>(out).subspan(at * 2, std::min<std::size_t>(256, frames - at) * 2));
    return out;
}

// Sum of squares over frames from up to but not including to; side 0 is left and 1 is right.
// Halving the level gives a quarter of the energy.
double ic_energy(const std::vector<float>& s, std::size_t from, std::size_t to, int side) {
    double e = 0.0;
    for (std::size_t f = from; f < to; ++f) e += double(s[2 * f + side]) * s[2 * f + side];
    return e;
}

TEST(InsertChain, SettingsMovedBetweenPiecesTakeEffectOnTheNext) {
    // A zone's settings changed between two renders, and changed back: the
    // pieces in between sound as under the new settings from the start,
    // the others as under the old ones (the stages here keep no memory).
    struct Case {
        const char* what;
        void (*before)(InsertParams&);
        void (*after)(InsertParams&);
        bool heard;  // the two settings sound different
    };
    const Case cases[] = {
        {"drive turned on", [](InsertParams&) {}, [](InsertParams& p) { p.drive = 0.5f; }, true},
        {"drive turned up", [](InsertParams& p) { p.drive = 0.3f; }, [](InsertParams& p) { p.drive = 0.6f; }, true},
        {"width turned down", [](InsertParams&) {}, [](InsertParams& p) { p.widen = 0.0f; }, true},
        {"drive turned off", [](InsertParams& p) { p.drive = 0.7f; }, [](InsertParams&) {}, true},
        {"a field that engages nothing", [](InsertParams&) {}, [](InsertParams& p) { p.time = 0.9f; }, false},
    };
    // 14 * 256 = 3584 frames, fewer than the recording's 4800, so the note sounds through every
    // piece and no comparison is between silences.
    constexpr std::size_t kPiece = 256, kPieces = 14;
    const auto play = [](Sampler& s, const std::function<void(std::size_t)>& between) {
        s.note_on(60, 1.0f);
        std::vector<float> out(kPiece * kPieces * 2, 0.0f);
        for (std::size_t k = 0; k < kPieces; ++k) {
            // Runs before the piece is rendered, so a change made for piece k must already be
            // heard in piece k.
            between(k);
            s.render(std::span<float>(out).subspan(k * kPiece * 2, kPiece * 2));
        }
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sampler old_settings = ic_sampler(c.before), new_settings = ic_sampler(c.after), moved = ic_sampler(c.before);
        const std::vector<float> a = play(old_settings, [](std::size_t) {});
        const std::vector<float> b = play(new_settings, [](std::size_t) {});
        const std::vector<float> m = play(moved, [&](std::size_t k) {
            InsertParams& fx = moved.config().zones[0].fx;
            // Starts from the defaults each time; otherwise fields set by the one function would
            // remain when the other is applied.
            fx = InsertParams{};
            if (k >= 5 && k < 9) c.after(fx);
            else c.before(fx);
        });
        // Guards the comparison below: if two settings meant to differ gave the same sound, a
        // change that was ignored would pass unnoticed. The last case is the reverse, as time does
        // nothing while the echo is off.
        ASSERT_EQ(a != b, c.heard);
        for (std::size_t k = 0; k < kPieces; ++k) {
            // Pieces 5 to 8 must match the new settings and the rest the old ones. Comparing the
            // bits is stricter than comparing the values, since 0 and -0 count as different.
            const std::vector<float>& want = k >= 5 && k < 9 ? b : a;
            for (std::size_t i = k * kPiece * 2; i < (k + 1) * kPiece * 2; ++i)
                ASSERT_EQ(std::bit_cast<std::uint32_t>(m[i]), std::bit_cast<std::uint32_t>(want[i])) << k << " " << i;
        }
    }
}

TEST(InsertChain, WhatAZoneChainDoesToARenderedNote) {
    // The recording is on the left only and ends after 4800 frames.
    const std::vector<float> dry = [] {
        Sampler s = ic_sampler([](InsertParams&) {});
        return ic_note(s, 24000);
    }();
    // Makes sure the dry note has sound in it, because the ratios below divide by its energy.
    ASSERT_GT(ic_energy(dry, 0, 4800, 0), 10.0);
    EXPECT_EQ(ic_energy(dry, 0, 24000, 1), 0.0);
    // Starts 200 frames after the recording's end, so whatever is found there later comes from the
    // chain and not from the voice.
    EXPECT_EQ(ic_energy(dry, 5000, 24000, 0), 0.0);
    struct Case {
        const char* what;
        void (*set)(InsertParams&);
        bool rings_on;      // sound after the recording ended
        bool reaches_right;
        double left_ratio;  // first 4800 frames, left, against dry; 0 = not checked
    };
    // Making the sound mono gives each side half of the left-only tone, so the left keeps 0.5 *
    // 0.5 = 0.25 of its energy and the right is heard. The other stages without a tail leave the
    // right side silent.
    const Case cases[] = {
        {"neutral settings", [](InsertParams& p) { p.cutoff = 0.1f; }, false, false, 1.0},
        {"echo", [](InsertParams& p) { p.echo = 0.6f; p.time = 0.3f; p.fb = 0.5f; }, true, true, 0.0},
        {"reverb", [](InsertParams& p) { p.verb = 0.6f; }, true, true, 0.0},
        {"mono width", [](InsertParams& p) { p.widen = 0.0f; }, false, true, 0.25},
        {"high-pass far above the tone", [](InsertParams& p) { p.filter = 0.6f; p.cutoff = 0.9f; }, false, false, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sampler s = ic_sampler(c.set);
        const std::vector<float> wet = ic_note(s, 24000);
        EXPECT_EQ(ic_energy(wet, 5000, 24000, 0) > 1e-3, c.rings_on);
        EXPECT_EQ(ic_energy(wet, 0, 24000, 1) > 1e-3, c.reaches_right);
        if (c.left_ratio > 0) {
            EXPECT_NEAR(ic_energy(wet, 0, 4800, 0) / ic_energy(dry, 0, 4800, 0), c.left_ratio, 0.01);
        }
    }
    // Neutral is bit-identical to the voices alone.
    Sampler neutral = ic_sampler([](InsertParams& p) { p.size = 1.0f; });
    // Size only shapes the reverb, which is off here, so the whole output has to equal the dry
    // note exactly.
    EXPECT_EQ(ic_note(neutral, 24000), dry);
    // The high-pass takes most of a 480 Hz tone away.
    Sampler hp = ic_sampler([](InsertParams& p) { p.filter = 0.6f; p.cutoff = 0.9f; });
    // Cutoff 0.9 is 30 * 600^0.9, about 9500 Hz, more than four octaves above the tone.
    EXPECT_LT(ic_energy(ic_note(hp, 4800), 0, 4800, 0), 0.01 * ic_energy(dry, 0, 4800, 0));
    // A zone's chain keeps ringing after its voice is gone; removing the
    // zone takes the chain with it.
    Sampler echo = ic_sampler([](InsertParams& p) { p.echo = 0.6f; p.fb = 0.8f; });
    // 6000 frames outlast the 4800 of the recording, so the voice has ended while the echo still
    // holds sound.
    ic_note(echo, 6000);
    EXPECT_TRUE(echo.voices().empty());
    // The command takes the zone's index. The silence checked afterwards has meaning only because
    // the echo was ringing up to this point.
    EXPECT_EQ(echo.command("remove", std::vector<double>{0}, {}), std::vector<double>{1});
    std::vector<float> after(512, 0.0f);
    echo.render(after);
    for (float x : after) ASSERT_EQ(x, 0.0f);
}

}  // namespace
