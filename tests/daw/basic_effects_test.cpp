#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "daw/dsp/log_exp_poly.h"
#include "daw/fx/chorus.h"
#include "daw/fx/comb_reverb.h"
#include "daw/fx/compressor.h"
#include "daw/fx/delay.h"
#include "daw/fx/drive.h"
#include "daw/fx/effect_factory.h"
#include "daw/fx/eq.h"
#include "signal_check.h"

namespace tovu::daw {
namespace {

using test::made;

std::vector<float> impulse(std::size_t frames) {
    std::vector<float> b(2 * frames, 0.0f);
    b[0] = b[1] = 1.0f;
    return b;
}

TEST(BasicEffects, FactoryDefaultsGiveTheStartingValues) {
    auto delay = made<Delay>("Delay", 48000.0f);
    EXPECT_FLOAT_EQ(delay->time(), 0.32f);
    EXPECT_FLOAT_EQ(delay->feedback(), 0.38f);
    EXPECT_FLOAT_EQ(delay->mix(), 0.3f);
    EXPECT_EQ(delay->line_length(), 96000u);
    auto reverb = made<CombReverb>("Reverb", 48000.0f);
    EXPECT_FLOAT_EQ(reverb->mix(), 0.25f);
    EXPECT_FLOAT_EQ(reverb->feedback(), 0.788f);
    EXPECT_FLOAT_EQ(reverb->damp(), 0.4f);
    auto comp = made<Compressor>("Compressor", 48000.0f);
    EXPECT_FLOAT_EQ(comp->threshold_db(), -18.0f);
    EXPECT_FLOAT_EQ(comp->ratio(), 4.8f);
    EXPECT_FLOAT_EQ(comp->attack(), 0.00498f);
    EXPECT_FLOAT_EQ(comp->release(), 0.1189f);
    EXPECT_FLOAT_EQ(comp->makeup_db(), 3.0f);
    auto eq = made<ThreeBandEq>("EQ", 48000.0f);
    EXPECT_EQ(eq->low_db(), 0.0f);
    EXPECT_EQ(eq->mid_db(), 0.0f);
    EXPECT_EQ(eq->high_db(), 0.0f);
    auto drive = made<Drive>("Drive", 48000.0f);
    EXPECT_FLOAT_EQ(drive->amount(), 0.3f);
    EXPECT_FLOAT_EQ(drive->mix(), 1.0f);
    auto chorus = made<Chorus>("Chorus", 48000.0f);
    EXPECT_FLOAT_EQ(chorus->rate(), 1.1f);
    EXPECT_FLOAT_EQ(chorus->depth(), 0.5f);
    EXPECT_FLOAT_EQ(chorus->mix(), 0.5f);
    EXPECT_EQ(chorus->line_length(), 2888u);
}

TEST(BasicEffects, SettersIgnoreValuesThatAreNotFinite) {
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    auto delay = made<Delay>("Delay", 48000.0f);
    auto comp = made<Compressor>("Compressor", 48000.0f);
    auto chorus = made<Chorus>("Chorus", 48000.0f);
    for (float v : bad) {
        delay->set_param("time", v);
        comp->set_param("threshold", v);
        chorus->set_param("rate", v);
    }
    EXPECT_FLOAT_EQ(delay->time(), 0.32f);
    EXPECT_FLOAT_EQ(comp->threshold_db(), -18.0f);
    EXPECT_FLOAT_EQ(chorus->rate(), 1.1f);
    // Out-of-range values are the slot's business: mapped as they come.
    delay->set_param("time", 2.0f);
    EXPECT_FLOAT_EQ(delay->time(), 3.02f);
    delay->set_param("Time", 0.0f);  // unknown name
    EXPECT_FLOAT_EQ(delay->time(), 3.02f);
}

// Taken as it came, one NaN would poison the lines for good: the Delay's
// feedback and the Reverb's damping write it into their lines, which keep
// recirculating it after a finite value has been set again.
TEST(BasicEffects, ANonFiniteSettingLeavesNoLastingNaN) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* effect;
        const char* param;
        float good;
    } cases[] = {{"Delay", "feedback", 0.4f}, {"Reverb", "damp", 0.4f}};
    for (const Case& c : cases) {
        auto fx = make_effect(c.effect, 48000.0f);
        fx->set_param(c.param, nan);
        auto b = impulse(48000);
        fx->process(b);
        fx->set_param(c.param, c.good);
        auto after = impulse(48000);
        fx->process(after);
        bool finite = true;
        for (float v : after) finite = finite && std::isfinite(v);
        EXPECT_TRUE(finite) << c.effect;
    }
}

TEST(BasicEffects, DelayEchoes) {
    Delay d(44100.0f);
    d.set_param("time", 0.0f);
    d.set_param("feedback", 0.0f);
    d.set_param("mix", 0.5f);
    auto b = impulse(2000);
    d.process(b);
    EXPECT_EQ(b[0], 1.0f);
    for (std::size_t f = 1; f < 2000; ++f) {
        const float want = f == 882 ? 0.5f : 0.0f;  // one echo at 20 ms
        ASSERT_EQ(b[2 * f], want) << f;
        ASSERT_EQ(b[2 * f + 1], want) << f;
    }
    // A time longer than the line uses the line's length less one.
    Delay longer(100.0f);  // 200-sample line
    longer.set_param("time", 1.0f);  // 1.52 s = 152 samples
    longer.set_param("feedback", 0.0f);
    longer.set_param("mix", 1.0f);
    Delay longest(100.0f);
    longest.set_param("time", 10.0f);  // 15.02 s, past the line
    longest.set_param("feedback", 0.0f);
    longest.set_param("mix", 1.0f);
    auto a = impulse(400), c = impulse(400);
    longer.process(a);
    longest.process(c);
    EXPECT_EQ(a[2 * 152], 1.0f);
    EXPECT_EQ(c[2 * 199], 1.0f);
}

TEST(BasicEffects, MixZeroPassesInput) {
    std::vector<float> in(2 * 3000);
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = std::sin(0.01f * static_cast<float>(i));
    for (const char* name : {"Delay", "Reverb"}) {
        auto fx = make_effect(name, 48000.0f);
        fx->set_param("mix", 0.0f);
        auto b = in;
        fx->process(b);
        EXPECT_EQ(b, in) << name;
    }
    auto drive = make_effect("Drive", 48000.0f);
    drive->set_param("mix", 0.0f);
    auto b = in;
    drive->process(b);
    EXPECT_EQ(b, in);
}

TEST(BasicEffects, ReverbLineLengthsAt48k) {
    CombReverb r(48000.0f);
    auto lengths = [](const auto& lines) {
        std::vector<std::size_t> n;
        for (const auto& l : lines) n.push_back(l.line.size());
        return n;
    };
    using V = std::vector<std::size_t>;
    EXPECT_EQ(lengths(r.left_combs()), (V{1214, 1293, 1389, 1475, 1547, 1622}));
    EXPECT_EQ(lengths(r.left_all_passes()), (V{605, 480, 371}));
    EXPECT_EQ(lengths(r.right_combs()), (V{1239, 1318, 1414, 1500, 1572, 1647}));
    EXPECT_EQ(lengths(r.right_all_passes()), (V{630, 505, 396}));
}

