// OTT, Transient, Imager and Split Drive.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "daw/audio_check.h"
#include "daw/fx/effect_factory.h"
#include "daw/fx/imager.h"
#include "daw/fx/ott.h"
#include "daw/fx/split_drive.h"
#include "daw/fx/transient.h"
#include "signal_check.h"

namespace tovu::daw {
namespace {

using testing::stereo_sine;

using test::kNaN;
using test::made;
using test::rms;


// Skips the first half of the floats so that filters and envelopes have settled before the level
// is taken. Both interleaved channels count together, so a sine of amplitude a on both gives a /
// sqrt(2).
double tail_rms(const std::vector<float>& x) {
    return rms(std::span<const float>(x.data() + x.size() / 2, x.size() / 2));
}

// RMS of (left - right) / 2 over the second half of the frames. x.size() counts floats, so a
// quarter of it is the middle frame: 96000 floats are 48000 frames, read from frame 24000.
double side_rms(const std::vector<float>& x) {
    double s = 0.0;
    const std::size_t half = x.size() / 4;
    for (std::size_t f = half; f < x.size() / 2; ++f) {
        const double side = (x[2 * f] - x[2 * f + 1]) * 0.5;
        s += side * side;
    }
    return std::sqrt(s / (x.size() / 2 - half));
}

// Negating the odd samples, the right channel, leaves nothing in the mid: left plus right is zero
// and the side equals the left channel.
std::vector<float> side_sine(double freq, double amp, std::size_t frames) {
    auto b = stereo_sine(freq, amp, 48000.0f, frames);
    for (std::size_t i = 1; i < b.size(); i += 2) b[i] = -b[i];
    return b;
}


// ---- OTT

TEST(Ott, DepthZeroIsAnAllPassCopyWithBandGains) {
    for (double freq : {50.0, 500.0, 6000.0}) {
        SCOPED_TRACE(freq);
        auto ott = made<Ott>("OTT");
        ott->set_param("depth", 0.0f);
        auto audio = stereo_sine(freq, 0.3, 48000.0f, 24000);
        ott->process(audio);
        EXPECT_NEAR(tail_rms(audio), 0.3 / std::sqrt(2.0), 0.004);
        // The same instance goes on with its filter state; tail_rms leaves out the half of the
        // buffer in which the new gain takes hold.
        ott->set_param("out", 0.75f);  // +6 dB
        audio = stereo_sine(freq, 0.3, 48000.0f, 24000);
        ott->process(audio);
        EXPECT_NEAR(20 * std::log10(tail_rms(audio) / (0.3 / std::sqrt(2.0))), 6.0, 0.1);
    }
}

TEST(Ott, DownwardPullsASteadyBandToNearItsThreshold) {
    // A 500 Hz tone in the mid band, 10 dB over -30 dB: pulled down ~9.85 dB.
    auto ott = made<Ott>("OTT");
    for (auto [n, v] : {std::pair{"depth", 1.0f}, {"downward", 1.0f}, {"upward", 0.0f}}) ott->set_param(n, v);
    const double amp = std::pow(10.0, -20.0 / 20.0);
    auto audio = stereo_sine(500.0, amp, 48000.0f, 48000);
    ott->process(audio);
    // The envelope of a sine sits a little under its peak; the gain change
    // follows the envelope's level at the 66:1 slope.
    const float level = 20.0f * std::log10(ott->stage(0).env_a[1]);
    EXPECT_NEAR(level, -20.0f, 1.5f);
    // At exactly -20 dB this is 10 * -65/66, about -9.85 dB. It is worked out from the measured
    // level because the envelope may sit up to 1.5 dB off, far more than the 0.05 dB allowed on
    // the gain.
    const float want = (level + 30.0f) * -(65.0f / 66.0f);
    EXPECT_NEAR(ott->stage(0).gain_change[1], want, 0.05f);
    // The meter maps -24..+24 dB to 0..1, so -9.85 dB reads about 0.295.
    EXPECT_NEAR(ott->meters()[1], (want + 24.0f) / 48.0f, 0.002f);
    // A steady level exactly 10 dB over: a constant in the low band.
    auto dc = made<Ott>("OTT");
    for (auto [n, v] : {std::pair{"depth", 1.0f}, {"downward", 1.0f}, {"upward", 0.0f}}) dc->set_param(n, v);
    // A constant has no ripple, so the envelope can be held to a fixed level. Being 10 dB over at
    // -18 dB puts the low band's threshold at -28 dB, not the mid band's -30.
    std::vector<float> steady(2 * 48000, std::pow(10.0f, -18.0f / 20.0f));
    dc->process(steady);
    EXPECT_NEAR(20.0f * std::log10(dc->stage(0).env_a[0]), -18.0f, 0.1f);
    EXPECT_NEAR(dc->stage(0).gain_change[0], -9.85f, 0.1f);
}

TEST(Ott, UpwardLiftsQuietBandsButNotNoise) {
    auto ott = made<Ott>("OTT");
    for (auto [n, v] : {std::pair{"depth", 1.0f}, {"downward", 0.0f}, {"upward", 1.0f}}) ott->set_param(n, v);
    auto audio = stereo_sine(40.0, std::pow(10.0, -50.0 / 20.0), 48000.0f, 96000);
    ott->process(audio);
    EXPECT_NEAR(ott->stage(0).gain_change[0], 16.5f, 0.5f);
    auto quiet = made<Ott>("OTT");
    for (auto [n, v] : {std::pair{"depth", 1.0f}, {"downward", 0.0f}, {"upward", 1.0f}}) quiet->set_param(n, v);
    audio = stereo_sine(40.0, std::pow(10.0, -85.0 / 20.0), 48000.0f, 96000);
    quiet->process(audio);
    // Exactly zero, not merely small: at -85 dB the band gets no lift at all, where the -50 dB
    // tone above got about 16.5 dB.
    EXPECT_EQ(quiet->stage(0).gain_change[0], 0.0f);
}

TEST(Ott, StagesAndTheirMeters) {
    auto ott = made<Ott>("OTT");
    EXPECT_EQ(ott->stage_count(), 1u);
    ott->set_param("stages", 0.7f);
    EXPECT_EQ(ott->stage_count(), 3u);
    ott->set_param("stages", 1.0f);
    EXPECT_EQ(ott->stage_count(), 3u);
    // A NaN must leave the earlier count of 3 in place.
    ott->set_param("stages", kNaN);
    EXPECT_EQ(ott->stage_count(), 3u);
    auto audio = stereo_sine(500.0, 0.1, 48000.0f, 9600);
    ott->process(audio);
    float sum = 0.0f;
    // The meter shows the sum of the stages' gain changes in dB, as gains in series add up.
    for (unsigned s = 0; s < 3; ++s) sum += ott->stage(s).gain_change[1];
    EXPECT_NEAR(ott->meters()[1], std::clamp((sum + 24.0f) / 48.0f, 0.0f, 1.0f), 1e-6f);

    // One row per stage, one column per band. With one stage, -30 dB falls below the scale and
    // clamps to 0, 0 dB gives 0.5 and 6 dB gives 30/48 = 0.625. With two, the last band sums to 12
    // dB, 36/48; the third row must not count.
    const std::array<float, 3> rows[3] = {{-30.0f, 0.0f, 6.0f}, {-6.0f, 2.0f, 6.0f}, {1.0f, 1.0f, 1.0f}};
    EXPECT_EQ(ott_band_meters(1, rows), (std::array<float, 3>{0.0f, 0.5f, 0.625f}));
    const auto two = ott_band_meters(2, rows);
    EXPECT_EQ(two[0], 0.0f);
    EXPECT_FLOAT_EQ(two[1], 26.0f / 48.0f);
    EXPECT_FLOAT_EQ(two[2], 36.0f / 48.0f);
}

// ---- Transient

TEST(Transient, NeutralSettingsPassTheClampedInput) {
    auto t = made<TransientShaper>("Transient");
    EXPECT_FLOAT_EQ(t->attack_amount(), 0.3f);
    EXPECT_FLOAT_EQ(t->sustain_amount(), -0.15f);
    t->set_param("attack", 0.5f);
    t->set_param("sustain", 0.5f);
    // An odd number of floats: the last one has no partner and must still come through. Samples
    // are held to -8..8 and NaN becomes 0.
    std::vector<float> audio = {0.5f, -0.25f, 9.0f, -9.0f, kNaN, 0.125f, 0.75f};
    t->process(audio);
    EXPECT_EQ(audio, (std::vector<float>{0.5f, -0.25f, 8.0f, -8.0f, 0.0f, 0.125f, 0.75f}));
    auto dry = made<TransientShaper>("Transient");
    dry->set_param("mix", 0.0f);
    // The output gain at its top must not reach the signal when the mix is fully dry.
    dry->set_param("out", 1.0f);
    audio = {0.5f, -0.25f, 9.0f, -9.0f};
    dry->process(audio);
    EXPECT_EQ(audio, (std::vector<float>{0.5f, -0.25f, 8.0f, -8.0f}));
}

TEST(Transient, AttackBoostIsLimitedToNineDbAndSustainCutToTwelve) {
    auto t = made<TransientShaper>("Transient");
    t->set_param("attack", 1.0f);
    t->set_param("sustain", 0.0f);
    // A hit after silence: the fast envelope leads, gain peaks at +9 dB.
    std::vector<float> hit(2 * 24000, 0.0f);
    for (std::size_t f = 4800; f < hit.size() / 2; ++f) {
        const float env = std::exp(-(float(f) - 4800.0f) / 2400.0f);
        // The sign flips every frame, so the magnitude follows the smooth decay with no zero
        // crossings, and output over input gives the gain at each frame.
        hit[2 * f] = hit[2 * f + 1] = 0.5f * env * (f % 2 ? 1.0f : -1.0f);
    }
    // process works in place, so the input is kept for the ratio.
    auto in = hit;
    t->process(hit);
    float most = 0.0f, least = 10.0f;
    for (std::size_t f = 4800; f < 24000; ++f) {
        if (std::abs(in[2 * f]) < 1e-4f) continue;
        const float g = 20.0f * std::log10(std::abs(hit[2 * f] / in[2 * f]));
        most = std::max(most, g);
        least = std::min(least, g);
    }
    EXPECT_NEAR(most, 9.0f, 0.01f);
    EXPECT_NEAR(least, -12.0f, 0.01f);
}

// ---- Imager

TEST(Imager, UnityWidthWithoutSplitIsTheClampedInput) {
    auto im = made<Imager>("Imager");
    // The knob starts at 0.35, which is 20 * 2^1.75, about 67.3 Hz.
    EXPECT_NEAR(im->mono_below_hz(), 20.0f * std::exp2(5.0f * 0.35f), 1e-3f);
    // Zero turns the split off; with it on, the crossover would alter the samples and the exact
    // comparison could not hold.
    im->set_param("mono below", 0.0f);
    std::vector<float> audio = {0.5f, -0.25f, 9.0f, -9.0f, kNaN, 0.125f};
    im->process(audio);
    EXPECT_EQ(audio, (std::vector<float>{0.5f, -0.25f, 8.0f, -8.0f, 0.0f, 0.125f}));
}

TEST(Imager, WidthZeroIsMonoAndMonoBelowRemovesLowSide) {
    auto mono = made<Imager>("Imager");
    mono->set_param("width", 0.0f);
    auto audio = side_sine(2000.0, 0.5, 4800);
    mono->process(audio);
    for (std::size_t i = 0; i < audio.size(); i += 2) ASSERT_EQ(audio[i], audio[i + 1]);

    auto im = made<Imager>("Imager");
    // The inverse of 20 * 2^(5v): log2(6) / 5 is about 0.517.
    im->set_param("mono below", std::log2(120.0f / 20.0f) / 5.0f);  // 120 Hz
    EXPECT_NEAR(im->mono_below_hz(), 120.0f, 0.01f);
    audio = side_sine(40.0, 0.5, 48000);
    im->process(audio);
    EXPECT_LT(side_rms(audio), 0.03 * 0.5 / std::sqrt(2.0));
    auto hi = made<Imager>("Imager");
    hi->set_param("mono below", std::log2(120.0f / 20.0f) / 5.0f);
    hi->set_param("width", 0.75f);  // 1.5
    audio = side_sine(2000.0, 0.25, 48000);
    hi->process(audio);
    EXPECT_NEAR(side_rms(audio), 1.5 * 0.25 / std::sqrt(2.0), 0.005);

    auto edge = made<Imager>("Imager");
    // Knob values under 0.02 mean no split and read as 0 Hz; 0.02 itself already gives 20 * 2^0.1,
    // about 21.4 Hz.
    edge->set_param("mono below", 0.019f);
    EXPECT_EQ(edge->mono_below_hz(), 0.0f);
    edge->set_param("mono below", 0.02f);
    EXPECT_NEAR(edge->mono_below_hz(), 21.435f, 0.01f);
}

// ---- Split Drive

TEST(SplitDrive, ModeAndMonoLowMappings) {
    auto sd = made<SplitDrive>("Split Drive");
    struct Case {
        float v;
        unsigned mode;
    } cases[] = {{0.16f, 0}, {0.17f, 1}, {0.5f, 2}, {0.84f, 3}, {1.0f, 3}, {0.0f, 0}};
    for (const auto& c : cases) {
        sd->set_param("mode", c.v);
        EXPECT_EQ(sd->mode(), c.mode) << c.v;
    }
    // The switch turns on only above 0.5, and the NaN below leaves it on.
    sd->set_param("mono low", 0.5f);
    EXPECT_FALSE(sd->mono_low());
    sd->set_param("mono low", 0.51f);
    EXPECT_TRUE(sd->mono_low());
    sd->set_param("mono low", kNaN);
    EXPECT_TRUE(sd->mono_low());
}

TEST(SplitDrive, DryMixIsTheCrossoverAllPass) {
    auto sd = made<SplitDrive>("Split Drive");
    sd->set_param("mix", 0.0f);
    sd->set_param("mono low", 0.0f);
    for (double freq : {60.0, 1000.0}) {
        auto audio = stereo_sine(freq, 0.4, 48000.0f, 24000);
        sd->process(audio);
        // Only the level is compared, since an all-pass may shift the phase.
        EXPECT_NEAR(tail_rms(audio), 0.4 / std::sqrt(2.0), 0.004) << freq;
    }
}

TEST(SplitDrive, MonoLowSharesTheLowBandAndDriveAddsHarmonics) {
    auto sd = made<SplitDrive>("Split Drive");
    // With no driven signal, only the low band's mono sum shows: 0.4 on the left alone becomes 0.2
    // on each side. Mono low is not set here, so the test relies on it being on by default.
    sd->set_param("mix", 0.0f);
    auto audio = stereo_sine(40.0, 0.4, 48000.0f, 48000);
    for (std::size_t i = 1; i < audio.size(); i += 2) audio[i] = 0.0f;  // hard left
    sd->process(audio);
    const std::size_t f = 40000;
    EXPECT_NEAR(audio[2 * f], audio[2 * f + 1], 0.02f);
    EXPECT_NEAR(rms(std::span<const float>(audio.data() + 48000, 48000)), 0.2 / std::sqrt(2.0), 0.01);

    for (float mode : {0.0f, 0.34f, 0.67f, 1.0f}) {
        auto drive = made<SplitDrive>("Split Drive");
        drive->set_param("mode", mode);
        drive->set_param("drive", 0.8f);
        drive->set_param("tone", 1.0f);
        auto tone = stereo_sine(1000.0, 0.3, 48000.0f, 9600);
        drive->process(tone);
        for (float v : tone) ASSERT_TRUE(std::isfinite(v));
        // Energy away from 1 kHz shows the distortion: total power minus the
        // fundamental's (Goertzel over whole periods).
        double re = 0, im = 0, total = 0;
        // The last 4800 frames hold exactly 100 periods of 48 samples, so harmonics do not leak
        // into the sums.
        for (std::size_t k = 4800; k < 9600; ++k) {
            const double ph = 2 * M_PI * 1000.0 * k / 48000.0;
            re += tone[2 * k] * std::cos(ph);
            im += tone[2 * k] * std::sin(ph);
            total += double(tone[2 * k]) * tone[2 * k];
        }
        // For amplitude A over N frames, re² + im² is (A * N / 2)², so this gives A² * N / 2, the
        // same summed square as total. An amplitude of 0.3 gives 216.
        const double fundamental = 2.0 * (re * re + im * im) / 4800.0;
        EXPECT_GT((total - fundamental) / total, 0.02) << mode;
    }
}

}  // namespace
}  // namespace tovu::daw
