// The Vocoder (band layout, sources, freeze, the internal voice's formants,
// meters) and the vocal effects (Vox Filter sections and dynamic high-pass,
// Vox Reverb sizes and gains, Vocal Halo stages), with parameters that are
// not numbers ignored.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "daw/fx/effect_factory.h"
#include "daw/fx/vocoder.h"
#include "daw/fx/vox_effects.h"

using namespace tovu::daw;

namespace {

// Recovers a filter's centre frequency from its coefficients: in this state variable form a2 / a1
// is g = tan(pi * f / sr), so the arctangent times sr / pi gives f back.
float centre_of(const SvfCoeffs& c, float sr) { return std::atan(c.a2 / c.a1) * sr / 3.14159265f; }

std::vector<float> vv_noise(std::size_t frames, std::uint32_t seed, float amp) {
    std::vector<float> b(2 * frames);
    for (float& v : b) {
        // The unsigned multiplication wraps modulo 2^32 by definition, so a seed gives the same
        // noise on any platform. The top 24 bits fit a float exactly and are scaled to the range
        // from -1 up to just below 1 before amp is applied.
        seed = seed * 1664525u + 1013904223u;
        v = amp * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
    }
    return b;
}

// The offset counts samples, not frames, so 48000 skips half a second of stereo at 48 kHz. It has
// to be smaller than the buffer's size, as the rest is divided by the number of samples left.
float vv_rms(const std::vector<float>& b, std::size_t from = 0) {
    double s = 0.0;
    for (std::size_t i = from; i < b.size(); ++i) s += double(b[i]) * b[i];
    return static_cast<float>(std::sqrt(s / double(b.size() - from)));
}

TEST(Vocoder, DefaultBandLayout) {
    Vocoder v(44100.0f);
    EXPECT_EQ(v.band_count(), 20u);
    EXPECT_NEAR(centre_of(v.analysis(0), 44100.0f), 85.3f, 0.2f);
    EXPECT_NEAR(centre_of(v.analysis(19), 44100.0f), 7615.0f, 10.0f);
    // The inverse of k is the filter's Q, so this pins the bandwidth of the bands as well as their
    // position.
    EXPECT_NEAR(1.0f / v.analysis(0).k, 6.33f, 0.01f);
    EXPECT_EQ(v.meters().size(), 20u);
    v.set_param("bands", 0.0f);
    // The setting runs from 8 bands at 0 to 32 at 1, and the meters change size at once, before a
    // block is processed. Anyone who keeps the meter span has to fetch it again after a change.
    EXPECT_EQ(v.meters().size(), 8u);
    v.set_param("bands", 1.0f);
    EXPECT_EQ(v.meters().size(), 32u);
    v.set_param("bands", NAN);  // back to the default
    EXPECT_EQ(v.meters().size(), 20u);
    v.set_param("bands", 1.0f);
    v.set_param("bands", INFINITY);
    // Names are matched with their case, so "Bands" is unknown and ignored. Had it been accepted,
    // the count would be 8 instead of the 20 that the infinite value restored.
    v.set_param("Bands", 0.0f);
    EXPECT_EQ(v.meters().size(), 20u);
    std::vector<float> b(64, 0.0f);
    v.process(b);
    EXPECT_EQ(v.band_count(), 20u);
}

TEST(Vocoder, RangeLimitsAndStereoSpread) {
    Vocoder v(22050.0f);
    v.set_param("hi", 1.0f);
    v.set_param("lo", 1.0f);
    v.set_param("width", 1.0f);
    std::vector<float> b(2, 0.0f);
    v.process(b);
    const std::size_t n = v.band_count();
    // The top band is limited to 0.45 of the sample rate, 0.45 * 22050 = 9922.5 Hz, which keeps it
    // below half the rate at 11025 Hz.
    EXPECT_NEAR(centre_of(v.analysis(n - 1), 22050.0f), 9922.5f, 5.0f);
    // At full width neighbouring bands go to opposite sides: band 0 is wholly left and band 1 has
    // nothing there.
    EXPECT_EQ(v.pan_left(0), 1.0f);
    EXPECT_EQ(v.pan_right(0), 0.0f);
    EXPECT_EQ(v.pan_left(1), 0.0f);
    Vocoder octave(48000.0f);
    octave.set_param("lo", 1.0f);  // 500 Hz
    octave.set_param("hi", 0.0f);  // 2500 Hz: wider than an octave, kept
    octave.set_param("hi", 0.0f);
    octave.process(b);
    EXPECT_NEAR(centre_of(octave.analysis(octave.band_count() - 1), 48000.0f), 2500.0f, 3.0f);
}

TEST(Vocoder, SidechainDrivesTheBandsAndModeOneFallsSilentWithout) {
    Vocoder v(48000.0f);
    v.set_param("source", 0.25f);  // sidechain only
    v.set_param("hiss", 0.0f);
    float loud = 0.0f;
    for (int blk = 0; blk < 40; ++blk) {
        std::vector<float> car = vv_noise(256, 7 + blk, 0.5f);
        std::vector<float> side(512);
        // The phase counts frames across blocks, so the modulator is one unbroken sine of about
        // 993 Hz and not a series of clicks at the block edges.
        for (std::size_t i = 0; i < 256; ++i)
            side[2 * i] = side[2 * i + 1] = 0.5f * std::sin(0.13f * float(blk * 256 + i));
        // The vocoder is given a view, so the vector has to live until process returns. The side
        // signal is handed over again for every block because it does not carry over to the next
        // one.
        v.set_sidechain(std::span<const float>(side));
        v.process(car);
        loud = vv_rms(car);
    }
    EXPECT_GT(loud, 0.005f);
    for (float m : v.meters()) {
        EXPECT_GE(m, 0.0f);
        EXPECT_LE(m, 1.0f);
    }
    float quiet = 1.0f;
    // No side signal is set in this loop, so the bands have nothing to follow. The 200 blocks last
    // a little over one second, which gives the envelopes time to fall by more than 40 dB even
    // though the carrier goes on.
    for (int blk = 0; blk < 200; ++blk) {
        std::vector<float> car = vv_noise(256, 99 + blk, 0.5f);
        v.process(car);
        quiet = vv_rms(car);
    }
    EXPECT_LT(quiet, loud * 0.01f);
}

TEST(Vocoder, InternalVoiceSingsAndTheOutputStaysBounded) {
    Vocoder v(48000.0f);
    v.set_param("source", 0.42f);  // sung internal voice
    std::vector<float> car = vv_noise(48000, 3, 0.8f);
    v.process(car);
    // The start at sample 48000 skips the first half of the buffer, so the level is measured on
    // the settled voice and not on its onset.
    EXPECT_GT(vv_rms(car, 48000), 0.01f);
    for (float x : car) ASSERT_LE(std::fabs(x), 1.0f);
    std::vector<float> bad = {NAN, INFINITY, 0.5f, 0.5f};
    v.process(bad);
    for (float x : bad) EXPECT_TRUE(std::isfinite(x));
}

TEST(Vocoder, StaticVowelSitsBetweenTwoTableRows) {
    Vocoder v(48000.0f);
    // With the rate at zero the vowel stands still, so the formants can be compared with fixed
    // numbers.
    v.set_param("rate", 0.0f);
    v.set_param("vowel", 0.5f);
    // The voice is prepared after the parameters are set, and a sample is drawn before the
    // formants are read.
    v.prepare_voice();
    (void)v.voice_sample();
    EXPECT_NEAR(centre_of(v.formants()[0], 48000.0f), 387.5f, 0.5f);
    EXPECT_NEAR(centre_of(v.formants()[1], 48000.0f), 750.0f, 0.5f);
    EXPECT_NEAR(centre_of(v.formants()[2], 48000.0f), 2680.0f, 1.0f);
    EXPECT_NEAR(centre_of(v.formants()[3], 48000.0f), 3500.0f, 1.0f);
    v.set_param("vowel", 1.0f);
    v.prepare_voice();
    // Sixteen samples are drawn after the change, which leaves room for formants that are not
    // renewed on every sample.
    for (int i = 0; i < 16; ++i) (void)v.voice_sample();
    EXPECT_NEAR(centre_of(v.formants()[1], 48000.0f), 1400.0f, 0.5f);
}

TEST(Vocoder, FactoryAppliesTheDefaults) {
    auto fx = make_effect("Vocoder", 48000.0f);
    ASSERT_TRUE(fx);
    EXPECT_EQ(fx->name(), "Vocoder");
    // The meters already have their default size before the first block, so the defaults were
    // applied when the effect was built.
    EXPECT_EQ(fx->meters().size(), 20u);
    for (const char* n : {"Vox Filter", "Vox Reverb", "Vocal Halo"}) {
        auto e = make_effect(n, 48000.0f);
        ASSERT_TRUE(e) << n;
        EXPECT_EQ(e->name(), n);
        std::vector<float> b = vv_noise(512, 5, 0.3f);
        e->process(b);
        for (float x : b) ASSERT_TRUE(std::isfinite(x)) << n;
    }
}

TEST(VoxFilter, SectionsLowPassTiltAndDynamicHighPass) {
    VoxFilter f(48000.0f);
    for (auto [name, v] : {std::pair{"hp", 0.4f}, {"slope", 0.5f}, {"lp", 1.0f}, {"res", 0.1f}, {"tilt", 0.5f},
                           {"dyn", 0.3f}, {"mix", 1.0f}})
        f.set_param(name, v);
    std::vector<float> b(2, 0.0f);
    f.process(b);
    EXPECT_NEAR(f.hp_hz(), 87.5, 0.1);
    EXPECT_EQ(f.hp_sections(), 2u);
    f.set_param("slope", 0.3f);
    // The slope picks 1, 2 or 4 sections in a row, and the count can be read straight after the
    // parameter is set.
    EXPECT_EQ(f.hp_sections(), 1u);
    f.set_param("slope", 0.9f);
    EXPECT_EQ(f.hp_sections(), 4u);
    f.set_param("lp", 0.9f);
    // The scale is exponential, 1000 * 20^x, so 0 is 1 kHz and 1 is 20 kHz.
    EXPECT_NEAR(f.lp_hz(), 1000.0 * std::pow(20.0, 0.9), 0.01);  // 14823 Hz
    f.set_param("tilt", 0.504f);
    // The middle of the range is flat and the full span is 12 dB: (0.504 - 0.5) * 12 = 0.048.
    EXPECT_NEAR(f.tilt_db(), 0.048, 1e-4);
    f.set_param("dyn", 1.0f);
    std::vector<float> silence(2 * 4800, 0.0f);
    f.process(silence);
    // In silence the dynamic high-pass climbs to eight times its setting with a ceiling of 2500
    // Hz. Here that is 8 * 87.5 = 700 Hz, so the ceiling is not reached, and 0.1 s is enough to
    // arrive there.
    EXPECT_NEAR(f.hp_current_hz(), std::min(8.0 * f.hp_hz(), 2500.0), 1.0);
    // A parameter that is not a number changes nothing and leaves the sound.
    f.set_param("hp", NAN);
    EXPECT_NEAR(f.hp_hz(), 87.5, 0.1);
    std::vector<float> tone = vv_noise(4800, 11, 0.5f);
    f.process(tone);
    for (float x : tone) ASSERT_TRUE(std::isfinite(x));
    EXPECT_GT(vv_rms(tone), 0.01f);
    f.set_param("mix", 0.0f);
    std::vector<float> in = vv_noise(64, 2, 0.5f), out = in;
    f.process(out);
    // At zero mix the output is bit for bit the input, so no filtered part and no rounding may
    // leak into the dry path.
    EXPECT_EQ(in, out);
}

TEST(VoxFilter, TiltShelvesMoveSixDecibels) {
    VoxFilter f(48000.0f);
    f.set_param("tilt", 1.0f);
    f.design(90.0);
    // Evaluates the biquad's transfer function on the unit circle at angle w, in radians per
    // sample. The leading denominator coefficient is taken as 1, so the section has to be stored
    // normalised.
    auto gain_at = [](const VoxBiquad& s, double w) {
        const double c1 = std::cos(w), s1 = std::sin(w), c2 = std::cos(2 * w), s2 = std::sin(2 * w);
        const double nr = s.b0 + s.b1 * c1 + s.b2 * c2, ni = -(s.b1 * s1 + s.b2 * s2);
        const double dr = 1 + s.a1 * c1 + s.a2 * c2, di = -(s.a1 * s1 + s.a2 * s2);
        return 20 * std::log10(std::sqrt((nr * nr + ni * ni) / (dr * dr + di * di)));
    };
    // A shelf reaches its full gain at the edge of the spectrum, so the low one is measured next
    // to 0 and the high one next to pi. Full tilt is (1 - 0.5) * 12 = 6 dB, down below and up
    // above.
    EXPECT_NEAR(gain_at(f.low_shelf(), 1e-4), -6.0, 0.01);
    EXPECT_NEAR(gain_at(f.high_shelf(), 3.14159), 6.0, 0.01);
}

TEST(VoxReverb, SizesGainsAndDryPassThrough) {
    VoxReverb r(44100.0f);
    const std::size_t lens[] = {1816, 2319, 2653, 3105, 3513, 4053, 4676, 5349};
    const float gains[] = {0.816f, 0.770f, 0.741f, 0.703f, 0.671f, 0.630f, 0.586f, 0.542f};
    for (auto [n, v] : {std::pair{"mix", 0.25f}, {"decay", 0.4f}, {"predelay", 0.1f}, {"size", 0.5f}, {"damp", 0.5f},
                        {"lowcut", 0.45f}, {"highcut", 0.75f}, {"duck", 0.4f}, {"width", 0.8f}, {"early", 0.4f},
                        {"mod", 0.3f}})
        r.set_param(n, v);
    r.design();
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(r.line_length(i), lens[i]);
        EXPECT_NEAR(r.line_gain(i), gains[i], 0.001f);
    }
    EXPECT_EQ(r.predelay_length(), 11474u);
    EXPECT_EQ(r.early_length(), 5300u);
    r.set_param("decay", 1.0f);
    r.set_param("size", 1.0f);
    r.design();
    // Even with decay and size at their maximum the longest line's gain stays below 1, so the tail
    // still dies away.
    EXPECT_NEAR(r.line_gain(7), 0.907f, 0.001f);
    r.set_param("mix", NAN);
    r.set_param("mix", 0.0f);
    std::vector<float> in = vv_noise(2048, 4, 0.5f), out = in;
    r.process(out);
    EXPECT_EQ(in, out);
    // A tail rings on after the input stops.
    r.set_param("mix", 0.5f);
    std::vector<float> burst = vv_noise(4410, 9, 0.5f);
    r.process(burst);
    // The input here is pure zeros, so whatever is heard must come from the delay lines filled by
    // the burst. The reverb therefore has to keep its state between calls.
    std::vector<float> tail(2 * 4410, 0.0f);
    r.process(tail);
    EXPECT_GT(vv_rms(tail), 1e-3f);
}