TEST(BasicEffects, ReverbImpulseArrivesAfterTheShortestComb) {
    CombReverb r(48000.0f);  // mix 0.25 at construction
    auto b = impulse(1300);
    r.process(b);
    EXPECT_EQ(b[0], 1.0f);
    for (std::size_t f = 1; f < 1214; ++f) ASSERT_EQ(b[2 * f], 0.0f) << f;
    // Feed 0.15, read back once, then -0.5 through each of three all-passes.
    EXPECT_FLOAT_EQ(b[2 * 1214], 0.15f * -0.125f * 0.25f);
    for (std::size_t f = 1; f < 1239; ++f) ASSERT_EQ(b[2 * f + 1], 0.0f) << f;
    EXPECT_FLOAT_EQ(b[2 * 1239 + 1], 0.15f * -0.125f * 0.25f);
}

TEST(BasicEffects, ReverbAtAVeryLowRateHasEmptyLinesAndStillRuns) {
    CombReverb r(100.0f);
    EXPECT_EQ(r.left_all_passes()[2].line.size(), 0u);
    auto b = impulse(64);
    r.process(b);
    for (float v : b) EXPECT_TRUE(std::isfinite(v));
}

// The reverb one frame at a time, as its formula reads: each comb feeds
// back through its damping low-pass, the combs are summed in order, then
// the all-passes run in order, on one mono feed.
struct FrameReverb {
    struct Line {
        std::vector<float> v;
        std::size_t at = 0;
        float store = 0.0f;
    };
    std::vector<Line> combs[2], passes[2];
    float mix = 0.25f, feedback = 0.8f, damp = 0.4f;

    explicit FrameReverb(const CombReverb& r) {
        auto take = [](const auto& lines) {
            std::vector<Line> out;
            for (const auto& l : lines) out.push_back({std::vector<float>(l.line.size(), 0.0f)});
            return out;
        };
        combs[0] = take(r.left_combs());
        combs[1] = take(r.right_combs());
        passes[0] = take(r.left_all_passes());
        passes[1] = take(r.right_all_passes());
        mix = r.mix();
        feedback = r.feedback();
        damp = r.damp();
    }

    float channel(int c, float in) {
        float sum = 0.0f;
        for (Line& l : combs[c]) {
            if (l.v.empty()) continue;
            const float t = l.v[l.at];
            l.store = l.store * damp + t * (1.0f - damp);
            l.v[l.at] = l.store * feedback + in;
            l.at = (l.at + 1) % l.v.size();
            sum += t;
        }
        for (Line& l : passes[c]) {
            if (l.v.empty()) continue;
            const float t = l.v[l.at];
            const float v = sum + 0.5f * t;
            l.v[l.at] = v;
            sum = t - 0.5f * v;
            l.at = (l.at + 1) % l.v.size();
        }
        return sum;
    }

    void process(std::span<float> b) {
        for (std::size_t f = 0; f + 1 < b.size(); f += 2) {
            const float in = (b[f] + b[f + 1]) * 0.5f * 0.15f;
            const float wl = channel(0, in), wr = channel(1, in);
            b[f] = b[f] + wl * mix;
            b[f + 1] = b[f + 1] + wr * mix;
        }
    }
};

// Blocks of every length the engine and the instruments hand over, shorter
// and longer than the reverb's own runs and its lines, give the values of
// the frame-by-frame formula to the bit, also at rates whose lines are a
// few samples long (so that runs stop short of four frames, or at one) or
// empty; in the four-lane form and, where the processor has it, the
// eight-lane one.
TEST(BasicEffects, ReverbInBlocksIsTheFrameByFrameFormula) {
    for (const bool wide : {false, true}) {
        for (float rate : {48000.0f, 44100.0f, 441.0f, 150.0f, 100.0f}) {
            if (wide && !CombReverb::wide_lanes_available()) continue;
            CombReverb r(rate);
            r.use_wide_lanes(wide);
            ASSERT_EQ(r.wide_lanes(), wide);
            r.set_param("size", 0.9f);
            r.set_param("damp", 0.3f);
            r.set_param("mix", 0.4f);
            FrameReverb want(r);
            std::uint32_t seed = 7;
            std::vector<float> a(2 * 30000);
            for (float& x : a) {
                seed = seed * 1664525u + 1013904223u;
                x = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
            }
            std::vector<float> b = a;
            want.process(b);
            const std::size_t blocks[] = {1, 64, 63, 300, 2048, 7, 4096, 129, 1};
            std::size_t at = 0;
            for (std::size_t k = 0; at < a.size() / 2; ++k) {
                const std::size_t n = std::min(blocks[k % std::size(blocks)], a.size() / 2 - at);
                r.process(std::span<float>(a).subspan(2 * at, 2 * n));
                at += n;
            }
            for (std::size_t i = 0; i < a.size(); ++i)
                ASSERT_EQ(a[i], b[i]) << "rate " << rate << (wide ? " eight" : " four") << " lanes, sample " << i;
        }
    }
}

// How the compressor's envelope steps, env + (1 - c)(d - env): as it is
// written, env c + (1 - c) d, one fused multiply-add on the detector's term
// ((1 - c) d, plus d - d so that an infinite detector gives NaN); or as
// it was written before, (env - d) c + d, three rounded operations one
// after the other.
enum class EnvelopeForm { Fused, Difference };

float envelope_step(EnvelopeForm form, float env, float detector, float a, float r) {
    const float c = env < detector ? a : r;
    if (form == EnvelopeForm::Difference) return (env - detector) * c + detector;
    return std::fma(env, c, (1.0f - c) * detector + (detector - detector));
}

TEST(BasicEffects, CompressorRatioOneAppliesOnlyMakeup) {
    Compressor c(48000.0f);
    c.set_param("ratio", 0.0f);
    c.set_param("makeup", 0.75f);  // +6 dB
    std::vector<float> b(512, 0.9f);
    c.process(b);
    for (float v : b) EXPECT_FLOAT_EQ(v, 0.9f * std::pow(10.0f, 6.0f / 20.0f));
}

