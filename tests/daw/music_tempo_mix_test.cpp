// The music tempo estimate (spectral flux autocorrelation) and the mix
// measurement: frame counts and envelopes at their edges, silence, click
// trains, and the band, activity and stereo figures of simple signals.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "daw/analysis/mix_measure.h"
#include "daw/analysis/music_tempo.h"

namespace tovu::daw {
namespace {

std::vector<float> tempo_clicks(double bpm, double seconds, std::uint32_t rate) {
    std::vector<float> out(static_cast<std::size_t>(seconds * rate), 0.0f);
    const double period = 60.0 / bpm;
    for (double t = 0.1; t < seconds; t += period) {
        const std::size_t at = static_cast<std::size_t>(t * rate);
        for (std::size_t i = 0; i < rate / 100 && at + i < out.size(); ++i)
            out[at + i] = static_cast<float>(std::exp(-static_cast<double>(i) / (rate / 400.0)) *
                                             std::sin(2 * std::numbers::pi * 1500.0 * static_cast<double>(i) / rate));
    }
    return out;
}

TEST(MusicTempo, FramesAndEnvelopeAtTheirEdges) {
    EXPECT_TRUE(music_stft_frames(std::vector<float>(1023, 0.5f)).empty());
    EXPECT_EQ(music_stft_frames(std::vector<float>(1024, 0.5f)).size(), 1u);
    EXPECT_EQ(music_stft_frames(std::vector<float>(1024, 0.5f))[0].size(), 512u);
    EXPECT_TRUE(music_onset_envelope(std::vector<float>(1024, 0.5f)).empty());
    // Two frames: the second rises where the signal starts.
    std::vector<float> rising(1536, 0.0f);
    for (std::size_t i = 1024; i < 1536; ++i) rising[i] = 0.5f;
    EXPECT_EQ(music_onset_envelope(rising), (std::vector<float>{0, 1}));
    EXPECT_EQ(music_onset_envelope(std::vector<float>(1536, 0.0f)), (std::vector<float>{0, 0}));
}

TEST(MusicTempo, ShortSilentAndClicking) {
    // Fewer than 16 envelope frames; at 44.1 kHz the lag range needs 52.
    EXPECT_EQ(music_bpm(std::vector<float>(8703, 0.0f), 44100), 0.0f);
    EXPECT_EQ(music_bpm(std::vector<float>(27135, 0.0f), 44100), 0.0f);
    // Silence: every score is 0 and the shortest lag (25) wins: 206.7 halved.
    EXPECT_FLOAT_EQ(music_bpm(std::vector<float>(27136, 0.0f), 44100), 103.4f);
    EXPECT_EQ(music_bpm(std::vector<float>(30000, 0.0f), 0), 0.0f);
    // The lag weight favours the middle of 60..200 BPM: a fast pulse may
    // read at half its tempo, which stays in 70..170.
    for (double bpm : {90.0, 120.0, 150.0}) {
        const float found = music_bpm(tempo_clicks(bpm, 20, 44100), 44100);
        const double octave = std::fabs(found - bpm) < std::fabs(found * 2 - bpm) ? found : found * 2;
        EXPECT_NEAR(octave, bpm, bpm * 0.03) << bpm << " read " << found;
        if (bpm < 140) { EXPECT_NEAR(found, bpm, bpm * 0.03) << bpm; }
        EXPECT_FLOAT_EQ(found * 10, std::round(found * 10));
    }
}

std::vector<float> mix_stereo(std::size_t frames, float rate, double hz, double amp, double right_sign = 1.0) {
    std::vector<float> out(2 * frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const float x = static_cast<float>(amp * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate));
        out[2 * i] = x;
        out[2 * i + 1] = static_cast<float>(right_sign * x);
    }
    return out;
}

TEST(MixMeasure, ShortBuffersAndBands) {
    const MixMeasure short_one = measure_mix(mix_stereo(2047, 48000, 1000, 0.5), 48000);
    EXPECT_EQ(short_one.band_mid, -120);
    EXPECT_EQ(short_one.loudness_lufs, -70);
    EXPECT_EQ(short_one.peak_db, -120);
    const MixMeasure m = measure_mix(mix_stereo(2048, 48000, 1000, 0.5), 48000);
    EXPECT_GT(m.band_mid, -0.5f);
    for (float other : {m.band_sub, m.band_low, m.band_presence, m.band_air}) EXPECT_LT(other, -20.0f);
    EXPECT_NEAR(m.centroid_hz, 1000, 100);
    EXPECT_NEAR(m.peak_db, 20 * std::log10(0.5), 0.1);
    EXPECT_NEAR(m.correlation, 1.0f, 1e-4);
    EXPECT_EQ(m.true_peak_db, 0.0f);
}

TEST(MixMeasure, ImageActivityAndClipping) {
    const float rate = 48000;
    const MixMeasure opposite = measure_mix(mix_stereo(48000, rate, 440, 0.5, -1.0), rate);
    EXPECT_NEAR(opposite.correlation, -1.0f, 1e-4);
    EXPECT_GT(opposite.side_to_mid_db, 100.0f);
    const MixMeasure same = measure_mix(mix_stereo(48000, rate, 440, 0.5), rate);
    EXPECT_LT(same.side_to_mid_db, -100.0f);

    // Sound in the first half only: half the blocks play, about 3 dB louder.
    auto half = mix_stereo(96000, rate, 440, 0.5);
    std::fill(half.begin() + 96000, half.end(), 0.0f);
    const MixMeasure h = measure_mix(half, rate);
    EXPECT_NEAR(h.active_share, 0.5f, 0.02f);
    EXPECT_NEAR(h.active_level_db - h.rms_db, 3.0f, 0.2f);

    std::vector<float> square(2 * 4096);
    for (std::size_t i = 0; i < square.size(); ++i) square[i] = (i / 64) % 2 ? 1.0f : -1.0f;
    EXPECT_EQ(measure_mix(square, rate).clipped_frames, 4096u);

    const MixMeasure silent = measure_mix(std::vector<float>(2 * 4096, 0.0f), rate);
    EXPECT_NEAR(silent.peak_db, -180.0f, 1e-3);
    EXPECT_EQ(silent.rms_db, -120.0f);
    EXPECT_EQ(silent.band_low, -120.0f);
    EXPECT_EQ(silent.centroid_hz, 0.0f);
    EXPECT_EQ(silent.active_share, 0.0f);
}

}  // namespace
}  // namespace tovu::daw