TEST(VocalHalo, WorksAtTheRateItIsGivenAndRefusesOneWithoutFilterRange) {
    // At 4 kHz the side focus high-pass (160 Hz by default) is designed for 4 kHz.
    VocalHalo h(4000.0f);
    h.set_param("focus", 0.5f);
    // These are the terms of the usual second-order high-pass: 1.4142 is 2 * Q for a Q of 0.7071.
    // Were the filter designed for 48 kHz, w would be twelve times smaller and b0 clearly
    // different.
    const double w = 2 * 3.14159265358979 * 160.0 / 4000.0, alpha = std::sin(w) / 1.4142;
    EXPECT_NEAR(h.focus_section().b0, (1 + std::cos(w)) / 2 / (1 + alpha), 1e-6);
    std::vector<float> b = vv_noise(2048, 3, 0.3f);
    h.process(b);
    for (float x : b) ASSERT_TRUE(std::isfinite(x));
    for (float sr : {20.0f, 0.0f, -48000.0f, NAN}) {
        try {
            VocalHalo refused(sr);
            // Reached if the constructor did not throw. An exception of another type is not caught
            // here and fails the test too.
            ADD_FAILURE() << "built at " << sr;
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string_view(e.what()).find("clamp failure"), std::string_view::npos) << e.what();
        }
    }
}