// The gain over a level that rises through the threshold and falls again,
// at each setting the imports and the master use, against the decibel
// formula in double precision: within a few parts in ten million.
TEST(BasicEffects, CompressorGainIsTheDecibelCurve) {
    struct Case {
        float threshold, ratio, attack, release, makeup;
    };
    const Case cases[] = {{0.767f, 0.079f, 0.06f, 0.13f, 0.5417f},
                          {0.833f, 0.0526f, 0.146f, 0.192f, 0.5417f},
                          {0.2f, 1.0f, 0.0f, 0.0f, 1.0f}};
    for (const Case& k : cases) {
        Compressor c(48000.0f);
        c.set_param("threshold", k.threshold);
        c.set_param("ratio", k.ratio);
        c.set_param("attack", k.attack);
        c.set_param("release", k.release);
        c.set_param("makeup", k.makeup);
        std::vector<float> in(2 * 9600);
        for (std::size_t f = 0; f < in.size() / 2; ++f) {
            const float level = 1.2f * std::sin(3.14159f * static_cast<float>(f) / 9600.0f);
            in[2 * f] = level;
            in[2 * f + 1] = -0.5f * level;
        }
        std::vector<float> out = in;
        c.process(out);
        const float a = std::exp(-1.0f / (c.attack() * 48000.0f));
        const float r = std::exp(-1.0f / (48000.0f * c.release()));
        float env = 0.0f;
        for (std::size_t f = 0; f < in.size() / 2; ++f) {
            const float d = std::max(std::abs(in[2 * f]), std::abs(in[2 * f + 1]));
            env = envelope_step(EnvelopeForm::Fused, env, d, a, r);
            const double over = 20.0 * std::log10(std::max(static_cast<double>(env), 1e-6)) - c.threshold_db();
            const double gain = std::pow(10.0, (-std::max(over, 0.0) * (1.0 - 1.0 / c.ratio()) + c.makeup_db()) / 20.0);
            const double want = static_cast<double>(in[2 * f]) * gain;
            ASSERT_NEAR(out[2 * f], want, 1e-6 * std::abs(want) + 1e-12) << "threshold " << k.threshold << " frame " << f;
        }
    }
}

TEST(BasicEffects, CompressorTriggerReplacesItsOwnDetector) {
    Compressor loud(48000.0f), keyed(48000.0f);
    for (Compressor* c : {&loud, &keyed}) {
        c->set_param("threshold", 0.5f);  // -30 dB
        c->set_param("ratio", 1.0f);
        c->set_param("makeup", 0.5f);  // 0 dB
    }
    keyed.trigger(1, 0.0f);
    std::vector<float> a(4096, 0.5f), b(4096, 0.5f);
    loud.process(a);
    keyed.process(b);
    EXPECT_LT(a.back(), 0.1f);      // its own loud input is compressed
    EXPECT_FLOAT_EQ(b.back(), 0.5f);  // a silent key leaves it alone
    EXPECT_LE(keyed.envelope(), 1e-6f);
    // A loud key ducks a quiet track.
    keyed.trigger(1, 1.0f);
    std::vector<float> q(4096, 0.01f);
    keyed.process(q);
    EXPECT_LT(q.back(), 0.001f);
}

// The compressor's gain by its formula, in double precision, on the same
// envelope chain: level = 20 log10(max(env, 1e-6)), gain = makeup times
// 10^(-max(level - threshold, 0) (1 - 1 / ratio) / 20).
std::vector<float> compressor_by_formula(std::vector<float> b, float threshold_db, float ratio, float attack,
                                         float release, float makeup_db, float trigger = -1.0f) {
    const float a = std::exp(-1.0f / (attack * 48000.0f));
    const float r = std::exp(-1.0f / (48000.0f * release));
    float env = 0.0f;
    for (std::size_t f = 0; f + 1 < b.size(); f += 2) {
        float detector = trigger;
        if (trigger < 0) {
            detector = std::max(std::abs(b[f]), std::abs(b[f + 1]));
            if (std::isnan(b[f + 1])) detector = std::abs(b[f]);
        }
        env = envelope_step(EnvelopeForm::Fused, env, detector, a, r);
        const double level = 20.0 * std::log10(std::max(static_cast<double>(env), 1e-6));
        const double gain = std::pow(10.0, -std::max(level - threshold_db, 0.0) * (1.0 - 1.0 / ratio) / 20.0) *
                            std::pow(10.0, makeup_db / 20.0);
        b[f] = static_cast<float>(b[f] * gain);
        b[f + 1] = static_cast<float>(b[f + 1] * gain);
    }
    return b;
}

