/*
 * Feeds synthetic stereo signals to body_params_from_audio and checks the sources, parameters and
 * notes that come back. That call yields either an estimate or an error text, and ok() unwraps the
 * result wherever a test expects success. The parameter map passed in supplies the starting
 * values, so a test can tell what the audio changed from what was carried over. The last two tests
 * call the Welch spectrum and the peak picker directly, on input small enough to work out by hand.
 */
#include <cmath>
#include <gtest/gtest.h>

#include "body/audio_estimate.h"

namespace tovu::body {
namespace {

// freq and sr are both in hertz, so n / sr is the duration: 44100 samples at 44100 Hz last one
// second.
std::vector<float> tone(std::size_t n, float freq, float sr, float amp) {
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = amp * std::sin(6.2831853f * freq * static_cast<float>(i) / sr);
    return v;
}

// ASSERT macros need a void function, so an error is recorded with ADD_FAILURE and an empty
// estimate is returned. The test then carries on, which is why callers assert on sources before
// indexing them.
AudioBodyEstimate ok(std::variant<AudioBodyEstimate, std::string> r) {
    if (auto* e = std::get_if<std::string>(&r)) ADD_FAILURE() << *e;
    return std::holds_alternative<AudioBodyEstimate>(r) ? std::get<AudioBodyEstimate>(std::move(r)) : AudioBodyEstimate{};
}

TEST(BodyAudioEstimate, Lengths) {
    ParamMap p = param_defaults();
    // Only the left channel is one sample short of the minimum of 64, which shows that one short
    // channel is enough to refuse the pair.
    std::vector<float> a(63, 0.1f), b(64, 0.1f);
    auto short_one = body_params_from_audio(a, b, 44100, p);
    ASSERT_TRUE(std::holds_alternative<std::string>(short_one));
    EXPECT_EQ(std::get<std::string>(short_one), "audio is too short to analyse");
    auto exact = body_params_from_audio(b, b, 44100, p);
    EXPECT_TRUE(std::holds_alternative<AudioBodyEstimate>(exact));
}

TEST(BodyAudioEstimate, SilenceGivesTheImpulseAlone) {
    ParamMap p = param_defaults();
    // Height must scale the position of the impulse, and damping must come through untouched
    // because silence has no decay to measure.
    body_param_set_value(p, "height", 2.0);
    body_param_set_value(p, "damping", 0.05);
    std::vector<float> z(4096, 0.0f);
    AudioBodyEstimate e = ok(body_params_from_audio(z, z, 44100, p));
    ASSERT_EQ(e.sources.size(), 1u);
    EXPECT_EQ(e.sources[0].name, "impulse");
    // The impulse sits at 0.72 of the body height, here 1.44.
    EXPECT_FLOAT_EQ(e.sources[0].pos[1], 0.72f * 2.0f);
    EXPECT_EQ(e.sources[0].waveform, 2);
    EXPECT_DOUBLE_EQ(body_param_get(e.params, "tension"), 0.2);
    EXPECT_DOUBLE_EQ(body_param_get(e.params, "coupling"), 0.5);
    EXPECT_DOUBLE_EQ(body_param_get(e.params, "damping"), 0.05);
    EXPECT_DOUBLE_EQ(body_param_get(e.params, "height"), 2.0);
    // The step count is not simply a fraction of the input length: 4096 samples give 4096 steps
    // here, while the 44100 samples of the next test give 11025.
    EXPECT_DOUBLE_EQ(body_param_get(e.params, "steps"), 4096);
    ASSERT_EQ(e.notes.size(), 2u);
    // The flatness is printed as 0.00, so silence gets its impulse without a flat spectrum.
    EXPECT_EQ(e.notes[0], "broadband energy (flatness 0.00) \u2192 impulse at chest");
    EXPECT_EQ(e.notes[1], "centroid 0 Hz \u2192 tension 0.20");
}

TEST(BodyAudioEstimate, PureToneAndBalance) {
    ParamMap p = param_defaults();
    std::vector<float> t = tone(44100, 440, 44100, 0.5f), quiet = tone(44100, 440, 44100, 0.25f);
    // The cases hold references, so t and quiet must outlive the array. sign is the expected sign
    // of x: a louder left channel moves the source towards positive x.
    struct Case {
        const char* name;
        const std::vector<float>&l, &r;
        int sign;
    } cases[] = {{"centred", t, t, 0}, {"left louder", t, quiet, 1}, {"right louder", quiet, t, -1}};
    for (const Case& c : cases) {
        AudioBodyEstimate e = ok(body_params_from_audio(c.l, c.r, 44100, p));
        ASSERT_FALSE(e.sources.empty()) << c.name;
        const BodySource& s = e.sources[0];
        EXPECT_EQ(s.name, "peak0") << c.name;
        EXPECT_NEAR(s.freq, 440, 15) << c.name;
        // The tones have amplitudes of 0.5 and 0.25, yet the first source has 1: amp is relative,
        // not the input level.
        EXPECT_FLOAT_EQ(s.amp, 1) << c.name;
        EXPECT_EQ(s.waveform, 0) << c.name;  // two bins wide: more than 2 % of 440 Hz
        if (c.sign == 0) EXPECT_NEAR(s.pos[0], 0, 1e-6) << c.name;
        else EXPECT_EQ(s.pos[0] > 0, c.sign > 0) << c.name;
        for (const BodySource& o : e.sources) EXPECT_NE(o.name, "impulse") << c.name;
        EXPECT_DOUBLE_EQ(body_param_get(e.params, "steps"), 11025) << c.name;
        // rfind from position 0 can match only at the start, so this is a prefix test that leaves
        // the rest of the note free.
        EXPECT_EQ(e.notes[0].rfind("peak 4", 0), 0u) << e.notes[0];
    }
}

TEST(BodyAudioEstimate, DecaySetsDamping) {
    ParamMap p = param_defaults();
    std::vector<float> t = tone(22050, 300, 22050, 0.8f);
    // The envelope falls as exp(-6t), reaching 1/e after a sixth of a second, or 3675 samples.
    for (std::size_t i = 0; i < t.size(); ++i) t[i] *= std::exp(-6.0f * static_cast<float>(i) / 22050);
    AudioBodyEstimate e = ok(body_params_from_audio(t, t, 22050, p));
    bool noted = false;
    for (const std::string& n : e.notes) noted |= n.rfind("decay ", 0) == 0;
    EXPECT_TRUE(noted);
    // Damping is twice the decay rate per sample: 2 * 6 / 22050 is about 0.00054, and the
    // tolerance admits roughly 0.00034 to 0.00074.
    EXPECT_NEAR(body_param_get(e.params, "damping"), 2 * 6.0 / 22050, 2e-4);
}

TEST(BodyAudioEstimate, RateOutsideTheRangeIsClamped) {
    ParamMap p = param_defaults();
    // If the clamped rate of 8000 were used to place the peak, this 500 Hz tone would read as 1000
    // Hz.
    std::vector<float> t = tone(8000, 500, 4000, 0.5f);
    AudioBodyEstimate e = ok(body_params_from_audio(t, t, 4000, p));
    EXPECT_DOUBLE_EQ(body_param_get(e.params, "sr"), 8000);
    ASSERT_FALSE(e.sources.empty());
    EXPECT_NEAR(e.sources[0].freq, 500, 20);  // the real rate places the peak
}

TEST(BodyAudioEstimate, WelchFrames) {
    // Shorter than N: one zero-padded frame; 1.5 N: two frames.
    std::vector<float> ones(384, 1.0f);
    auto one = welch_power_spectrum(spectrum_frame_new(256), std::span<const float>(ones).first(100));
    auto two = welch_power_spectrum(spectrum_frame_new(256), ones);
    // A real transform of 256 samples has 256 / 2 + 1 = 129 distinct bins.
    ASSERT_EQ(one.size(), 129u);
    ASSERT_EQ(two.size(), 129u);
    // Both frames hold only ones, so each has a power of 128 squared, 16384, at bin 0. The
    // expected value is that same number, so frames are averaged, not added.
    EXPECT_NEAR(two[0], 128.0f * 128.0f, 1.0f);  // a full Hann frame of ones sums to N/2
    EXPECT_LT(one[0], two[0]);
}

TEST(BodyPeaks, PickerEdgeCases) {
    std::size_t N = 64;
    std::uint32_t sr = 6400;  // 100 Hz a bin; lo = 2, hi = min(28, len - 2)
    auto spec = [](std::initializer_list<std::pair<std::size_t, float>> bins) {
        std::vector<float> p(33, 0.0f);
        for (auto [k, v] : bins) p[k] = v;
        return p;
    };
    // Four bins give hi = min(28, 2) = 2, and the only non-zero bin, 1, lies below lo.
    EXPECT_TRUE(spectral_peaks_pick({0, 1, 0, 0}, N, sr).empty());
    auto single = spectral_peaks_pick(spec({{10, 1.0f}}), N, sr);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].bin, 10u);
    // The edges are bins 9 and 11, so the width is 2 bins over a centre of 10, or 0.2.
    EXPECT_NEAR(single[0].rel_bandwidth, 2.0f / 10.0f, 1e-6);  // neighbours at zero are the edges
    // Exactly a thousandth of the top is not a peak; just above it is.
    EXPECT_EQ(spectral_peaks_pick(spec({{5, 1.0f}, {20, 0.001f}}), N, sr).size(), 1u);
    EXPECT_EQ(spectral_peaks_pick(spec({{5, 1.0f}, {20, 0.0011f}}), N, sr).size(), 2u);
    // Too close to a stronger peak; bins 0, 1 and from 0.45 N up never count.
    EXPECT_EQ(spectral_peaks_pick(spec({{10, 1.0f}, {12, 0.5f}}), N, 640).size(), 1u);  // 20 Hz apart
    // The bins are the same as in the line above and only the rate differs, so spacing is judged
    // in hertz, not in bins.
    EXPECT_EQ(spectral_peaks_pick(spec({{10, 1.0f}, {12, 0.5f}}), N, sr).size(), 2u);   // 200 Hz apart
    EXPECT_TRUE(spectral_peaks_pick(spec({{1, 1.0f}, {29, 1.0f}}), N, sr).empty());
    // The peaks stand 300 Hz apart and far above the threshold, so only the limit of six can drop
    // one. Results come strongest first, which makes bin 18 the last kept and bin 21 the one lost.
    auto seven = spectral_peaks_pick(spec({{3, 1}, {6, 0.9f}, {9, 0.8f}, {12, 0.7f}, {15, 0.6f}, {18, 0.5f}, {21, 0.4f}}), N, sr);
    ASSERT_EQ(seven.size(), 6u);
    EXPECT_EQ(seven[5].bin, 18u);
    // Interpolation between bins may shift a frequency by half a bin at most, 50 Hz here.
    for (const SpectralPeak& r : seven) EXPECT_LE(std::fabs(r.freq - r.bin * 100.0f), 50.0f);
}

}  // namespace
}  // namespace tovu::body
