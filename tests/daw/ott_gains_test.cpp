// The OTT's band gains in lanes against the library form they replace
// (20 log10 of the envelopes, 10^(dB / 20) back), frame by frame, and the
// whole effect against that form written out here.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "daw/dsp/safe_sample.h"
#include "daw/dsp/svf.h"
#include "daw/fx/ott.h"
#include "daw/fx/ott_gains.h"

namespace tovu::daw {
namespace {

constexpr float kOttTestThreshold[3] = {-28.0f, -30.0f, -34.0f};

struct PlainBandSettings {
    float attack[3], release[3], band_gain[3];
    float fast, downward, upward, depth;
};

// One band, one frame, as the effect took it with the C library.
float plain_band_gain(const PlainBandSettings& s, int b, float peak, float& a, float& bb, float& gc_out) {
    a = peak + (a - peak) * (peak > a ? s.attack[b] : s.release[b]);
    bb = peak + (bb - peak) * (bb < peak ? s.fast : s.release[b]);
    const float level = 20.0f * std::log10(std::max(a, 1e-9f));
    const float th = kOttTestThreshold[b];
    float gc;
    if (level > th) {
        gc = (level - th) * -(65.0f / 66.0f) * s.downward;
    } else {
        const float level2 = 20.0f * std::log10(std::max(std::max(a, bb), 1e-9f));
        const float fade = std::clamp((level2 + 78.0f) / 18.0f, 0.0f, 1.0f);
        gc = std::min(std::max(th - level2, 0.0f) * 0.75f * s.upward, 36.0f) * fade;
    }
    gc *= s.depth;
    gc_out = gc;
    return std::pow(10.0f, gc / 20.0f) * s.band_gain[b];
}

struct OttSetting {
    float depth, time, upward, downward, low_db, mid_db, high_db;
};

constexpr OttSetting kOttSettings[] = {
    {0.6f, 0.3f, 0.6f, 0.8f, 0.0f, 0.0f, 0.0f},      // the effect's defaults
    {1.0f, 0.0f, 1.0f, 1.0f, 6.0f, -6.0f, 12.0f},    // fastest, full push both ways
    {1.0f, 1.0f, 0.0f, 1.0f, -12.0f, 0.0f, 3.0f},    // slowest, down only
    {0.25f, 0.5f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},     // up only
    {0.0f, 0.3f, 0.6f, 0.8f, 0.0f, 12.0f, -12.0f},   // no depth: the band gains alone
};

OttBandSettings lane_settings(const OttSetting& o, float sr, PlainBandSettings& plain) {
    const float t = 1.95f * o.time + 0.05f;
    auto coeff = [&](float tau) { return std::exp(-1.0f / (tau * sr)); };
    plain = {{coeff(0.048f * t), coeff(0.022f * t), coeff(0.0135f * t)},
             {coeff(0.28f * t), coeff(0.28f * t), coeff(0.13f * t)},
             {std::pow(10.0f, o.low_db / 20.0f), std::pow(10.0f, o.mid_db / 20.0f), std::pow(10.0f, o.high_db / 20.0f)},
             coeff(0.0005f),
             o.downward,
             o.upward,
             o.depth};
    OttBandSettings s;
    s.attack = Floats4{plain.attack[0], plain.attack[1], plain.attack[2], 0.0f};
    s.release = Floats4{plain.release[0], plain.release[1], plain.release[2], 0.0f};
    s.threshold = Floats4{kOttTestThreshold[0], kOttTestThreshold[1], kOttTestThreshold[2], 0.0f};
    s.band_gain = Floats4{plain.band_gain[0], plain.band_gain[1], plain.band_gain[2], 0.0f};
    s.fast = plain.fast;
    s.downward = o.downward;
    s.upward = o.upward;
    s.depth = o.depth;
    return s;
}

// Peaks of each band, frame by frame: silence, steps between levels from
// -200 dB to +18 dB, slow swells, lone spikes and noise, the three bands
// out of step with each other.
std::vector<std::array<float, 3>> ott_test_peaks() {
    std::vector<std::array<float, 3>> peaks;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    auto db = [](float d) { return std::pow(10.0f, d / 20.0f); };
    for (int i = 0; i < 2000; ++i) peaks.push_back({0.0f, 0.0f, 0.0f});
    for (float level = -200.0f; level <= 18.0f; level += 7.0f)
        for (int i = 0; i < 1500; ++i) peaks.push_back({db(level), db(-level * 0.5f - 40.0f), db(level - 20.0f)});
    for (int i = 0; i < 48000; ++i) {
        const float swell = -90.0f + 100.0f * (0.5f - 0.5f * std::cos(static_cast<float>(i) * 0.0005f));
        peaks.push_back({db(swell), db(swell - 10.0f) * unit(rng), i % 997 == 0 ? 4.0f : db(-60.0f) * unit(rng)});
    }
    for (int i = 0; i < 20000; ++i) peaks.push_back({unit(rng) * 8.0f * unit(rng), unit(rng) * 1e-3f, 0.0f});
    return peaks;
}

TEST(OttBandGains, LanesAreTheLibraryFormWithinFortyMillionthsOfADb) {
    const auto peaks = ott_test_peaks();
    for (const float sr : {48000.0f, 8000.0f}) {
        for (const OttSetting& o : kOttSettings) {
            SCOPED_TRACE(::testing::Message() << "rate " << sr << " depth " << o.depth << " time " << o.time);
            PlainBandSettings plain;
            const OttBandSettings lanes = lane_settings(o, sr, plain);
            Floats4 env_a{}, env_b{}, gc{};
            float a[3] = {}, bb[3] = {};
            for (std::size_t f = 0; f < peaks.size(); ++f) {
                const auto& p = peaks[f];
                const Floats4 gain = ott_band_gains(lanes, Floats4{p[0], p[1], p[2], 0.0f}, env_a, env_b, gc);
                for (int b = 0; b < 3; ++b) {
                    float want_gc = 0.0f;
                    const float want = plain_band_gain(plain, b, p[b], a[b], bb[b], want_gc);
                    // The envelopes are the same steps.
                    ASSERT_EQ(env_a[b], a[b]) << "frame " << f << " band " << b;
                    ASSERT_EQ(env_b[b], bb[b]) << "frame " << f << " band " << b;
                    // The change in dB, and the gain as a level in dB: the
                    // measured worst is 1.5e-5 and 2.2e-5 dB (a few units in
                    // the last place of levels near 100 dB).
                    ASSERT_NEAR(gc[b], want_gc, 3e-5) << "frame " << f << " band " << b;
                    ASSERT_GT(gain[b], 0.0f);
                    const double off = std::abs(20.0 * std::log10(static_cast<double>(gain[b]) / want));
                    ASSERT_LT(off, 4e-5) << "frame " << f << " band " << b;
                }
            }
        }
    }
}

TEST(OttBandGains, LevelsAtTheFloorAndTheThresholdsTakeTheirSide) {
    PlainBandSettings plain;
    const OttBandSettings lanes = lane_settings(kOttSettings[1], 48000.0f, plain);
    // At the envelope floor (-180 dB) the upward lift has faded out: no change.
    Floats4 env_a{}, env_b{}, gc{};
    const Floats4 gain = ott_band_gains(lanes, Floats4{}, env_a, env_b, gc);
    for (int b = 0; b < 3; ++b) {
        EXPECT_EQ(gc[b], 0.0f);
        EXPECT_EQ(gain[b], plain.band_gain[b]);
    }
    // Just over and just under each threshold, the push goes the way the
    // library form takes it.
    for (int b = 0; b < 3; ++b) {
        for (const float off : {-0.01f, 0.01f}) {
            const float level = std::pow(10.0f, (kOttTestThreshold[b] + off) / 20.0f);
            Floats4 a4 = Floats4{} + level, b4 = Floats4{} + level, g4{};
            float a = level, bb = level, want_gc = 0.0f;
            ott_band_gains(lanes, Floats4{} + level, a4, b4, g4);
            plain_band_gain(plain, b, level, a, bb, want_gc);
            EXPECT_EQ(std::signbit(g4[b]), std::signbit(want_gc)) << "band " << b << " off " << off;
            EXPECT_NEAR(g4[b], want_gc, 1e-4f);
        }
    }
}

// The whole effect as it was with the library form: splits, envelopes and
// gains, frame by frame.
struct PlainOtt {
    OttStage stage[3];
    std::vector<float> run(std::vector<float> block, const OttSetting& o, unsigned stages, float sr, float in_db,
                           float out_db) {
        PlainBandSettings s;
        lane_settings(o, sr, s);
        const float top = 0.45f * sr;
        const float pi = 3.14159265358979f;
        const SvfSplitCoeffs g1 = svf_split_coeffs(std::tan(pi * std::min(88.0f, top) / sr));
        const SvfSplitCoeffs g2 = svf_split_coeffs(std::tan(pi * std::min(2500.0f, top) / sr));
        const float in_gain = std::pow(10.0f, in_db / 20.0f), out_gain = std::pow(10.0f, out_db / 20.0f);
        for (unsigned n = 0; n < stages; ++n) {
            OttStage& st = stage[n];
            for (std::size_t k = 0; k < block.size() / 2; ++k) {
                float band[3][2];
                for (int ch = 0; ch < 2; ++ch) {
                    float x = safe_sample(block[2 * k + ch]);
                    if (n == 0) x *= in_gain;
                    const auto [lp1, rest] = svf_tick(st.low_split[ch], x, g1);
                    const auto [mid, high] = svf_tick(st.high_split[ch], rest, g2);
                    const auto [al, ah] = svf_tick(st.low_allpass[ch], lp1, g2);
                    band[0][ch] = al + ah;
                    band[1][ch] = mid;
                    band[2][ch] = high;
                }
                float gain[3];
                for (int b = 0; b < 3; ++b) {
                    float peak = 0.0f;
                    if (std::abs(band[b][0]) > peak) peak = std::abs(band[b][0]);
                    if (std::abs(band[b][1]) > peak) peak = std::abs(band[b][1]);
                    gain[b] = plain_band_gain(s, b, peak, st.env_a[b], st.env_b[b], st.gain_change[b]);
                }
                for (int ch = 0; ch < 2; ++ch) {
                    float y = band[0][ch] * gain[0] + band[1][ch] * gain[1] + band[2][ch] * gain[2];
                    if (n + 1 == stages) y *= out_gain;
                    block[2 * k + ch] = safe_sample(y);
                }
            }
        }
        return block;
    }
};

TEST(OttBandGains, TheEffectNullsAgainstTheLibraryFormBelowMinus110Db) {
    // A mix of a kick-like low thump, a mid chord and hiss, with quiet
    // stretches and a burst past the clamp.
    const float sr = 48000.0f;
    std::vector<float> in(2 * 96000);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    for (std::size_t k = 0; k < in.size() / 2; ++k) {
        const float t = static_cast<float>(k) / sr;
        const float beat = std::fmod(t, 0.5f);
        const float kick = 0.9f * std::exp(-beat * 18.0f) * std::sin(2.0f * 3.14159265f * 55.0f * t);
        const float chord =
            0.2f * (std::sin(2.0f * 3.14159265f * 440.0f * t) + std::sin(2.0f * 3.14159265f * 660.0f * t));
        const float quiet = t > 1.0f && t < 1.4f ? 0.001f : 1.0f;
        const float burst = k > 70000 && k < 70100 ? 12.0f : 0.0f;
        in[2 * k] = quiet * (kick + chord + 0.02f * noise(rng)) + burst;
        in[2 * k + 1] = quiet * (kick - chord + 0.02f * noise(rng));
    }
    struct Case {
        OttSetting o;
        float stages, in_param, out_param;
    };
    const Case cases[] = {{kOttSettings[0], 0.0f, 0.5f, 0.5f},
                          {kOttSettings[1], 1.0f, 0.75f, 0.25f},
                          {kOttSettings[3], 0.5f, 0.5f, 0.5f}};
    for (const Case& c : cases) {
        Ott ott(sr);
        ott.set_param("depth", c.o.depth);
        ott.set_param("time", c.o.time);
        ott.set_param("upward", c.o.upward);
        ott.set_param("downward", c.o.downward);
        ott.set_param("low", c.o.low_db / 24.0f + 0.5f);
        ott.set_param("mid", c.o.mid_db / 24.0f + 0.5f);
        ott.set_param("high", c.o.high_db / 24.0f + 0.5f);
        ott.set_param("stages", c.stages);
        ott.set_param("in", c.in_param);
        ott.set_param("out", c.out_param);
        std::vector<float> got = in;
        // In blocks, as a track hands them over.
        for (std::size_t at = 0; at < got.size(); at += 2 * 512)
            ott.process(std::span<float>(got).subspan(at, std::min<std::size_t>(2 * 512, got.size() - at)));
        PlainOtt plain;
        const std::vector<float> want =
            plain.run(in, c.o, ott.stage_count(), sr, (c.in_param - 0.5f) * 24.0f, (c.out_param - 0.5f) * 24.0f);
        double worst = 0.0;
        for (std::size_t i = 0; i < want.size(); ++i) worst = std::max(worst, std::abs(double(got[i]) - want[i]));
        const double null_db = 20.0 * std::log10(std::max(worst, 1e-30));
        // Measured: -126.4, -120.5 and -128.9 dBFS.
        EXPECT_LT(null_db, -110.0) << "stages " << ott.stage_count();
        // The first stage's splits take the same input: the same steps.
        for (int ch = 0; ch < 2; ++ch)
            for (int q = 0; q < 8; ++q) {
                EXPECT_EQ(ott.stage(0).low_split[ch].ic[q], plain.stage[0].low_split[ch].ic[q]);
                EXPECT_EQ(ott.stage(0).high_split[ch].ic[q], plain.stage[0].high_split[ch].ic[q]);
                EXPECT_EQ(ott.stage(0).low_allpass[ch].ic[q], plain.stage[0].low_allpass[ch].ic[q]);
            }
    }
}

}  // namespace
}  // namespace tovu::daw