TEST(BasicEffects, CompressorFollowsItsGainCurve) {
    struct Case {
        const char* what;
        std::size_t frames;
        float trigger;  // below 0: none
        std::vector<float> (*signal)(std::size_t);
    };
    const Case cases[] = {
        {"a loud sine, over the threshold nearly throughout", 3000, -1.0f,
         [](std::size_t n) {
             std::vector<float> b(2 * n);
             for (std::size_t f = 0; f < n; ++f) b[2 * f] = b[2 * f + 1] = 1.3f * std::sin(0.05f * f);
             return b;
         }},
        {"bursts between long silences (the envelope settles to zero)", 20000, -1.0f,
         [](std::size_t n) {
             std::vector<float> b(2 * n, 0.0f);
             for (std::size_t f = 0; f < n; ++f)
                 if (f % 7000 < 300) b[2 * f] = 0.8f * std::sin(0.3f * f), b[2 * f + 1] = -0.6f;
             return b;
         }},
        {"an odd number of frames that ends inside a run", 201, -1.0f,
         [](std::size_t n) {
             std::vector<float> b(2 * n);
             for (std::size_t f = 0; f < n; ++f) b[2 * f] = b[2 * f + 1] = 0.9f * std::cos(0.01f * f * f);
             return b;
         }},
        {"a NaN right sample falls back to the left one", 400, -1.0f,
         [](std::size_t n) {
             std::vector<float> b(2 * n, 0.7f);
             for (std::size_t f = 0; f < n; f += 5) b[2 * f + 1] = std::numeric_limits<float>::quiet_NaN();
             return b;
         }},
        {"a loud key ducks a quiet track", 1000, 2.0f,
         [](std::size_t n) { return std::vector<float>(2 * n, 0.01f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Compressor comp(48000.0f);
        comp.set_param("threshold", 0.767f);
        comp.set_param("ratio", 0.079f);
        comp.set_param("attack", 0.06f);
        comp.set_param("release", 0.13f);
        comp.set_param("makeup", 0.5417f);
        if (c.trigger >= 0) comp.trigger(1, c.trigger);
        std::vector<float> b = c.signal(c.frames);
        const std::vector<float> want = compressor_by_formula(b, comp.threshold_db(), comp.ratio(), comp.attack(),
                                                              comp.release(), comp.makeup_db(), c.trigger);
        // Blocks of the engine's size and of others.
        for (std::size_t at = 0, k = 0; at < b.size(); ++k) {
            const std::size_t take = std::min<std::size_t>(b.size() - at, k % 2 ? 128 : 2 * 101);
            comp.process(std::span<float>(b).subspan(at, take));
            at += take;
        }
        double worst = 0;
        for (std::size_t i = 0; i < b.size(); ++i) {
            if (std::isnan(want[i])) {
                EXPECT_TRUE(std::isnan(b[i])) << i;
                continue;
            }
            worst = std::max(worst, std::abs(static_cast<double>(b[i]) - want[i]) / std::max(std::abs(want[i]), 1e-3f));
        }
        // A millionth of the sample is 120 dB below it.
        EXPECT_LT(worst, 1e-6);
    }
}

// The gains of a block are taken four frames at a time where it can; one
// frame at a time they are taken one by one. A swell that crosses the
// threshold inside runs of four, bursts and silences: the same bits in
// blocks of any size.
TEST(BasicEffects, CompressorBlocksGiveTheFrameByFrameBits) {
    std::vector<float> signal(2 * 24000);
    for (std::size_t f = 0; f < 24000; ++f) {
        const float swell = 0.6f * (0.5f - 0.5f * std::cos(0.0007f * static_cast<float>(f)));
        const float burst = f % 12000 < 400 ? 0.9f : 0.0f;
        const float v = (f % 9000 > 8000 ? 0.0f : swell + burst) * std::sin(0.07f * static_cast<float>(f));
        signal[2 * f] = v;
        signal[2 * f + 1] = -0.8f * v;
    }
    std::vector<float> one_by_one = signal;
    Compressor single(48000.0f);
    single.set_param("threshold", 0.85f);  // -9 dB: the swell crosses it
    for (std::size_t at = 0; at < one_by_one.size(); at += 2)
        single.process(std::span<float>(one_by_one).subspan(at, 2));
    for (std::size_t block : {3, 64, 128, 1000}) {
        SCOPED_TRACE(block);
        Compressor c(48000.0f);
        c.set_param("threshold", 0.85f);
        std::vector<float> b = signal;
        for (std::size_t at = 0; at < b.size(); at += 2 * block)
            c.process(std::span<float>(b).subspan(at, std::min(2 * block, b.size() - at)));
        EXPECT_EQ(std::memcmp(b.data(), one_by_one.data(), b.size() * sizeof(float)), 0);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(c.envelope()), std::bit_cast<std::uint32_t>(single.envelope()));
    }
    // Some frames were compressed and some took the makeup alone.
    const float makeup = std::pow(10.0f, 3.0f / 20.0f);
    std::size_t compressed = 0, plain = 0;
    for (std::size_t i = 0; i < signal.size(); ++i) {
        if (signal[i] == 0.0f) continue;
        compressed += std::fabs(one_by_one[i]) < std::fabs(signal[i]) * makeup * 0.99f;
        plain += one_by_one[i] == signal[i] * makeup;
    }
    EXPECT_GT(compressed, 1000u);
    EXPECT_GT(plain, 1000u);
}

// The compressor frame by frame as its steps are written: the envelope's
// chain, then the makeup alone under the threshold and otherwise the gain by
// the compressor's polynomial log2 and exp2 (log2_lean, exp2_lean), each a
// float operation in this order. The
// block path (envelopes and gains of four frames together, runs of 64)
// gives these bits for finite input.
// With `env_io` the envelope starts from *env_io and is left there.
std::vector<float> compressor_frame_steps(std::vector<float> b, const Compressor& c, float trigger,
                                          float* env_io = nullptr, EnvelopeForm form = EnvelopeForm::Fused) {
    const float a = std::exp(-1.0f / (c.attack() * 48000.0f));
    const float r = std::exp(-1.0f / (48000.0f * c.release()));
    const float g = std::pow(10.0f, c.makeup_db() / 20.0f);
    const float quiet_below = std::pow(10.0f, (c.threshold_db() - 0.01f) / 20.0f);
    const float h = 1.0f - 1.0f / c.ratio();
    const float threshold_log2 = c.threshold_db() / 6.0205999132796239f;
    float env = env_io ? *env_io : 0.0f;
    for (std::size_t f = 0; f + 1 < b.size(); f += 2) {
        float detector = trigger;
        if (trigger < 0) {
            detector = std::max(std::abs(b[f]), std::abs(b[f + 1]));
            if (std::isnan(b[f + 1])) detector = std::abs(b[f]);
        }
        env = envelope_step(form, env, detector, a, r);
        const float e = std::max(env, 1e-6f);
        float gain = g;
        if (!(e < quiet_below)) {
            const float over = std::max(log2_lean(e) - threshold_log2, 0.0f);
            gain = exp2_lean(std::max(-over * h, -126.0f)) * g;
        }
        b[f] *= gain;
        b[f + 1] *= gain;
    }
    if (env_io) *env_io = env;
    return b;
}

TEST(BasicEffects, CompressorBlocksAreItsFrameStepsToTheBit) {
    struct Setting {
        const char* what;
        float threshold, ratio, attack, release, makeup;
        float trigger;  // below 0: none
    };
    const Setting settings[] = {
        {"a track's default", 0.7f, 0.158f, 0.02f, 0.11f, 0.625f, -1.0f},
        {"a low threshold and a hard ratio", 0.25f, 1.0f, 0.0f, 0.02f, 0.8f, -1.0f},
        {"a slow attack and release", 0.75f, 0.05f, 1.0f, 1.0f, 0.5f, -1.0f},
        {"a loud key", 0.5f, 0.3f, 0.01f, 0.1f, 0.5f, 0.75f},
    };
    // A swell through the threshold, bursts, silences of odd lengths and a
    // NaN right sample now and then.
    std::vector<float> signal(2 * 20011);
    for (std::size_t f = 0; f < signal.size() / 2; ++f) {
        const float x = static_cast<float>(f);
        const float swell = 0.7f * (0.5f - 0.5f * std::cos(0.0009f * x));
        const float burst = f % 5003 < 300 ? 0.95f : 0.0f;
        const bool quiet = f % 7001 > 6000 || (f > 3000 && f < 3071);
        const float v = quiet ? 0.0f : (swell + burst) * std::sin(0.05f * x + 0.001f * x * x / 1000.0f);
        signal[2 * f] = v;
        signal[2 * f + 1] = f % 997 == 13 ? std::numeric_limits<float>::quiet_NaN() : -0.6f * v;
    }
    for (const Setting& s : settings) {
        SCOPED_TRACE(s.what);
        Compressor probe(48000.0f);
        const auto set = [&](Compressor& c) {
            c.set_param("threshold", s.threshold);
            c.set_param("ratio", s.ratio);
            c.set_param("attack", s.attack);
            c.set_param("release", s.release);
            c.set_param("makeup", s.makeup);
            if (s.trigger >= 0) c.trigger(1, s.trigger);
        };
        set(probe);
        const std::vector<float> want = compressor_frame_steps(signal, probe, s.trigger);
        std::size_t compressed = 0;
        for (std::size_t i = 0; i < signal.size(); ++i)
            compressed += std::abs(want[i]) < std::abs(signal[i]) * 0.98f * std::pow(10.0f, probe.makeup_db() / 20.0f);
        EXPECT_GT(compressed, 100u);
        for (std::size_t block : {1, 3, 4, 13, 64, 67, 128, 4096}) {
            SCOPED_TRACE(block);
            Compressor c(48000.0f);
            set(c);
            std::vector<float> b = signal;
            for (std::size_t at = 0; at < b.size(); at += 2 * block)
                c.process(std::span<float>(b).subspan(at, std::min(2 * block, b.size() - at)));
            std::size_t differ = 0, first = b.size();
            for (std::size_t i = 0; i < b.size(); ++i)
                if (std::bit_cast<std::uint32_t>(b[i]) != std::bit_cast<std::uint32_t>(want[i]) &&
                    !(std::isnan(b[i]) && std::isnan(want[i])))
                    first = std::min(first, i), ++differ;
            EXPECT_EQ(differ, 0u) << "first at sample " << first;
        }
    }
}

// The paths a run of surely finite envelopes takes (its detectors two
// frames a register, each group's envelopes chained in a register as wide
// as the group, each frame's gain put on both samples of its pair at once,
// groups wholly under the threshold without the polynomials) against the
// frame steps: under the knee, crossing it, the attack's and the release's
// edges inside a group, silences, a step from silence to full scale, either
// sample the louder, NaN right samples, signed zeros and keys, in blocks of
// odd lengths and of lengths around a group's and a run's: the same bits
// and the same envelope left.
TEST(BasicEffects, CompressorQuickPathsAreItsFrameSteps) {
    constexpr std::size_t kFrames = 4133;
    using Left = float (*)(std::size_t f);
    using Right = float (*)(std::size_t f, float left);
    struct Case {
        const char* what;
        Left left;
        Right right;
        float key;        // the key's level, or below 0 for none
        bool compresses;  // some frames take less than the makeup
    };
    static const auto wave = +[](std::size_t f) { return std::sin(0.05f * static_cast<float>(f)); };
    static const auto opposite = +[](std::size_t, float left) { return -0.7f * left; };
    const Case cases[] = {
        {"under the knee", +[](std::size_t f) { return 0.01f * wave(f); }, opposite, -1.0f, false},
        {"crossing the knee", +[](std::size_t f) { return 0.9f * static_cast<float>(f) / kFrames * wave(f); }, opposite,
         -1.0f, true},
        {"an attack edge inside a group", +[](std::size_t f) { return (f < 1001 ? 0.02f : 0.9f) * wave(f); }, opposite,
         -1.0f, true},
        {"a release edge inside a group", +[](std::size_t f) { return (f < 1001 ? 0.9f : 0.02f) * wave(f); }, opposite,
         -1.0f, true},
        {"silence, then full scale", +[](std::size_t f) { return f < 2051 ? 0.0f : (f % 50 < 25 ? 1.0f : -1.0f); },
         +[](std::size_t, float left) { return left; }, -1.0f, true},
        {"full scale, silence, full scale", +[](std::size_t f) { return f < 700 || f >= 3001 ? 1.0f : 0.0f; },
         +[](std::size_t, float left) { return -left; }, -1.0f, true},
        {"the right sample the louder", +[](std::size_t f) { return 0.3f * wave(f); },
         +[](std::size_t f, float) { return 0.9f * std::cos(0.031f * static_cast<float>(f)); }, -1.0f, true},
        {"NaN right samples", +[](std::size_t f) { return 0.8f * wave(f); },
         +[](std::size_t f, float left) { return f % 37 == 5 ? std::numeric_limits<float>::quiet_NaN() : 0.5f * left; },
         -1.0f, true},
        {"signed zeros", +[](std::size_t f) { return f % 3 == 0 ? -0.0f : 0.6f * wave(f); },
         +[](std::size_t f, float left) { return f % 5 == 0 ? -0.0f : left; }, -1.0f, true},
        {"a key", +[](std::size_t f) { return 0.5f * wave(f); }, opposite, 0.4f, true},
        {"a faint key", +[](std::size_t f) { return 0.5f * wave(f); }, opposite, 0.001f, false},
        // The key silent: the envelope only falls, the samples still take
        // the makeup gain (after a silence, too).
        {"a key of level zero", +[](std::size_t f) { return f < 900 ? 0.0f : 0.5f * wave(f); }, opposite, 0.0f, false},
    };
    struct Settings {
        const char* what;
        float threshold, ratio, attack, release, makeup;
    };
    const Settings settings[] = {
        {"the import's track compressor", 0.767f, 0.079f, 0.06f, 0.13f, 0.5417f},
        {"the fastest attack and release", 0.5f, 1.0f, 0.0f, 0.0f, 0.8f},
    };
    for (const Settings& st : settings) {
        const auto set = [&](Compressor& c, float key) {
            c.set_param("threshold", st.threshold);
            c.set_param("ratio", st.ratio);
            c.set_param("attack", st.attack);
            c.set_param("release", st.release);
            c.set_param("makeup", st.makeup);
            if (!(key < 0.0f)) c.trigger(1, key);
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << st.what << ", " << c.what);
            std::vector<float> signal(2 * kFrames);
            for (std::size_t f = 0; f < kFrames; ++f) {
                signal[2 * f] = c.left(f);
                signal[2 * f + 1] = c.right(f, signal[2 * f]);
            }
            Compressor probe(48000.0f);
            set(probe, c.key);
            float env = 0.0f;
            const std::vector<float> want = compressor_frame_steps(signal, probe, c.key, &env);
            const float g = std::pow(10.0f, probe.makeup_db() / 20.0f);
            std::size_t compressed = 0;
            for (std::size_t i = 0; i < signal.size(); ++i)
                compressed += std::abs(want[i]) < std::abs(signal[i]) * g * 0.999f;
            EXPECT_EQ(compressed > 20, c.compresses);
            for (std::size_t block : {1, 3, 7, 8, 9, 63, 64, 65, 127, 4133}) {
                SCOPED_TRACE(block);
                Compressor comp(48000.0f);
                set(comp, c.key);
                std::vector<float> b = signal;
                for (std::size_t at = 0; at < b.size(); at += 2 * block)
                    comp.process(std::span<float>(b).subspan(at, std::min(2 * block, b.size() - at)));
                std::size_t differ = 0, first = b.size();
                for (std::size_t i = 0; i < b.size(); ++i)
                    if (std::bit_cast<std::uint32_t>(b[i]) != std::bit_cast<std::uint32_t>(want[i]) &&
                        !(std::isnan(b[i]) && std::isnan(want[i])))
                        first = std::min(first, i), ++differ;
                EXPECT_EQ(differ, 0u) << "first at sample " << first;
                EXPECT_EQ(std::bit_cast<std::uint32_t>(comp.envelope()), std::bit_cast<std::uint32_t>(env));
            }
        }
    }
}

// The envelope's fused step against its three-operation form, (env - d) c
// + d, on the paths a track's compressor takes: under the knee, crossing
// it, the attack's and the release's edges, silences, a step from silence
// to full scale, either channel alone and both (the louder of the pair
// drives the one envelope), noise bursts; the import's settings and the
// fastest and slowest attack and release; blocks of the engine's 64 frames
// and of odd lengths. The two forms round differently, so their
// envelopes drift apart: by about a part in a million with the import's
// settings and the fastest, where every sample stays within 3e-6 of the
// three-operation form's (full scale 1: -110 dB), and by up to ten with the
// slowest release, which averages some 48,000 frames of rounding, where the
// samples stay within 2e-5 (-94 dB). The compressor is the fused form's
// steps to the bit.
TEST(BasicEffects, CompressorStaysNearItsThreeOperationForm) {
    constexpr std::size_t kFrames = 24007;
    using Shape = float (*)(std::size_t f);
    struct Case {
        const char* what;
        Shape left, right;
    };
    static const auto wave = +[](std::size_t f) { return std::sin(0.05f * static_cast<float>(f)); };
    static const auto hash = +[](std::size_t f) {
        std::uint32_t x = static_cast<std::uint32_t>(f) * 2654435761u;
        x ^= x >> 15;
        x *= 2246822519u;
        x ^= x >> 13;
        return static_cast<float>(x >> 8) / 8388608.0f - 1.0f;
    };
    static const auto none = +[](std::size_t) { return 0.0f; };
    const Case cases[] = {
        {"under the knee", +[](std::size_t f) { return 0.01f * wave(f); }, +[](std::size_t f) { return -0.007f * wave(f); }},
        {"crossing the knee", +[](std::size_t f) { return 0.9f * static_cast<float>(f) / kFrames * wave(f); }, none},
        {"an attack edge", +[](std::size_t f) { return (f < 5001 ? 0.02f : 0.9f) * wave(f); }, none},
        {"a release edge", +[](std::size_t f) { return (f < 5001 ? 0.9f : 0.02f) * wave(f); }, none},
        {"silence, then full scale", +[](std::size_t f) { return f < 3001 ? 0.0f : (f % 50 < 25 ? 1.0f : -1.0f); },
         none},
        {"full scale, silence, full scale", +[](std::size_t f) { return f < 700 || f >= 9001 ? 1.0f : 0.0f; }, none},
        {"the right channel alone", none, +[](std::size_t f) { return 0.8f * wave(f); }},
        {"both channels, each the louder in turn", +[](std::size_t f) { return 0.3f * wave(f); },
         +[](std::size_t f) { return 0.9f * std::cos(0.031f * static_cast<float>(f)); }},
        {"noise bursts", +[](std::size_t f) { return (f % 4800 < 960 ? 0.9f : 0.01f) * hash(f); },
         +[](std::size_t f) { return (f % 4800 < 960 ? 0.7f : 0.02f) * hash(f + 77); }},
    };
    struct Settings {
        const char* what;
        float threshold, ratio, attack, release, makeup;
        // The largest difference of a sample (full scale 1) and of the
        // envelope left, relative to it.
        double samples_within;
        float envelope_within;
    };
    const Settings settings[] = {
        {"the import's track compressor", 0.767f, 0.079f, 0.06f, 0.13f, 0.5417f, 3e-6, 3e-6f},
        {"the fastest attack and release", 0.5f, 1.0f, 0.0f, 0.0f, 0.8f, 3e-6, 3e-6f},
        {"the slowest attack and release", 0.5f, 1.0f, 1.0f, 1.0f, 0.5f, 2e-5, 2e-5f},
    };
    for (const Settings& st : settings) {
        const auto set = [&](Compressor& c) {
            c.set_param("threshold", st.threshold);
            c.set_param("ratio", st.ratio);
            c.set_param("attack", st.attack);
            c.set_param("release", st.release);
            c.set_param("makeup", st.makeup);
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << st.what << ", " << c.what);
            std::vector<float> signal(2 * kFrames);
            for (std::size_t f = 0; f < kFrames; ++f) {
                signal[2 * f] = c.left(f);
                signal[2 * f + 1] = c.right(f);
            }
            Compressor probe(48000.0f);
            set(probe);
            float fused_env = 0.0f, difference_env = 0.0f;
            const std::vector<float> fused = compressor_frame_steps(signal, probe, -1.0f, &fused_env);
            const std::vector<float> difference =
                compressor_frame_steps(signal, probe, -1.0f, &difference_env, EnvelopeForm::Difference);
            const float g = std::pow(10.0f, probe.makeup_db() / 20.0f);
            double worst = 0.0;
            std::size_t compressed = 0;
            for (std::size_t i = 0; i < signal.size(); ++i) {
                worst = std::max(worst, std::abs(static_cast<double>(fused[i]) - difference[i]));
                compressed += std::abs(difference[i]) < std::abs(signal[i]) * g * 0.999f;
            }
            EXPECT_LT(worst, st.samples_within);
            EXPECT_NEAR(fused_env, difference_env, st.envelope_within * difference_env);
            // The cases reach the compressor's gain curve (all but the
            // one under the knee).
            EXPECT_EQ(compressed > 100, std::string_view(c.what) != "under the knee");
            for (std::size_t block : {64, 37, 1001}) {
                SCOPED_TRACE(block);
                Compressor comp(48000.0f);
                set(comp);
                std::vector<float> b = signal;
                for (std::size_t at = 0; at < b.size(); at += 2 * block)
                    comp.process(std::span<float>(b).subspan(at, std::min(2 * block, b.size() - at)));
                EXPECT_EQ(std::memcmp(b.data(), fused.data(), b.size() * sizeof(float)), 0);
                EXPECT_EQ(std::bit_cast<std::uint32_t>(comp.envelope()), std::bit_cast<std::uint32_t>(fused_env));
            }
        }
    }
}