TEST(VocalHalo, MixZeroFocusAndNonFiniteInput) {
    VocalHalo h(48000.0f);
    h.set_param("mix", 0.0f);
    std::vector<float> in = {0.5f, -0.25f, 6.0f, -9.0f}, out = in;
    h.process(out);
    // Zero mix is not a plain bypass: samples beyond 4 in size are clipped, so 6 becomes 4 and -9
    // becomes -4, while the normal ones pass unchanged.
    EXPECT_EQ(out, (std::vector<float>{0.5f, -0.25f, 4.0f, -4.0f}));
    h.set_param("mix", 1.0f);
    h.set_param("focus", NAN);
    std::vector<float> bad = {NAN, 1.0f, INFINITY, 0.0f};
    h.process(bad);
    for (float x : bad) EXPECT_TRUE(std::isfinite(x));
    // The same object goes on after the broken block. If a NaN had stayed in a filter or an
    // envelope, it would show up in this output, so the state has to remain finite too.
    std::vector<float> voice = vv_noise(9600, 21, 0.3f);
    h.process(voice);
    for (float x : voice) ASSERT_TRUE(std::isfinite(x));
    EXPECT_GT(vv_rms(voice, 4800), 0.05f);
    // The noise has plenty of treble, so the de-esser must be turning it down by now, which a gain
    // below 1 shows.
    EXPECT_LT(h.deess_gain(), 1.0f);
    // The focus scale is exponential: 80 Hz at 0, 160 Hz in the middle and 320 Hz at 1, one octave
    // per half turn.
    for (auto [x, hz] : {std::pair{0.0f, 80.0}, {1.0f, 320.0}}) {
        h.set_param("focus", x);
        const VoxBiquad& s = h.focus_section();
        // A high-pass's b0 is (1 + cos w) / 2 / a0, which pins w.
        const double w = 2 * 3.14159265358979 * hz / 48000.0, alpha = std::sin(w) / 1.4142;
        EXPECT_NEAR(s.b0, (1 + std::cos(w)) / 2 / (1 + alpha), 1e-9) << x;
    }
}

}  // namespace
