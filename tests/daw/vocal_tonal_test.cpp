// The tonal profile of audio and the voicing statistics.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "daw/vocal/tonal_profile.h"

namespace {

using namespace tovu::daw::vocal;

// Interleaved stereo of a sum of sines (frequency, amplitude).
std::vector<float> vt_tones(std::initializer_list<std::pair<double, double>> parts, double seconds, double rate) {
    const auto n = static_cast<std::size_t>(seconds * rate);
    std::vector<float> out(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        double v = 0.0;
        for (const auto& [hz, amp] : parts) v += amp * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate);
        out[2 * i] = out[2 * i + 1] = static_cast<float>(v);
    }
    return out;
}

TEST(VocalTonalProfile, TooShortOrTooLowRateIsNeutral) {
    for (const auto& [values, rate] : {std::pair{std::size_t{8190}, 44100.0f}, std::pair{std::size_t{200000}, 7999.0f},
                                       std::pair{std::size_t{16000}, 44100.0f}}) {
        const std::vector<float> x(values, 0.3f);
        const AudioTonalProfile p = detect_audio_key(x, rate);
        EXPECT_EQ(p.rms, 0.0);
        EXPECT_EQ(p.polyphony, 1.0);
        EXPECT_EQ(p.tuning_cents, 0.0);
        for (double c : p.chroma) EXPECT_EQ(c, 0.0);
    }
}

TEST(VocalTonalProfile, PureToneAndItsTuning) {
    const AudioTonalProfile a = detect_audio_key(vt_tones({{440.0, 0.5}}, 2.0, 44100.0), 44100.0f);
    EXPECT_NEAR(a.chroma[9], 1.0, 1e-12);
    EXPECT_NEAR(a.tuning_cents, 0.0, 3.0);
    EXPECT_NEAR(a.rms, 0.5 / std::sqrt(2.0), 0.01);
    EXPECT_NEAR(a.polyphony, 1.0, 1e-12);
    const double sharp = 440.0 * std::pow(2.0, 20.0 / 1200.0);
    const AudioTonalProfile s = detect_audio_key(vt_tones({{sharp, 0.5}}, 2.0, 48000.0), 48000.0f);
    EXPECT_NEAR(s.chroma[9], 1.0, 1e-12);
    EXPECT_NEAR(s.tuning_cents, 20.0, 4.0);
}

TEST(VocalTonalProfile, HarmonicsCountAsOnePeakUnrelatedTonesAsTwo) {
    const AudioTonalProfile h =
        detect_audio_key(vt_tones({{220.0, 0.4}, {440.0, 0.3}, {660.0, 0.2}, {880.0, 0.15}}, 2.0, 44100.0), 44100.0f);
    EXPECT_NEAR(h.polyphony, 1.0, 1e-12);
    const AudioTonalProfile t = detect_audio_key(vt_tones({{440.0, 0.4}, {622.25, 0.4}}, 2.0, 44100.0), 44100.0f);
    EXPECT_NEAR(t.polyphony, 2.0, 1e-12);
    EXPECT_NEAR(t.chroma[9], 0.5, 0.05);
    EXPECT_NEAR(t.chroma[3], 0.5, 0.05);
}

// A bright tone's overtones (the fifth at 3x, the third at 5x) are the same
// note: the chroma holds only its pitch class, so a scale in a bright timbre
// keeps its key.
TEST(VocalTonalProfile, OvertonesAreNotNotes) {
    const AudioTonalProfile h = detect_audio_key(
        vt_tones({{220.0, 0.3}, {440.0, 0.2}, {660.0, 0.15}, {880.0, 0.1}, {1100.0, 0.08}, {1320.0, 0.06}}, 2.0, 44100.0),
        44100.0f);
    EXPECT_NEAR(h.chroma[9], 1.0, 1e-12);
    EXPECT_NEAR(h.polyphony, 1.0, 1e-12);
    // A fifth that sounds as a note of its own (not a whole multiple) counts.
    const AudioTonalProfile f = detect_audio_key(vt_tones({{220.0, 0.4}, {329.63, 0.4}}, 2.0, 44100.0), 44100.0f);
    EXPECT_NEAR(f.chroma[9], 0.5, 0.05);
    EXPECT_NEAR(f.chroma[4], 0.5, 0.05);
}

TEST(VocalTonalProfile, LowPeaksWeighMore) {
    // Equal magnitudes at E2-ish (below MIDI 52) and A4: the low one gets 1.6 times the weight.
    const AudioTonalProfile p = detect_audio_key(vt_tones({{41 * 11025.0 / 4096, 0.3}, {173 * 11025.0 / 4096, 0.3}}, 2.0, 44100.0), 44100.0f);
    EXPECT_NEAR(p.chroma[9] / p.chroma[10], 1.6, 0.1);
}

TEST(VocalVoicing, ShortAudioAndSteadyTone) {
    const auto short_one = vt_tones({{440.0, 0.5}}, 0.29, 44100.0);
    const VoicingStats z = voicing_stats(short_one, 44100.0f);
    EXPECT_EQ(z.voiced_fraction, 0.0);
    EXPECT_EQ(z.steady_fraction, 0.0);
    const VoicingStats v = voicing_stats(vt_tones({{220.0, 0.5}}, 1.0, 44100.0), 44100.0f);
    EXPECT_GT(v.voiced_fraction, 0.95);
    EXPECT_GT(v.steady_fraction, 0.99);
    const std::vector<float> silence(88200, 0.0f);
    const VoicingStats s = voicing_stats(silence, 44100.0f);
    EXPECT_EQ(s.voiced_fraction, 0.0);
    EXPECT_TRUE(is_melodic_audio(v, AudioTonalProfile{}));
    EXPECT_FALSE(is_melodic_audio(s, AudioTonalProfile{}));
}

}  // namespace