// A silence's fall is taken when the envelope is next needed, and not at
// all where the next sound makes the fallen value irrelevant: the same bits
// as the frame steps whatever the next sound's level against the fallen
// envelope (far above it, just where a zero would first differ, below it),
// however the silence came (passed over, or processed in blocks) and when
// the release changes during it.
TEST(BasicEffects, CompressorSilencesFallAsTheirFrameSteps) {
    constexpr std::size_t kBurst = 3000, kSilence = 120013, kSound = 2000;
    const auto set = [](Compressor& c, float release) {
        c.set_param("threshold", 0.767f);
        c.set_param("ratio", 0.079f);
        c.set_param("attack", 0.06f);
        c.set_param("release", release);
        c.set_param("makeup", 0.5417f);
    };
    std::vector<float> burst(2 * kBurst);
    for (std::size_t f = 0; f < kBurst; ++f) burst[2 * f] = burst[2 * f + 1] = 0.8f * std::sin(0.03f * static_cast<float>(f));
    const std::vector<float> silence(2 * kSilence, 0.0f);
    // The envelope after the burst and the silence, frame by frame; the
    // release changed halfway through the silence, or not.
    const auto fallen_by_steps = [&](bool changed) {
        Compressor before(48000.0f), after(48000.0f);
        set(before, 0.13f);
        set(after, changed ? 0.3f : 0.13f);
        float env = 0.0f;
        compressor_frame_steps(burst, before, -1.0f, &env);
        const std::vector<float> first(silence.begin(), silence.begin() + 2 * (kSilence / 2));
        const std::vector<float> second(silence.begin() + 2 * (kSilence / 2), silence.end());
        compressor_frame_steps(first, before, -1.0f, &env);
        compressor_frame_steps(second, after, -1.0f, &env);
        return env;
    };
    enum class Way { Passed, Blocks64, Blocks37, PassedThenBlocks, ReleaseChanged };
    const Way ways[] = {Way::Passed, Way::Blocks64, Way::Blocks37, Way::PassedThenBlocks, Way::ReleaseChanged};
    // The next sound's level as the fallen envelope times 2^shift; the first
    // sounding frame comes 13 frames into a block of 64.
    struct Case {
        const char* what;
        int shift;
        float first;  // the first sounding frame's value, when not the level
        // A note's onset: from the level up by this much a frame, to `top`.
        float growth = 0.0f;
        float top = 0.0f;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"far above", 60, 0.0f},      {"well above", 30, 0.0f},        {"just above", 28, 0.0f},
        {"where zero first differs", 26, 0.0f}, {"where zero differs", 24, 0.0f}, {"a little above", 18, 0.0f},
        {"above", 8, 0.0f},           {"level with it", 0, 0.0f},      {"below it", -3, 0.0f},
        {"a NaN first", 30, nan},     {"an infinite first", 30, inf},
        // Onsets from under the fallen envelope's trace: what is left of it
        // is soon lost in the rounding, before or after the threshold.
        {"a fast onset", 2, 0.0f, 1.6f, 0.6f},
        {"a slow onset", 2, 0.0f, 1.05f, 0.9f},
        {"an onset under the threshold", 4, 0.0f, 1.4f, 0.05f},
        {"a jump past the threshold", 0, 0.0f, 1e6f, 8.0f},
        {"a jump far past the threshold", 0, 0.0f, 1e6f, 30.0f},
        {"a jump a thousand times past it", 0, 0.0f, 1e6f, 1000.0f},
    };
    for (Way way : ways) {
        const bool changed = way == Way::ReleaseChanged;
        const float fallen = fallen_by_steps(changed);
        // Where a zero would first differ the sound is over the threshold.
        ASSERT_GT(fallen, 1e-10f);
        ASSERT_LT(fallen, 1e-5f);
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.what << ", way " << static_cast<int>(way));
            const float level = std::ldexp(fallen, c.shift);
            std::vector<float> sound(2 * kSound);
            for (std::size_t f = 0; f < kSound; ++f) {
                const float swing = 1.0f + 0.5f * std::sin(0.01f * static_cast<float>(f));
                float at = level;
                if (c.growth > 0.0f && f > 13)
                    at = static_cast<float>(std::min<double>(level * std::pow(c.growth, f - 13.0), c.top));
                sound[2 * f] = sound[2 * f + 1] = f < 13 ? 0.0f : at * swing;
            }
            // Frames 0-12 are silence too; frame 13 reads exactly the level.
            sound[2 * 13] = sound[2 * 13 + 1] = c.first != 0.0f ? c.first : level;
            Compressor after(48000.0f);
            set(after, changed ? 0.3f : 0.13f);
            float env = fallen;
            const std::vector<float> want = compressor_frame_steps(sound, after, -1.0f, &env);

            Compressor comp(48000.0f);
            set(comp, 0.13f);
            std::vector<float> b = burst;
            comp.process(b);
            std::vector<float> quiet = silence;
            const auto blocks = [&](std::size_t from, std::size_t to, std::size_t block) {
                for (std::size_t at = from; at < to; at += block)
                    comp.process(std::span<float>(quiet).subspan(2 * at, 2 * std::min(block, to - at)));
            };
            const auto passed = [&](std::size_t from, std::size_t to) {
                for (std::size_t at = from; at < to; at += 64) ASSERT_TRUE(comp.pass_silence(std::min<std::size_t>(64, to - at)));
            };
            switch (way) {
                case Way::Passed: passed(0, kSilence); break;
                case Way::Blocks64: blocks(0, kSilence, 64); break;
                case Way::Blocks37: blocks(0, kSilence, 37); break;
                case Way::PassedThenBlocks:
                    passed(0, kSilence / 2);
                    blocks(kSilence / 2, kSilence, 64);
                    break;
                case Way::ReleaseChanged:
                    passed(0, kSilence / 2);
                    comp.set_param("release", 0.3f);
                    passed(kSilence / 2, kSilence);
                    break;
            }
            EXPECT_TRUE(std::all_of(quiet.begin(), quiet.end(), [](float x) { return std::bit_cast<std::uint32_t>(x) == 0; }));
            EXPECT_EQ(std::bit_cast<std::uint32_t>(comp.envelope()), std::bit_cast<std::uint32_t>(fallen));
            for (std::size_t at = 0; at < sound.size(); at += 128)
                comp.process(std::span<float>(sound).subspan(at, std::min<std::size_t>(128, sound.size() - at)));
            if (!std::isfinite(c.first)) {
                // The envelope is not a number from the first sound on, and
                // so is every sample (the frame steps above are for finite
                // envelopes).
                EXPECT_TRUE(std::all_of(sound.begin(), sound.begin() + 26, [](float x) { return x == 0.0f; }));
                EXPECT_TRUE(std::all_of(sound.begin() + 26, sound.end(), [](float x) { return std::isnan(x); }));
                EXPECT_TRUE(std::isnan(comp.envelope()));
                continue;
            }
            std::size_t differ = 0, first = sound.size();
            for (std::size_t i = 0; i < sound.size(); ++i)
                if (std::bit_cast<std::uint32_t>(sound[i]) != std::bit_cast<std::uint32_t>(want[i]))
                    first = std::min(first, i), ++differ;
            EXPECT_EQ(differ, 0u) << "first at sample " << first;
            EXPECT_EQ(std::bit_cast<std::uint32_t>(comp.envelope()), std::bit_cast<std::uint32_t>(env));
        }
    }
}

// A run or a group of frames wholly under the threshold takes the makeup
// alone, and "under" is of the level the gains read, the envelope or the
// floor of 1e-6, whichever is higher. The same bits as the frame steps
// where runs are wholly under the threshold, just under and just over the
// level of quiet_below, where the threshold is crossed inside a block, where
// the envelope is still over it after a loud passage while the signal is
// quiet, over silences short and long, where a setting moves between
// blocks, and where the floor is itself over the threshold (a threshold
// under -120 dB: every frame compressed, however quiet).
TEST(BasicEffects, CompressorRunsUnderTheThresholdAreItsFrameSteps) {
    constexpr std::size_t kFrames = 16384, kMoved = 8192;
    struct Settings {
        float threshold, ratio, attack, release, makeup;
    };
    // The import's track compressor, and its level quiet_below below which
    // the gains are the makeup alone.
    const Settings track = {0.767f, 0.079f, 0.06f, 0.13f, 0.5417f};
    const float quiet_below = std::pow(10.0f, (60.0f * 0.767f - 60.0f - 0.01f) / 20.0f);
    using Shape = float (*)(std::size_t f, float level);
    struct Case {
        const char* what;
        Shape shape;
        float level;
        Settings before, after;  // after: from frame kMoved on
        bool compresses;           // some frames take less than the makeup
        bool plain = true;         // some frames take the makeup alone
    };
    static const auto sine = +[](std::size_t f, float level) { return level * std::sin(0.05f * static_cast<float>(f)); };
    static const auto square = +[](std::size_t f, float level) { return f % 40 < 20 ? level : -level; };
    static const auto onset = +[](std::size_t f, float level) {
        return (f < 3037 ? level : 0.8f) * std::sin(0.05f * static_cast<float>(f));
    };
    static const auto after_loud = +[](std::size_t f, float level) {
        return (f < 2000 || (f >= 9000 && f < 9100) ? 0.95f : level) * std::sin(0.05f * static_cast<float>(f));
    };
    static const auto gaps = +[](std::size_t f, float level) {
        // Notes of 500 frames with gaps of 100 and then 3,000 frames.
        const std::size_t at = f % 4100;
        const bool sounding = at < 500 || (at >= 600 && at < 1100);
        return sounding ? level * std::sin(0.05f * static_cast<float>(f)) : 0.0f;
    };
    const Settings lower = {0.6f, 0.079f, 0.06f, 0.13f, 0.5417f};  // -24 dB
    const Settings floor_over = {-2.5f, 0.079f, 0.06f, 0.13f, 0.5417f};  // -210 dB: under the floor
    const Case cases[] = {
        {"under the threshold throughout", sine, 0.05f, track, track, false},
        {"a square just under quiet_below", square, quiet_below * (1.0f - 0x1p-18f), track, track, false},
        {"a square at quiet_below", square, quiet_below, track, track, false},
        {"the threshold crossed inside a block", onset, 0.05f, track, track, true},
        {"quiet after a loud passage", after_loud, 0.05f, track, track, true},
        {"silences short and long", gaps, 0.3f, track, track, true},
        {"the threshold lowered between blocks", sine, 0.1f, track, lower, true},
        {"the threshold raised between blocks", sine, 0.1f, lower, track, true},
        {"the release shortened between blocks", after_loud, 0.05f, track, {0.767f, 0.079f, 0.06f, 0.0f, 0.5417f},
         true},
        {"the floor over the threshold", sine, 1e-12f, floor_over, floor_over, true, false},
    };
    const auto set = [](Compressor& c, const Settings& s) {
        c.set_param("threshold", s.threshold);
        c.set_param("ratio", s.ratio);
        c.set_param("attack", s.attack);
        c.set_param("release", s.release);
        c.set_param("makeup", s.makeup);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> signal(2 * kFrames);
        for (std::size_t f = 0; f < kFrames; ++f) {
            signal[2 * f] = c.shape(f, c.level);
            signal[2 * f + 1] = -0.7f * signal[2 * f];
        }
        Compressor first(48000.0f), second(48000.0f);
        set(first, c.before);
        set(second, c.after);
        float env = 0.0f;
        std::vector<float> want = compressor_frame_steps(
            std::vector<float>(signal.begin(), signal.begin() + 2 * kMoved), first, -1.0f, &env);
        const std::vector<float> rest = compressor_frame_steps(
            std::vector<float>(signal.begin() + 2 * kMoved, signal.end()), second, -1.0f, &env);
        want.insert(want.end(), rest.begin(), rest.end());
        // The cases reach what they are about: frames at the makeup alone
        // and, but for the first two, frames under it.
        const float g = std::pow(10.0f, first.makeup_db() / 20.0f);
        std::size_t plain = 0, compressed = 0;
        for (std::size_t i = 0; i < signal.size(); ++i) {
            if (signal[i] == 0.0f) continue;
            plain += want[i] == signal[i] * g;
            compressed += want[i] != signal[i] * g;
        }
        EXPECT_EQ(plain > 1000, c.plain);
        EXPECT_EQ(compressed > 50, c.compresses);
        for (std::size_t block : {1, 16, 64, 128, 1024}) {
            SCOPED_TRACE(block);
            Compressor comp(48000.0f);
            set(comp, c.before);
            std::vector<float> b = signal;
            for (std::size_t at = 0; at < b.size(); at += 2 * block) {
                if (at == 2 * kMoved) set(comp, c.after);
                comp.process(std::span<float>(b).subspan(at, std::min(2 * block, b.size() - at)));
            }
            std::size_t differ = 0, first_at = b.size();
            for (std::size_t i = 0; i < b.size(); ++i)
                if (std::bit_cast<std::uint32_t>(b[i]) != std::bit_cast<std::uint32_t>(want[i]))
                    first_at = std::min(first_at, i), ++differ;
            EXPECT_EQ(differ, 0u) << "first at sample " << first_at;
            EXPECT_EQ(std::bit_cast<std::uint32_t>(comp.envelope()), std::bit_cast<std::uint32_t>(env));
        }
    }
}

TEST(BasicEffects, CompressorOverInfiniteInputStaysAsTheFormulaSays) {
    Compressor comp(48000.0f);
    std::vector<float> b(256, 0.5f);
    b[40] = std::numeric_limits<float>::infinity();
    comp.process(b);
    // An infinite detector makes the envelope NaN ((env - inf) a + inf),
    // and with it every gain from there on.
    EXPECT_TRUE(std::isnan(b[40]));
    EXPECT_TRUE(std::isnan(b.back()));
    EXPECT_FLOAT_EQ(b[0], 0.5f * std::pow(10.0f, 3.0f / 20.0f));
}

TEST(BasicEffects, FlatEqReturnsItsInput) {
    ThreeBandEq eq(48000.0f);
    std::vector<float> in(4096);
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = 0.7f * std::sin(0.05f * static_cast<float>(i)) + 0.2f * std::sin(1.3f * static_cast<float>(i));
    auto b = in;
    eq.process(b);
    for (std::size_t i = 0; i < b.size(); ++i) ASSERT_NEAR(b[i], in[i], 1e-6f) << i;
    // A cut low band takes the bass away.
    eq.set_param("low", 0.0f);
    std::vector<float> dc(4096, 1.0f);
    eq.process(dc);
    EXPECT_NEAR(dc.back(), std::pow(10.0f, -12.0f / 20.0f), 1e-3f);
}

TEST(BasicEffects, DriveShapesEverySample) {
    Drive d;
    d.set_param("amount", 0.0f);  // k = 1
    std::vector<float> b = {0.5f, -2.0f, 0.25f};
    d.process(b);
    EXPECT_FLOAT_EQ(b[0], std::tanh(0.5f));
    EXPECT_FLOAT_EQ(b[1], std::tanh(-2.0f));
    EXPECT_FLOAT_EQ(b[2], std::tanh(0.25f));  // an odd last sample too
}

TEST(BasicEffects, OddBlocksLeaveTheLastSample) {
    for (const char* name : {"Delay", "Reverb", "Compressor", "EQ", "Chorus"}) {
        auto fx = make_effect(name, 48000.0f);
        std::vector<float> b(257, 0.3f);
        fx->process(b);
        EXPECT_EQ(b.back(), 0.3f) << name;
    }
}

TEST(BasicEffects, ChorusWetIsADelayedCopy) {
    Chorus c(48000.0f);
    c.set_param("depth", 0.0f);  // a steady 12 ms
    c.set_param("mix", 1.0f);
    auto b = impulse(1000);
    c.process(b);
    EXPECT_FLOAT_EQ(b[0], 0.5f);  // dry at 1 - 0.5 * mix
    // 576 samples of delay, read back at 0.8.
    EXPECT_NEAR(b[2 * 576], 0.8f, 1e-4f);
    EXPECT_NEAR(b[2 * 576 + 1], 0.8f, 1e-4f);
    float rest = 0;
    for (std::size_t f = 1; f < 1000; ++f)
        if (f != 576) rest += std::abs(b[2 * f]);
    EXPECT_LT(rest, 1e-3f);
}

}  // namespace
}  // namespace tovu::daw
